// A host that ends without closing the source, in every situation that leaves threads or sensors
// behind: returning from main, calling exit() and unloading the source (then loading it again and
// taking an image). Each case is a child process (tests/source/teardown_host.cpp): it must end
// with the status the host chose, within 2 seconds of its last step, and without a sanitizer report.
#include "tests/support/ChildProcess.h"
#include "tests/support/InstalledAppFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>

namespace
{

using std::chrono::milliseconds;

// The host's own status for each ending: a crash, a hang or a sanitizer cannot produce it.
constexpr int kReturnStatus = 37;
constexpr int kExitStatus = 41;
constexpr int kUnloadStatus = 43;
// How long the host may take to end once it has decided to, and to unload the source.
constexpr milliseconds kEndBound{2000};
// Only against a hang: starting the host and driving the source is not what is measured.
constexpr milliseconds kChildBound{30000};

const char* const kSensor = "sensor id=001AB2FF size=150x200 type=6 exposure=20\n";
const char* const kManualSensor = "sensor id=001AB2FF size=150x200 type=6 exposure=manual\n";
const char* const kCloseRefused = "fail function=Sensa2_CloseDevice count=-1 text=\"close refused\"\n";
const char* const kSlowEvents = "delay function=Sensa2_GetEvent count=-1 ms=300\n";

struct Situation
{
    const char* name;     // the test's name for it
    const char* hostStep; // the host's situation
    std::string scenario; // the simulated SDK's script
};

// Names the case in gtest's listing instead of the record's bytes.
void PrintTo(const Situation& situation, std::ostream* pOut)
{
    *pOut << situation.name;
}

const Situation kSituations[] = {
    {"State3", "state3", kSensor},
    {"State4", "state4", kSensor},
    {"State5", "state5", kSensor},
    {"State6", "state6", kSensor},
    {"State7", "state7", kSensor},
    {"ClosedThenStatus", "closed-then-status", kSensor},
    {"ClosedFromCallbackThenState6", "closed-from-callback-then-state6", kSensor},
    {"EventThreadInGetEvent", "event-thread-in-getevent", kSensor},
    {"SensorLeftOpen", "sensor-left-open", std::string(kSensor) + kCloseRefused},
    // The event call of the sensor left open comes back only some time after the SDK was terminated.
    {"SensorLeftOpenWithSlowEvents", "sensor-left-open", std::string(kSensor) + kCloseRefused + kSlowEvents},
    {"ManualExposurePending", "manual-exposure-pending", kManualSensor},
};

enum class Ending
{
    Return,
    Exit,
    Unload
};

const char* EndingWord(Ending ending)
{
    switch (ending)
    {
    case Ending::Return:
        return "return";
    case Ending::Exit:
        return "exit";
    default:
        return "dlclose";
    }
}

int StatusOf(Ending ending)
{
    switch (ending)
    {
    case Ending::Return:
        return kReturnStatus;
    case Ending::Exit:
        return kExitStatus;
    default:
        return kUnloadStatus;
    }
}

// Runs the host in one situation with its scenario, to one ending.
class HostRunner
{
protected:
    qvtest::ChildResult RunHost(const Situation& situation, Ending ending)
    {
        qvtest::WriteTextFile(m_Folder.Root() + "/scenario.txt", situation.scenario);
        qvtest::WriteTextFile(m_Folder.Root() + "/reload.txt", kSensor);
        setenv("SENSA2_SIM_SCENARIO", (m_Folder.Root() + "/scenario.txt").c_str(), 1);
        setenv("QV_HOST_RELOAD_SCENARIO", (m_Folder.Root() + "/reload.txt").c_str(), 1);
        return qvtest::RunChild(QV_TEARDOWN_HOST,
                                {situation.hostStep, EndingWord(ending), std::to_string(StatusOf(ending))},
                                kChildBound);
    }

