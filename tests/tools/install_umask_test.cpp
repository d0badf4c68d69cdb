// The installer's umask decides no mode: under umask 077 and 000 every folder and file that the install
// or the uninstall makes gets its own mode (folders 0755, data folders 2775, libraries and programs
// 0755, the lists 0644), on a staged install and on one on the machine.
#include "tests/tools/StagedInstall.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace
{
using qvtest::Exists;
using qvtest::GroupId;
using qvtest::kNoGroup;
using qvtest::Mode;
using qvtest::StagedInstall;

struct UmaskRow
{
    const char* name;
    const char* umask;
    bool bMachine; // an install on the machine (a private copy of its folder), else a staged one
};
void PrintTo(const UmaskRow& row, std::ostream* out)
{
    *out << row.name;
}

class InstallUnderUmask : public StagedInstall, public ::testing::WithParamInterface<UmaskRow>
{
protected:
    InstallUnderUmask() : StagedInstall(false) {}

    qvtest::RunResult InstallWithPrefix(const std::string& prefix)
    {
        return GetParam().bMachine ? InstallOnMachine(prefix, Shell()) : Install(prefix, Shell());
    }
    qvtest::RunResult UninstallWithPrefix(const std::string& options, const std::string& prefix)
    {
        return GetParam().bMachine ? UninstallOnMachine(options, prefix, Shell())
                                   : Uninstall(options, prefix, Shell());
    }
    // Where the files of an install with the prefix go.
    std::string Where(const std::string& prefix) const
    {
        return GetParam().bMachine ? MachinePrefix(prefix) : Prefix(prefix);
    }
    // The prefix as the install lists it: the absolute path the files went to, without DESTDIR.
    std::string Listed(const std::string& prefix) const
    {
        return GetParam().bMachine ? MachinePrefix(prefix) : prefix;
    }
    std::string App() const { return GetParam().bMachine ? QV_INSTALL_APP_DIR : AppFolder(); }
    std::string Shell() const { return std::string("umask ") + GetParam().umask + " &&"; }
};

TEST_P(InstallUnderUmask, EveryFolderAndFileGetsItsOwnMode)
{
    if (GetParam().bMachine && !UseAPrivateMachineFolder())
        GTEST_SKIP() << WhyNoPrivateMachineFolder();
    const std::string first = "/opt/quorvik";
    InstallWithPrefix(first);
    m_GroupId = GroupId(m_Group);
    ASSERT_NE(m_GroupId, kNoGroup);
    // Every folder from the first that the install made: /opt of the stage, or the test's folder on the
    // machine.
    ExpectInstalledModes(Where(first), App(), GetParam().bMachine ? MachinePrefix("") : Prefix("/opt"));
    if (!GetParam().bMachine)
    {
        for (const std::string folder : {"/var", "/var/lib"})
            EXPECT_EQ(Mode(m_Stage + folder), 0755u)
                << std::oct << folder << " has mode " << Mode(m_Stage + folder);
    }

    // A second install, and its uninstall, which writes the list of installs again.
    const std::string second = "/opt/second";
    InstallWithPrefix(second);
    const qvtest::RunResult removed = UninstallWithPrefix("", second);
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_EQ(Mode(App() + "/installs"), 0644u) << std::oct << Mode(App() + "/installs");
    EXPECT_EQ(qvtest::ReadTextFile(App() + "/installs"), Listed(first) + "\n");

    // The last uninstall removes everything, the group that the install made too.
    const qvtest::RunResult purged = UninstallWithPrefix("--purge --remove-group", first);
    EXPECT_EQ(purged.status, 0) << purged.out << purged.err;
    EXPECT_FALSE(Exists(App())) << purged.out;
    EXPECT_EQ(GroupId(m_Group), kNoGroup) << purged.out;
}

const UmaskRow kUmaskRows[] = {
    {"Staged077", "077", false},
    {"Staged000", "000", false},
    {"Machine077", "077", true},
    {"Machine000", "000", true},
};
INSTANTIATE_TEST_SUITE_P(Umask, InstallUnderUmask, ::testing::ValuesIn(kUmaskRows),
                         [](const ::testing::TestParamInfo<UmaskRow>& info)
                         { return std::string(info.param.name); });
} // namespace
