// The dialog harness on the built source: it answers the box that the source shows inside a
// triplet in an application object of its own, its pump takes the source's notifications, and its
// callback lets the application answer from inside the source's call.
#include "tests/support/DialogHarness.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <link.h>

#include <string>
#include <vector>

using qvtest::DialogHarness;

namespace
{
// How many libraries of the process have this text in their file name.
int LoadedLibraries(const char* pszName)
{
    struct Search
    {
        const char* pszName;
        int nFound;
    } search{pszName, 0};
    dl_iterate_phdr(
        [](dl_phdr_info* pInfo, size_t, void* pData)
        {
            auto* pSearch = static_cast<Search*>(pData);
            if (pInfo->dlpi_name != nullptr &&
                std::string(pInfo->dlpi_name).find(pSearch->pszName) != std::string::npos)
                ++pSearch->nFound;
            return 0;
        },
        &search);
    return search.nFound;
}
} // namespace

TEST(DialogHarnessOnTheSource, AnswersTheNoSensorBoxThatTheSourceShowsInsideEnabling)
{
    DialogHarness harness;
    if (!harness.HasScreen())
        GTEST_SKIP() << "no X server for this run";
    ASSERT_TRUE(harness.LoadSource("# nothing connected\n")) << harness.LastError();
    // The source and the test share one Qt: what the source shows is among the test's widgets.
    EXPECT_EQ(LoadedLibraries("libQt5Widgets.so"), 1);
    const TW_UINT32 appId = harness.OpenSource();
    ASSERT_NE(appId, 0u) << harness.LastError();

    // The host has no Qt: the source makes an application object for the box and deletes it again.
    EXPECT_EQ(harness.Enable(appId, false), TWRC_FAILURE);
    EXPECT_EQ(harness.Manager().ConditionCode(appId), TWCC_SEQERROR);
    ASSERT_EQ(harness.AnsweredBoxes().size(), 1u);
    EXPECT_EQ(harness.AnsweredBoxes()[0].Title, "Error");
    EXPECT_EQ(harness.AnsweredBoxes()[0].Text, "Quorvik Twain: No sensor detected.");
    EXPECT_EQ(harness.AnsweredBoxes()[0].Button, "OK");
    EXPECT_FALSE(harness.AnsweredBoxes()[0].Screenshot.empty());
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(DialogHarnessOnTheSource, PumpsTheEnabledSourceAndTakesItsNotifications)
{
    DialogHarness harness;
    if (!harness.HasScreen())
        GTEST_SKIP() << "no X server for this run";
    ASSERT_TRUE(harness.LoadSource()) << harness.LastError();
    const TW_UINT32 appId = harness.OpenSource();
    ASSERT_NE(appId, 0u) << harness.LastError();
    ASSERT_EQ(harness.Enable(appId, false), TWRC_SUCCESS);
    EXPECT_TRUE(harness.PumpHostUntil([&] { return harness.Received(MSG_XFERREADY); }));
    ASSERT_EQ(harness.Notifications().size(), 1u);
    EXPECT_EQ(harness.Notifications()[0].Message, MSG_XFERREADY);
    EXPECT_TRUE(harness.AnsweredBoxes().empty());
    // The harness winds the source down from state 6 when it goes.
}

TEST(DialogHarnessOnTheSource, CallsTheApplicationBackFromInsideTheSourcesCall)
{
    DialogHarness harness;
    if (!harness.HasScreen())
        GTEST_SKIP() << "no X server for this run";
    ASSERT_TRUE(harness.LoadSource()) << harness.LastError();
    const TW_UINT32 appId = harness.OpenSource();
    ASSERT_NE(appId, 0u) << harness.LastError();

    // The application drops the image and disables the source while its enabling is on the stack.
    std::vector<TW_UINT16> answers;
    ASSERT_TRUE(harness.CallBackFromInside(appId,
                                           [&](TW_UINT16 MSG) -> TW_UINT16
                                           {
                                               if (MSG != MSG_XFERREADY)
                                                   return TWRC_SUCCESS;
                                               TW_PENDINGXFERS pending{};
                                               answers.push_back(harness.Manager().Call(
                                                   appId, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending));
                                               answers.push_back(harness.Disable(appId));
                                               return TWRC_SUCCESS;
                                           }))
        << harness.LastError();
    EXPECT_EQ(harness.Enable(appId, false), TWRC_SUCCESS);
    ASSERT_EQ(harness.Notifications().size(), 1u);
    EXPECT_EQ(harness.Notifications()[0].Message, MSG_XFERREADY);
    EXPECT_EQ(answers, (std::vector<TW_UINT16>{TWRC_SUCCESS, TWRC_SUCCESS}));
    EXPECT_TRUE(harness.Manager().Dsm().PendingNotifications(appId).empty());
    // Back in state 4: the source closes.
    EXPECT_EQ(harness.Manager().Dsm().CloseSource(appId), TWRC_SUCCESS);
}
