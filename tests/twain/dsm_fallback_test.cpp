// The manager library loaded by the source itself when no manager handed over its entry point.
// Each suite runs with LD_LIBRARY_PATH set by CTest: NoManagerLibrary to an empty folder,
// ManagerWithoutEntry and ManagerWithEntry to a folder with a fake libtwaindsm.so.2.
#include "tests/support/ScriptedSource.h"
#include "tests/support/TempHome.h"
#include "platform/DynamicLibrary.h"
#include "platform/GlobalMemory.h"
#include "twain/DSMInterface.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// True when part occurs anywhere in text.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Sends transfer-ready from an enabled source; gives what went to the standard error stream.
std::string notifyTransferReady(ScriptedSource& source, bool& sent)
{
    // Transfer-ready is sent from the enabled state; the tests read the state afterwards to see
    // whether it moved to dsState_XferReady.
    source.setState(dsState_Enabled);
    // Uses googletest's internal capture so the messages printed to stderr during the call can be
    // checked.
    testing::internal::CaptureStderr();
    sent = source.DoXferReadyEvent();
    return testing::internal::GetCapturedStderr();
}

TEST(NoManagerLibrary, NotificationsFailAndEachTriesToLoadAgain)
{
    qvtest::TempHome home{qvtest::TempHome::LogFile::Present};
    ScriptedSource source;

    // Starts true so that the expected false must come from DoXferReadyEvent.
    bool sent = true;
    const std::string first = notifyTransferReady(source, sent);
    EXPECT_FALSE(sent);
    EXPECT_TRUE(contains(first, "Error - Could not load DSM: libtwaindsm.so.2\n")) << first;
    EXPECT_TRUE(contains(first, "Could not load the DSM\n"));
    EXPECT_EQ(gpDSM, nullptr);
    // The application never heard of an image: it can still disable the source.
    EXPECT_EQ(source.state(), dsState_Enabled);

    // Nothing is remembered from the failed load: the second notification tries again and prints
    // the same load error.
    const std::string second = notifyTransferReady(source, sent);
    EXPECT_FALSE(sent);
    EXPECT_TRUE(contains(second, "Error - Could not load DSM: libtwaindsm.so.2\n")) << second;

    // The close events fail the same way; their stderr is captured only to keep it out of the test
    // output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(source.DoCloseDSRequestEvent());
    EXPECT_FALSE(source.DoCloseDSOkEvent());
    testing::internal::GetCapturedStderr();

    // Log entries end in \r\n; the leave line already carries its own \n before that ending.
    const std::string log = home.LogText();
    EXPECT_TRUE(contains(log, "[warning]_DSM_Entry: DSM1\r\n")) << log;
    EXPECT_TRUE(contains(log, "[error]_DSM_Entry: Could not load the DSM\r\n"));
    EXPECT_TRUE(contains(log, "[error]Leave CTWAINDS_Base::DoXferReadyEvent bRC=false\n\r\n"));
}

TEST(ManagerWithoutEntry, IsLoadedOnceAndEveryNotificationFails)
{
    qvtest::TempHome home{qvtest::TempHome::LogFile::Present};
    ScriptedSource source;

    bool sent = true;
    const std::string first = notifyTransferReady(source, sent);
    EXPECT_FALSE(sent);
    EXPECT_TRUE(contains(first, "Error - Could not find DSM_Entry function in DSM: libtwaindsm.so.2\n"))
        << first;
    EXPECT_TRUE(contains(first, "Could not load the DSM\n"));
    void* library = gpDSM;
    ASSERT_NE(library, nullptr);

    // The library stays loaded from the first call, so the second call does not try to load again
    // and reports only the missing entry point; gpDSM is the same handle.
    const std::string second = notifyTransferReady(source, sent);
    EXPECT_FALSE(sent);
    EXPECT_FALSE(contains(second, "Error - Could not")) << second;
    EXPECT_TRUE(contains(second, "No Entry Point for DSM_Entry\n"));
    EXPECT_EQ(gpDSM, library);
    EXPECT_EQ(source.state(), dsState_Enabled);

    const std::string log = home.LogText();
    EXPECT_TRUE(contains(log, "[info]_DSM_Entry: DSM loaded libtwaindsm.so.2\r\n")) << log;
    EXPECT_TRUE(contains(log, "[error]_DSM_Entry: No Entry Point for DSM_Entry\r\n"));

    // unLoadDSMLib drops the library even though no entry point was found in it.
    unLoadDSMLib();
    EXPECT_EQ(gpDSM, nullptr);
}

TEST(ManagerWithEntry, NotificationsReachTheLoadedManager)
{
    qvtest::TempHome home{qvtest::TempHome::LogFile::Present};
    ScriptedSource source;

    bool sent = false;
    notifyTransferReady(source, sent);
    EXPECT_TRUE(sent);
    EXPECT_EQ(source.state(), dsState_XferReady);
    ASSERT_NE(gpDSM, nullptr);
    // The two exports of the loaded library report how many times its DSM_Entry ran and the last
    // message it got.
    auto calls = reinterpret_cast<int (*)()>(platform::GetProcAddress(gpDSM, "FakeDsm_Calls"));
    auto lastMessage =
        reinterpret_cast<TW_UINT16 (*)()>(platform::GetProcAddress(gpDSM, "FakeDsm_LastMessage"));
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(lastMessage(), MSG_XFERREADY);

    // Back to enabled before close-ok; the count rising to 2 shows the same loaded library answers
    // again.
    source.setState(dsState_Enabled);
    EXPECT_TRUE(source.DoCloseDSOkEvent());
    EXPECT_EQ(calls(), 2);
    EXPECT_EQ(lastMessage(), MSG_CLOSEDSOK);

    // The library brings no memory callbacks: memory stays global.
    TW_HANDLE handle = _DSM_Alloc(4);
    EXPECT_TRUE(platform::IsGlobalHandle(handle));
    _DSM_Free(handle);

    // Unloading clears both the library handle and the entry point taken from it.
    unLoadDSMLib();
    EXPECT_EQ(gpDSM, nullptr);
    EXPECT_EQ(DSMENTRYPROC(g_DSM_Entry.DSM_Entry), nullptr);
}

} // namespace
