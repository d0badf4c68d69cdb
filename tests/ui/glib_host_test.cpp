// A host without a Qt application of its own, whose loop is GLib's as every GTK program's is, each case
// in a child process (source_glib_host): the source's own Qt application and dialog run inside that
// loop. The host closes the source from its callback after the dialog's Cancel, Escape or window close,
// disables it from its transfer-ready callback, or disables (and closes) it from a GLib timer while the
// flat-field question or the About box runs its loop (and has the manager unload it there); each case
// twice, each time followed by an image taken through the dialog again. Then it unloads the library with the
// source left enabled: the source and the SDK must be gone, and the reloaded source must work for the same
// application. The host must end with status 0, without a crash or a sanitizer's report. A few rows
// have the host end the process inside its callback or timer, or keep a second application's source
// open throughout, or pass the source only MSG_PROCESSEVENT.
#include "tests/support/ChildProcess.h"
#include "tests/support/FlatFieldFiles.h"
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/SourceDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const char* const kReloaded = "after the reload: image 150x200, pending 0\ndone\n";

struct Case
{
    const char* pszName;            // the row's name, and its pictures'
    const char* pszArgs;            // the host's pump, case and options, its words apart
    bool bFlatField;                // the sensor has its flat-field file (else the dialog asks for it)
    const char* pszAnswered;        // the line the host writes when the case went as it should
    const char* pszEnd = kReloaded; // how the host's output ends
    bool bExits = false;            // the host ends the process inside the first run, right after pszEnd
};

void PrintTo(const Case& row, std::ostream* pStream)
{
    *pStream << row.pszName;
}

const char* const kClosed = "close request answered from the callback: disable 0, close 0\n";
const char* const kXferReady =
    "transfer-ready answered from the callback: image 150x200, pending 0, disable 0\n";
const char* const kUnderBox =
    "the host's GLib timer under the box: disable 0, visible windows afterwards 0\n";
const char* const kXferReadyClosed =
    "transfer-ready answered from the callback: image 150x200, pending 0, disable 0, close 0\n";

// "WithProcessEvents": a host without Qt that runs the source's Qt application with
// QCoreApplication::processEvents instead of GLib's loop; "WithMsgProcessEvent": a host that runs no
// loop and only passes the source MSG_PROCESSEVENT. "Unloads": the manager unloads the source once it
// is closed, while the box's loop is still to return. "ThenExits", "Exits": the host calls exit there,
// with the closed source and the source's Qt application still waiting, or with the box's loop running
// and the source enabled. "WithASecondApplication": another application of the host keeps the source
// open all along, which the unload must end too.
const Case kCases[] = {
    {"CloseFromCallbackAfterCancel", "glib close-from-callback cancel", true, kClosed},
    {"CloseFromCallbackAfterEscape", "glib close-from-callback esc", true, kClosed},
    {"CloseFromCallbackAfterWindowClose", "glib close-from-callback window-close", true, kClosed},
    {"CloseFromCallbackAfterCancelWithProcessEvents", "qt close-from-callback cancel", true, kClosed},
    {"DisableFromXferReady", "glib disable-from-xferready", true, kXferReady},
    {"DisableFromXferReadyWithProcessEvents", "qt disable-from-xferready", true, kXferReady},
    {"TimerDisablesUnderTheQuestion", "glib timer-under-box question disable manager", false, kUnderBox},
    {"TimerDisablesUnderTheQuestionDirectly", "glib timer-under-box question disable direct", false,
     kUnderBox},
    {"TimerClosesUnderTheQuestion", "glib timer-under-box question close manager", false, kUnderBox},
    {"TimerClosesUnderTheQuestionDirectly", "glib timer-under-box question close direct", false, kUnderBox},
    {"TimerUnloadsUnderTheQuestion", "glib timer-under-box question unload manager", false, kUnderBox},
    {"TimerDisablesUnderAbout", "glib timer-under-box about disable manager", true, kUnderBox},
    {"TimerDisablesUnderAboutDirectly", "glib timer-under-box about disable direct", true, kUnderBox},
    {"TimerClosesUnderAbout", "glib timer-under-box about close manager", true, kUnderBox},
    {"TimerClosesUnderAboutDirectly", "glib timer-under-box about close direct", true, kUnderBox},
    {"TimerUnloadsUnderAbout", "glib timer-under-box about unload manager", true, kUnderBox},
    {"CloseFromCallbackThenExits", "glib close-from-callback cancel exit-after", true, kClosed,
     "exiting from the close request's callback\n", true},
    {"TimerExitsUnderTheQuestion", "glib timer-under-box question disable manager exit-instead", false,
     "box shown: ", "exiting from the GLib timer under the box\n", true},
    {"CloseFromCallbackWithASecondApplication", "glib close-from-callback cancel second-open", true, kClosed,
     "after the reload: image 150x200, pending 0\nthe second application opened again\ndone\n"},
    {"CloseFromXferReadyWithMsgProcessEvent", "event close-from-xferready", true, kXferReadyClosed},
};

