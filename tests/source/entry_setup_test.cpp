// The process-wide set-up and teardown of the built data source: one SDK initialisation for all
// applications, termination and a fresh log file after the last close, and set-up failures that the
// next call recovers from.
#include "tests/support/SourceThroughManager.h"
#include "tests/support/Sensa2SimLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

namespace
{
namespace fs = std::filesystem;
using qvtest::SourceState;

// Counts matches, overlapping ones too, since each search restarts one character past the last:
// "aa" in "aaa" gives 2.
int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Each test starts with the simulator's call log empty, so CountCalls counts only the calls made
// during that test.
class EntrySetup : public qvtest::SourceThroughManager
{
protected:
    void SetUp() override
    {
        qvtest::SourceThroughManager::SetUp();
        // The same file the source loads through the installed link, so the same instance.
        ASSERT_TRUE(m_Sim.IsLoaded()) << Sensa2SimLibrary::BuiltPath();
        m_Sim.ClearCallLog();
    }

    // Reads the whole current log file; after a restart that is the fresh one.
    std::string Log() const { return qvtest::ReadTextFile(m_Folder.LogPath()); }

    Sensa2SimLibrary m_Sim;
};

TEST_F(EntrySetup, InitialisesTheSdkOnceForAllApplicationsAndTerminatesAfterTheLast)
{
    m_Folder.EnableLog();
    // Calls without the caller's identity set nothing up.
    TW_STATUS status{};
    // With a null origin even the status query fails, and InitLib stays uncalled.
    EXPECT_EQ(m_Manager.Dsm().SourceEntry()(nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_FAILURE);
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_InitLib"), 0);

    const TW_UINT32 first = m_Manager.AddApplication("first");
    const TW_UINT32 second = m_Manager.AddApplication("second");
    Open(first);
    Open(second);
    // Two applications, one initialisation: the set-up is shared by the process.
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_InitLib"), 1);

    // A third application's failed open takes nothing from the others.
    const TW_UINT32 third = m_Manager.AddApplication("third");
    EXPECT_EQ(m_Manager.Call(third, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, nullptr), TWRC_FAILURE);
    EXPECT_EQ(Probe(third), SourceState::None);

    // Closing one of two open sources keeps the SDK up; only the close that leaves none open calls
    // TerminateLib.
    EXPECT_EQ(m_Manager.Dsm().CloseSource(first), TWRC_SUCCESS);
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_TerminateLib"), 0);
    EXPECT_EQ(Probe(second), SourceState::Open);
    EXPECT_EQ(m_Manager.Dsm().CloseSource(second), TWRC_SUCCESS);
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_TerminateLib"), 1);
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_InitLib"), 1);

    // Each line shows once per run: one first-time set-up, one termination, one logger teardown.
    const std::string firstRun = Log();
    EXPECT_EQ(occurrences(firstRun, "DS_Entry:  First time quorviktwain DS is opened"), 1);
    EXPECT_EQ(occurrences(firstRun, "ds: DS_Entry => call Sensa2_TerminateLib"), 1);
    EXPECT_EQ(occurrences(firstRun, "ds: DS_Entry Log::Destroy()"), 1);

    // Everything comes up again, the logger in a fresh file.
    Open(first);
    // Reopening after the teardown runs the whole set-up again.
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_InitLib"), 2);
    EXPECT_EQ(m_Manager.Dsm().CloseSource(first), TWRC_SUCCESS);
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_TerminateLib"), 2);
    const std::string secondRun = Log();
    EXPECT_EQ(occurrences(secondRun, "DS_Entry:  First time quorviktwain DS is opened"), 1);
    EXPECT_EQ(occurrences(secondRun, "ds: DS_Entry Log::Destroy()"), 1);
    // The first run's log was kept, unchanged, as the numbered file, while the current file holds
    // the second run alone.
    EXPECT_EQ(qvtest::ReadTextFile(m_Folder.Root() + "/quorvik_twain_log.1.txt"), firstRun);
}

enum class Break
{
    Folders,
    MissingSdk,
    IncompleteSdk,
    InitLib
};

struct SetupFailureCase
{
    const char* name;
    Break what;
    const char* logLine; // a line of the log that tells the reason
};

// Lets googletest print a case by its name in failure messages instead of its raw bytes.
void PrintTo(const SetupFailureCase& failure, std::ostream* os)
{
    *os << failure.name;
}

class EntrySetupFailure : public EntrySetup, public ::testing::WithParamInterface<SetupFailureCase>
{
};

TEST_P(EntrySetupFailure, MakesNoObjectAndTheNextCallSetsUpAgain)
{
    m_Folder.EnableLog();
    const SetupFailureCase& failure = GetParam();
    const std::string sdk = m_Folder.SdkLibrary();
    switch (failure.what)
    {
    case Break::Folders: // a regular file where a folder must be made
        qvtest::WriteTextFile(m_Folder.Root() + "/file", "");
        // The application-data folder is pointed below that regular file, so making it must fail.
        setenv("QUORVIK_COMMON_APPDATA", (m_Folder.Root() + "/file/appdata").c_str(), 1);
        break;
    case Break::MissingSdk:
        fs::remove(sdk);
        break;
    case Break::IncompleteSdk:
        fs::remove(sdk);
        // The SDK path becomes a link to the QV_INCOMPLETE_SDK library, which fails to load like a
        // missing file; both cases expect the same log line.
        fs::create_symlink(QV_INCOMPLETE_SDK, sdk);
        break;
    case Break::InitLib:
        ASSERT_EQ(m_Sim.FailCall("Sensa2_InitLib", -1, 1, "no USB stack"), 1);
        break;
    }

    const TW_UINT32 appId = m_Manager.AddApplication();
    EXPECT_EQ(m_Manager.Dsm().OpenSource(appId), TWRC_FAILURE);
    EXPECT_FALSE(HasObject(appId));
    // Only the InitLib break lets the set-up reach InitLib; none of the cases calls TerminateLib,
    // since nothing was set up to end.
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_InitLib"), failure.what == Break::InitLib ? 1 : 0);
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_TerminateLib"), 0);
    const std::string log = Log();
    EXPECT_NE(log.find(failure.logLine), std::string::npos) << log;

    // Each break is undone; the InitLib case needs nothing, as its second InitLib, counted below,
    // succeeds.
    switch (failure.what)
    {
    case Break::Folders:
        setenv("QUORVIK_COMMON_APPDATA", m_Folder.Root().c_str(), 1);
        break;
    case Break::MissingSdk:
    case Break::IncompleteSdk:
        fs::remove(sdk);
        fs::create_symlink(Sensa2SimLibrary::BuiltPath(), sdk);
        break;
    case Break::InitLib:
        break;
    }

    // The application's next triplet, its status query, sets everything up and makes its object.
    EXPECT_EQ(m_Manager.ConditionCode(appId), TWCC_SUCCESS);
    // The failed open left no object, yet the status query made one in state 3 without an open.
    EXPECT_EQ(Probe(appId), SourceState::Loaded);
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_InitLib"), failure.what == Break::InitLib ? 2 : 1);
    Open(appId);
    Release(appId);
    // One successful set-up is matched by one TerminateLib once Release has closed the source.
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_TerminateLib"), 1);
}

// Each logLine is looked for as a substring anywhere in the log.
const SetupFailureCase kSetupFailures[] = {
    {"FoldersCannotBeMade", Break::Folders, "QuorvikDevice::CreateDefaultTwainAppFolders"},
    {"SdkMissing", Break::MissingSdk, "DS_Entry gpDynamicLoadQuorvik->LoadLibrary failed"},
    {"SdkIncomplete", Break::IncompleteSdk, "DS_Entry gpDynamicLoadQuorvik->LoadLibrary failed"},
    {"InitLibFails", Break::InitLib, "DS_Entry: DS_Entry error calling Sensa2_InitLib no USB stack"},
};

INSTANTIATE_TEST_SUITE_P(Cases, EntrySetupFailure, ::testing::ValuesIn(kSetupFailures),
                         [](const ::testing::TestParamInfo<SetupFailureCase>& info)
                         { return std::string(info.param.name); });

} // namespace
