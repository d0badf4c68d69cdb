// twain-acquire run as a child process on the fake data source: the identity, the failures, setup
// and the dialog's close requests, and the source wound down after a signal.
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/TempFolder.h"
#include "tests/tools/RunTool.h"
#include "tools/twain-acquire/ImagingProgram.h"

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

// Each test gets its own temporary folder, and every run of the tool goes through the shell with
// its standard error captured in a file inside that folder.
class TwainAcquire : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Setting these in the test's own environment reaches every child run, so whatever the
        // program or source puts under the home or common application folder lands in the
        // temporary folder.
        setenv("HOME", m_Folder.c_str(), 1);
        setenv("QUORVIK_COMMON_APPDATA", m_Folder.c_str(), 1);
    }

    // Runs the tool with the arguments (and a prefix of environment assignments) through the shell.
    RunResult Run(const std::string& args, const std::string& environment = "")
    {
        // Assignments written before a command apply to that command alone in the shell. With no
        // environment the command just starts with a space, which the shell ignores.
        return qvtest::RunCommand(environment + " " + quoted(QV_TWAIN_ACQUIRE) + " " + args,
                                  m_Folder + "/stderr.txt");
    }

    // Must stay declared before m_Folder: members are initialised in declaration order, and
    // m_Folder reads m_Temp.Path().
    const qvtest::TempFolder m_Temp{"twain-acquire-test"};
    const std::string m_Folder = m_Temp.Path();
};
} // namespace

TEST_F(TwainAcquire, PrintsTheIdentityOfTheSource)
{
    const RunResult result = Run("--source " + quoted(QV_PROBE_SOURCE) + " --identity");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The text up to the first newline; with no newline, find gives npos and substr keeps the
    // whole output.
    const std::string idLine = result.out.substr(0, result.out.find('\n'));
    // rfind from position 0 can only match at the start, so 0 means the line begins with "Id:".
    EXPECT_EQ(idLine.rfind("Id:", 0), 0u) << result.out;
    // atol skips leading spaces after "Id:" and gives 0 when no number follows, so a missing or
    // zero id fails here.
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
    // Made first because an application folder that does not exist is itself a failure, as a row
    // of the next test shows.
    std::filesystem::create_directory(appFolder);
    const RunResult result =
        Run("--source " + quoted(QV_PROBE_SOURCE) + " --identity --appdata " + quoted(appFolder));
    EXPECT_EQ(result.status, 0) << result.err;
    // The marker file appears only where the fake source was told to open, so its presence shows
    // the folder reached the source.
    EXPECT_TRUE(std::filesystem::exists(appFolder + "/fake_source_opened"));
}

TEST_F(TwainAcquire, FailsWithAReasonAndAnExitStatus)
{
    const std::string fake = quoted(QV_PROBE_SOURCE);
    struct Case
    {
        std::string args;
        std::string environment;
        // 1 for a source or folder that fails, 2 for arguments the program rejects before touching
        // any source.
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
        // Every failing row must keep standard output empty; the reason goes to standard error
        // alone.
        EXPECT_EQ(result.out, "") << c.args;
    }
}

TEST_F(TwainAcquire, PrintsTheIdentityOfTheBuiltSourceByDefault)
{
    // The program's default source is the build's quorviktwain.ds; the SDK comes from an
    // installation laid out in the test's folder.
    ASSERT_TRUE(qvtest::InstallBuiltLibraries(m_Folder));
    // No --source here, so the program falls back to its default source, which needs the libraries
    // installed just above.
    const RunResult result = Run("--identity --appdata " + quoted(m_Folder.c_str()));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    for (const char* line :
         {"Version:         2.4\n", "Version info:    1.1.3.0 release 64bit\n", "Protocol:        2.4\n",
          "SupportedGroups: 0x40000003\n", "Manufacturer:    Quorvik\n", "ProductFamily:   quorvik\n",
          "ProductName:     quorvik Twain\n"})
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "in:\n" << result.out;
}

TEST_F(TwainAcquire, SetupSaysWhichCloseCameAndWindsTheSourceDown)
{
    // The fake asks to be closed at its third event, as a person closing its dialog would.
    struct Case
    {
        const char* with;
        const char* out;
    } cases[] = {
        {"ok", "setup ended with MSG_CLOSEDSOK\n"},
        {"req", "setup ended with MSG_CLOSEDSREQ\n"},
        {"event-req", "setup ended with MSG_CLOSEDSREQ\n"},
    };
    const std::string log = m_Folder + "/fake_source_log";
    for (const Case& c : cases)
    {
        // Removed before each row so the log compared below can only come from this row's run.
        std::filesystem::remove(log);
        const RunResult result =
            Run("--source " + quoted(QV_PROBE_SOURCE) + " --setup",
                std::string("FAKE_SOURCE_CLOSE_AFTER=3 FAKE_SOURCE_CLOSE_WITH=") + c.with);
        EXPECT_EQ(result.status, 0) << c.with << "\n" << result.err;
        EXPECT_EQ(result.err, "") << c.with;
        EXPECT_EQ(result.out, c.out) << c.with;
        // The order is the rule: after the close request the source is disabled first and closed
        // last.
        EXPECT_EQ(qvtest::ReadTextFile(log), std::string("opened\nenabled for setup\nasks to be closed: ") +
                                                 c.with + "\ndisabled\nclosed\n")
            << c.with;
    }
}