// How often a text comes in the host's output.
int Count(const std::string& text, const std::string& what)
{
    int nFound = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++nFound;
    return nFound;
}

class GlibHost : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        if (!qvtest::UseScreen(qvtest::ScreenOfTest()))
            GTEST_SKIP() << "no X server for this x11 test (scripts/test.sh starts one)";
        const std::string scenario = m_Folder.Root() + "/scenario.txt";
        qvtest::WriteTextFile(scenario, "sensor id=001AB2FF size=150x200 type=6 exposure=0\n");
        setenv("SENSA2_SIM_SCENARIO", scenario.c_str(), 1);
        std::filesystem::create_directories(m_Folder.AppFolder() + "processing_parameters");
        qvtest::WriteTextFile(m_Folder.AppFolder() + "processing_parameters/processing.ini",
                              "[%General]\nAutoScan=false\n");
    }

    qvtest::InstalledAppFolder m_Folder;
};

TEST_P(GlibHost, EachCaseEndsCleanlyAndTheSourceWorksAgainAndAfterAnUnload)
{
    const Case& row = GetParam();
    if (row.bFlatField)
    {
        ASSERT_TRUE(qvtest::WriteFlatFieldFiles(m_Folder.SdkLibrary(), m_Folder.AppFolder()));
    }
    std::vector<std::string> arguments{row.pszName};
    std::istringstream words(row.pszArgs);
    for (std::string word; words >> word;)
        arguments.push_back(word);
    const qvtest::ChildResult result = qvtest::RunChild(QV_GLIB_HOST, arguments, std::chrono::seconds(150));

    ASSERT_TRUE(result.bStarted);
    EXPECT_FALSE(result.bKilled) << "the host hung\n" << result.Describe();
    EXPECT_EQ(result.signal, 0) << result.Describe();
    EXPECT_EQ(result.exitStatus, 0) << result.Describe();
    EXPECT_FALSE(result.HasSanitizerReport()) << result.Describe();
    EXPECT_TRUE(qvtest::EndsWith(result.out, row.pszEnd)) << "the host's output does not end with:\n"
                                                          << row.pszEnd << result.Describe();
    if (row.bExits)
    {
        EXPECT_EQ(Count(result.out, row.pszAnswered), 1) << result.Describe();
        return;
    }
    EXPECT_EQ(Count(result.out, row.pszAnswered), 2) << result.Describe();
    EXPECT_EQ(result.out.find("the source library is gone\n"), std::string::npos) << result.Describe();
    EXPECT_EQ(Count(result.out, "scanned again: image 150x200, pending 0\n"), 2) << result.Describe();
    EXPECT_NE(result.out.find("unloaded: the source library is gone, the SDK is gone\n"), std::string::npos)
        << result.Describe();
}

INSTANTIATE_TEST_SUITE_P(Cases, GlibHost, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info)
                         { return std::string(info.param.pszName); });

} // namespace