    qvtest::InstalledAppFolder m_Folder;
};

class HostEnding : public ::testing::TestWithParam<std::tuple<Situation, Ending>>, protected HostRunner
{
};

TEST_P(HostEnding, EndsWithTheHostsStatusPromptlyAndCleanly)
{
    const Situation& situation = std::get<0>(GetParam());
    const Ending ending = std::get<1>(GetParam());
    const qvtest::ChildResult result = RunHost(situation, ending);

    ASSERT_FALSE(result.bKilled) << result.Describe();
    EXPECT_EQ(result.signal, 0) << result.Describe();
    EXPECT_EQ(result.exitStatus, StatusOf(ending)) << result.Describe();
    EXPECT_FALSE(result.HasSanitizerReport()) << result.Describe();
    if (ending == Ending::Unload)
    {
        const milliseconds unload = result.Between("unloading", "unloaded");
        EXPECT_GE(unload.count(), 0) << result.Describe();
        EXPECT_LE(unload.count(), kEndBound.count()) << result.Describe();
        // The unload ended the source: its library went (no thread of a sensor was left running in
        // it), also after a close that the application made from inside the source's own call.
        EXPECT_NE(result.out.find("unloaded\nthe source's library is gone\n"), std::string::npos)
            << result.Describe();
        // The reloaded source works: a fresh set-up, an image, a clean close.
        EXPECT_NE(result.out.find("image 150x200\n"), std::string::npos) << result.Describe();
        EXPECT_NE(result.out.find("closed and unloaded\n"), std::string::npos) << result.Describe();
    }
    const milliseconds end = result.EndedAfter("ending");
    EXPECT_GE(end.count(), 0) << result.Describe();
    EXPECT_LE(end.count(), kEndBound.count()) << result.Describe();
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Situation, Ending>>& info)
{
    const Ending ending = std::get<1>(info.param);
    const char* word = ending == Ending::Return ? "ReturnFromMain"
                       : ending == Ending::Exit ? "Exit"
                                                : "Dlclose";
    return std::string(std::get<0>(info.param).name) + "_" + word;
}

INSTANTIATE_TEST_SUITE_P(Situations, HostEnding,
                         ::testing::Combine(::testing::ValuesIn(kSituations),
                                            ::testing::Values(Ending::Return, Ending::Exit, Ending::Unload)),
                         CaseName);

// The acquisition thread is still inside Sensa2_GetImageFile (the call delayed far beyond the source's
// bounded waits) when the host ends or unloads the source. At the end it comes out of the call only
// after the SDK's static objects went (the host waits for it among its last exit handlers): the SDK's
// state must still be there for it. At an unload the source's code must still be mapped when it comes
// out. Either way the source's thread must end without harm.
class ThreadInsideSdkCall : public ::testing::TestWithParam<Ending>, protected HostRunner
{
};

TEST_P(ThreadInsideSdkCall, AtTheHostsEndFinishesCleanly)
{
    const Ending ending = GetParam();
    const Situation situation{"ImageFetchOutlivesExit", "image-fetch-outlives-exit",
                              std::string(kSensor) + "delay function=Sensa2_GetImageFile count=1 ms=8000\n"};
    const qvtest::ChildResult result = RunHost(situation, ending);

    ASSERT_FALSE(result.bKilled) << result.Describe();
    EXPECT_EQ(result.signal, 0) << result.Describe();
    EXPECT_EQ(result.exitStatus, StatusOf(ending)) << result.Describe();
    EXPECT_FALSE(result.HasSanitizerReport()) << result.Describe();
    EXPECT_NE(result.out.find("acquisition thread fetching the image\n"), std::string::npos)
        << result.Describe();
    EXPECT_NE(result.out.find("acquisition thread ended\n"), std::string::npos) << result.Describe();
}

INSTANTIATE_TEST_SUITE_P(Endings, ThreadInsideSdkCall,
                         ::testing::Values(Ending::Return, Ending::Exit, Ending::Unload),
                         [](const ::testing::TestParamInfo<Ending>& info)
                         {
                             switch (info.param)
                             {
                             case Ending::Return:
                                 return std::string("ReturnFromMain");
                             case Ending::Exit:
                                 return std::string("Exit");
                             default:
                                 return std::string("Unload");
                             }
                         });

} // namespace