TEST_F(TwainAcquire, WithTheDialogAClosedDialogEndsTheAcquisition)
{
    const RunResult result = Run("--source " + quoted(QV_PROBE_SOURCE) + " --dialog",
                                 "FAKE_SOURCE_ACCEPT_CAPS=1 FAKE_SOURCE_CLOSE_AFTER=2");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // The whole of standard error is compared, so a second line of any kind fails the test.
    EXPECT_EQ(result.err,
              "twain-acquire: the source asked to be closed before it had an image (MSG_CLOSEDSREQ)\n");
    EXPECT_EQ(qvtest::ReadTextFile(m_Folder + "/fake_source_log"),
              "opened\nenabled with its dialog\nasks to be closed: req\ndisabled\nclosed\n");
}

TEST_F(TwainAcquire, RefusedEnablingNamesTheCodesAndClosesTheSource)
{
    struct Case
    {
        const char* args;
        const char* reason;
    } cases[] = {
        {" --setup", "the source could not be enabled for setup (TWRC_FAILURE, condition code 5 "
                     "TWCC_OPERATIONERROR)\n"},
        {" --dialog",
         "the source could not be enabled (TWRC_FAILURE, condition code 5 TWCC_OPERATIONERROR)\n"},
    };
    const std::string log = m_Folder + "/fake_source_log";
    for (const Case& c : cases)
    {
        std::filesystem::remove(log);
        const RunResult result = Run("--source " + quoted(QV_PROBE_SOURCE) + c.args,
                                     "FAKE_SOURCE_ACCEPT_CAPS=1 FAKE_SOURCE_REFUSE_ENABLE=1");
        EXPECT_EQ(result.status, 1) << c.args;
        // The codes first, then what the program sees of the installation, last where the source's
        // log is: it says more than any code.
        EXPECT_EQ(result.err.rfind(std::string("twain-acquire: ") + c.reason, 0), 0u) << result.err;
        // Looked for anywhere in standard error, unlike the codes, which must open the first line.
        EXPECT_NE(result.err.find("the source writes its log only into an existing " + m_Folder +
                                  "/quorvik_twain_log.txt: create it"),
                  std::string::npos)
            << result.err;
        // Enabling was refused, so no enable or disable step appears: the source is only opened
        // and closed.
        EXPECT_EQ(qvtest::ReadTextFile(log), "opened\nclosed\n") << c.args;
    }
}

TEST_F(TwainAcquire, ASourceThatRefusesAnEventEndsTheWaitWithItsCodes)
{
    // It fell back to state 4 on its own: it is closed, not disabled again.
    const RunResult result = Run("--source " + quoted(QV_PROBE_SOURCE) + " --setup",
                                 "FAKE_SOURCE_CLOSE_AFTER=2 FAKE_SOURCE_CLOSE_WITH=drop");
    // Status 1 here, where the close-request rows end with 0: a refused event is a failure, not a
    // close.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "twain-acquire: the source refused an event (TWRC_FAILURE, condition code 11 "
                          "TWCC_SEQERROR)\n");
    EXPECT_EQ(qvtest::ReadTextFile(m_Folder + "/fake_source_log"),
              "opened\nenabled for setup\nasks to be closed: drop\nclosed\n");
}

TEST_F(TwainAcquire, ASignalWhileWaitingStillDisablesAndClosesTheSource)
{
    // The program waits for a dialog that is never closed; once the source is enabled it gets SIGTERM.
    const std::string log = m_Folder + "/fake_source_log";
    // The tool runs in the background while the shell checks the log every 0.01 s, at most 2000
    // times (about 20 s). It then sends SIGTERM, and wait hands back the tool's exit status.
    const std::string script = quoted(QV_TWAIN_ACQUIRE) + " --source " + quoted(QV_PROBE_SOURCE) +
                               " --setup & p=$!; n=0; until grep -qs 'enabled for setup' " + quoted(log) +
                               " || [ $n -ge 2000 ]; do sleep 0.01; n=$((n+1)); done; kill -TERM $p; wait $p";
    const RunResult result = qvtest::RunCommand("sh -c " + quoted(script), m_Folder + "/stderr.txt");
    // A process killed outright by SIGTERM would give the shell's 128 + 15. Status 1 shows the
    // program caught the signal and ended on its own path.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "twain-acquire: interrupted while waiting for the source\n");
    // Disabled and then closed even though the dialog never closed, so the signal still winds the
    // source down in order.
    EXPECT_EQ(qvtest::ReadTextFile(log), "opened\nenabled for setup\ndisabled\nclosed\n");
}

TEST(ImagingProgram, ThePumpObserverRunsAfterEveryRound)
{
    // Tests that drive a dialog run the program in their own process and act from this observer.
    qvtest::TempHome home;
    // Set in this process, because the program runs here rather than as a child.
    setenv("FAKE_SOURCE_CLOSE_AFTER", "3", 1);
    tools::AcquireOptions options;
    options.SourcePath = QV_PROBE_SOURCE;
    options.bSetup = true;
    std::ostringstream out;
    std::ostringstream err;
    tools::ImagingProgram program(options, out, err);
    int rounds = 0;
    // Called once per pump round, so the count below equals the number of rounds the program ran.
    program.SetPumpObserver([&] { ++rounds; });
    EXPECT_EQ(program.Run(), tools::kExitSuccess) << err.str();
    EXPECT_EQ(rounds, 3); // the third event brought the close request
    EXPECT_EQ(out.str(), "setup ended with MSG_CLOSEDSREQ\n");
}
