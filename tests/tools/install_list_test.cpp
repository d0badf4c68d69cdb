// The list of installs and the prefixes: every line of the list is read, a last one without its line
// break too; each install adds its own whole line; the list and the uninstall command hold the absolute
// path the files went to, also for a relative prefix; every path in the command is one quoted word,
// whatever characters it holds. A prefix that the list cannot hold is refused before anything is
// installed.
#include "tests/tools/StagedInstall.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace
{
using qvtest::Exists;
using qvtest::ReadTextFile;
using qvtest::StagedInstall;

struct PrefixRow
{
    const char* name;
    const char* prefix; // as given to the install
    const char*
        folder; // the working folder of the install under the stage ("" for none), for a relative prefix
};
void PrintTo(const PrefixRow& row, std::ostream* out)
{
    *out << row.name;
}

class SecondInstall : public StagedInstall, public ::testing::WithParamInterface<PrefixRow>
{
};

// A second install beside the first (kPrefix, made at SetUp), with a list that an administrator's
// editor left without its last line break, before the install and again before the first's uninstall.
TEST_P(SecondInstall, IsListedWholeAndItsUninstallWorksFromAnyFolder)
{
    const PrefixRow& row = GetParam();
    std::string shell;
    std::string listed = row.prefix;
    if (*row.folder != '\0')
    {
        const std::string folder = m_Stage + row.folder;
        std::filesystem::create_directories(folder);
        shell = "cd " + qvtest::quoted(folder) + " &&";
        listed = folder + "/" + row.prefix;
    }
    const std::string installs = AppFolder() + "/installs";
    qvtest::WriteTextFile(installs, std::string(kPrefix));
    const qvtest::RunResult installed = Install(row.prefix, shell);
    EXPECT_EQ(ReadTextFile(installs), std::string(kPrefix) + "\n" + listed + "\n");
    EXPECT_TRUE(Exists(Prefix(listed) + "/bin/twain-acquire")) << installed.out;
    EXPECT_EQ(qvtest::Mode(installs), 0644u);

    // The first's uninstall, from another folder, leaves the application folder to the second.
    qvtest::WriteTextFile(installs, std::string(kPrefix) + "\n" + listed);
    const qvtest::RunResult first = Uninstall("--purge --remove-group", kPrefix, "cd / &&");
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_TRUE(Exists(AppFolder() + "/quorvik_sdk/x64/libsensa2usb.so")) << first.out;
    EXPECT_TRUE(Exists(AppFolder() + "/processing/x64/libtonalbridge.so")) << first.out;
    EXPECT_NE(first.out.find("the install in " + listed + " still uses them"), std::string::npos)
        << first.out;
    EXPECT_EQ(ReadTextFile(installs), listed + "\n");

    // The second's, the last, removes everything.
    const qvtest::RunResult second = Uninstall("--purge --remove-group", listed, "cd / &&");
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    for (const std::string& gone : {std::string("/bin/twain-acquire"), std::string("/" QV_INSTALL_TWAIN_DIR),
                                    std::string("/sbin/quorvik-twain-uninstall")})
    {
        EXPECT_FALSE(Exists(Prefix(listed) + gone)) << gone << "\n" << second.out;
    }
    EXPECT_FALSE(Exists(AppFolder())) << second.out;
    EXPECT_NE(second.out.find("Removed the group " + m_Group), std::string::npos) << second.out;
}

const PrefixRow kPrefixRows[] = {
    {"Plain", "/opt/q2", ""},
    {"Quote", "/opt/it's", ""},
    {"ShellCharacters", "/opt/a b\"c$d`e\\f*g", ""},
    {"NotAscii", "/opt/r\xc3\xb6ntgen", ""},
    {"Relative", "qrel", "/opt"},
};
INSTANTIATE_TEST_SUITE_P(Prefixes, SecondInstall, ::testing::ValuesIn(kPrefixRows),
                         [](const ::testing::TestParamInfo<PrefixRow>& info)
                         { return std::string(info.param.name); });

// The list holds one prefix a line, and CMake's lists part paths at semicolons.
TEST_F(StagedInstall, APrefixThatTheListCannotHoldIsRefusedBeforeAnythingIsInstalled)
{
    for (const std::string prefix : {"/opt/a;b", "/opt/a\nb"})
    {
        const qvtest::RunResult refused = TryInstall(prefix);
        EXPECT_NE(refused.status, 0) << prefix;
        EXPECT_NE(refused.err.find("holds a line break or a semicolon"), std::string::npos) << refused.err;
    }
    EXPECT_FALSE(Exists(m_Stage + "/opt"));
    EXPECT_EQ(ReadTextFile(AppFolder() + "/installs"), std::string(kPrefix) + "\n");
}
} // namespace
