// twain-acquire run as a child process on the fake data source: the identity and the failures.
#include "tests/support/InstalledAppFolder.h"
#include "tests/tools/RunTool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace
{
using qvtest::quoted;
using qvtest::RunResult;

class TwainAcquire : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/twain-acquire-test-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        setenv("HOME", folder, 1);
        setenv("QUORVIK_COMMON_APPDATA", folder, 1);
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }

    // Runs the tool with the arguments (and a prefix of environment assignments) through the shell.
    RunResult Run(const std::string& args, const std::string& environment = "")
    {
        return qvtest::RunCommand(environment + " " + quoted(QV_TWAIN_ACQUIRE) + " " + args,
                                  m_Folder + "/stderr.txt");
    }

    std::string m_Folder;
};
} // namespace

TEST_F(TwainAcquire, PrintsTheIdentityOfTheSource)
{
    const RunResult result = Run("--source " + quoted(QV_PROBE_SOURCE) + " --identity");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string idLine = result.out.substr(0, result.out.find('\n'));
    EXPECT_EQ(idLine.rfind("Id:", 0), 0u) << result.out;
    EXPECT_GT(std::atol(idLine.c_str() + 3), 0) << result.out;
    for (const char* line :
         {"Version:         1.0\n", "Version info:    fake 1.0\n", "Protocol:        2.4\n",
          "SupportedGroups: 0x40000003\n", "Manufacturer:    Quorvik test\n", "ProductFamily:   fake\n",
          "ProductName:     fake source\n"})
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "in:\n" << result.out;
}

TEST_F(TwainAcquire, GivesTheSourceTheApplicationFolder)
{
    const std::string appFolder = m_Folder + "/appdata";
    std::filesystem::create_directory(appFolder);
    const RunResult result =
        Run("--source " + quoted(QV_PROBE_SOURCE) + " --identity --appdata " + quoted(appFolder));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(appFolder + "/fake_source_opened"));
}

TEST_F(TwainAcquire, FailsWithAReasonAndAnExitStatus)
{
    const std::string fake = quoted(QV_PROBE_SOURCE);
    struct Case
    {
        std::string args;
        std::string environment;
        int status;
        const char* reason;
    } cases[] = {
        {"--source /nonexistent/quorviktwain.ds --identity", "", 1, "/nonexistent/quorviktwain.ds"},
        {"--source " + quoted(QV_NO_DS_ENTRY_LIBRARY) + " --identity", "", 1, "has no DS_Entry"},
        {"--source " + fake + " --identity", "FAKE_SOURCE_REFUSE_OPEN=1", 1, "cannot open the data source"},
        {"--source " + fake + " --identity --appdata /nonexistent/appdata", "", 1, "does not exist"},
        {"--source " + fake, "", 1, "the source refused ICAP_XFERMECH"}, // it has no capabilities
        {"--count 0 --identity", "", 2, "--count"},
        {"--bogus", "", 2, "unknown option"},
    };
    for (const Case& c : cases)
    {
        const RunResult result = Run(c.args, c.environment);
        EXPECT_EQ(result.status, c.status) << c.args << "\n" << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.args << "\n" << result.err;
        EXPECT_EQ(result.out, "") << c.args;
    }
}

TEST_F(TwainAcquire, PrintsTheIdentityOfTheBuiltSourceByDefault)
{
    // The program's default source is the build's quorviktwain.ds; the SDK comes from an
    // installation laid out in the test's folder.
    ASSERT_TRUE(qvtest::InstallBuiltLibraries(m_Folder));
    const RunResult result = Run("--identity --appdata " + quoted(m_Folder.c_str()));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    for (const char* line :
         {"Version:         2.4\n", "Version info:    1.1.3.0 release 64bit\n", "Protocol:        2.4\n",
          "SupportedGroups: 0x40000003\n", "Manufacturer:    Quorvik\n", "ProductFamily:   quorvik\n",
          "ProductName:     quorvik Twain\n"})
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "in:\n" << result.out;
}
