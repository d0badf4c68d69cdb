// Two applications in one process use the source through our manager at once, their steps
// interleaved: each has its own source object, its own negotiated values and its own images.
#include "tests/support/EndToEnd.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using qvtest::Pixels;

// One sensor: the source object that enabled first holds it (its sensor set keeps the sensors open
// until it is enabled again or deleted), so the other application enables once the first closed.
class EndToEndTwoApplications : public qvtest::EndToEndTest
{
protected:
    // The current value of a capability whose items are 16-bit; 0xFFFFFFFF without a one-value.
    TW_UINT32 CurrentValue(TW_UINT32 app, TW_UINT16 cap)
    {
        const TW_UINT32 item = CurrentItem(app, cap);
        return item == 0xFFFFFFFF ? item : item & 0xFFFF;
    }
};

TEST_F(EndToEndTwoApplications, EachGetsItsOwnImagesWithItsOwnSettings)
{
    const TW_UINT32 first = OpenApplication("first application");
    const TW_UINT32 second = OpenApplication("second application");
    ASSERT_EQ(SetOneValue(first, ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(second, ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(second, ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_TIFF), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(first, CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(second, ICAP_BITDEPTH, TWTY_UINT16, 16), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(second, CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);

    Enable(first);
    EXPECT_TRUE(m_Manager.Dsm().PendingNotifications(second).empty());
    TW_IMAGEINFO info{};
    ASSERT_EQ(ImageInfo(first, info), TWRC_SUCCESS);
    EXPECT_EQ(info.BitsPerPixel, 8);
    // The second application's source finds no free sensor: refused, still open, and the first
    // application's acquisition goes on untouched.
    TW_USERINTERFACE ui{};
    EXPECT_EQ(m_Manager.Call(second, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_FAILURE);
    EXPECT_EQ(m_Manager.ConditionCode(second), TWCC_SEQERROR);
    EXPECT_TRUE(m_Manager.Dsm().PendingNotifications(second).empty());
    EXPECT_EQ(Probe(second), qvtest::SourceState::Open);
    EXPECT_FALSE(IsXferReady(second));

    TW_PENDINGXFERS xfers{};
    for (int image = 1; image <= 2; ++image)
    {
        const std::string what = "first application, image " + std::to_string(image);
        Pixels got;
        ASSERT_EQ(Native(first, got), TWRC_XFERDONE)
            << what << " condition " << m_Manager.ConditionCode(first);
        EXPECT_EQ(got.width, 150) << what;
        EXPECT_EQ(got.depth, 8) << what;
        // The second application's triplets in between reach its own object only.
        EXPECT_EQ(CurrentValue(second, ICAP_BITDEPTH), 16u) << what;
        EXPECT_EQ(CurrentValue(first, ICAP_BITDEPTH), 8u) << what;
        ASSERT_EQ(Pending(first, MSG_ENDXFER, xfers), TWRC_SUCCESS) << what;
        EXPECT_EQ(xfers.Count, 2 - image) << what;
    }
    EXPECT_EQ(Disable(first), TWRC_SUCCESS);
    ASSERT_EQ(m_Manager.Dsm().CloseSource(first), TWRC_SUCCESS);

    Enable(second);
    EXPECT_TRUE(m_Manager.Dsm().PendingNotifications(first).empty());
    // The first application opens again meanwhile: a new object with the defaults.
    Open(first);
    ASSERT_EQ(SetOneValue(first, ICAP_BITDEPTH, TWTY_UINT16, 16), TWRC_FAILURE); // BMP is the default format
    for (int image = 1; image <= 2; ++image)
    {
        const std::string what = "second application, image " + std::to_string(image);
        Pixels got;
        ASSERT_EQ(Memory(second, 8192, got), TWRC_XFERDONE)
            << what << " condition " << m_Manager.ConditionCode(second);
        EXPECT_EQ(got.width, 150) << what;
        EXPECT_EQ(got.height, 200) << what;
        EXPECT_EQ(got.depth, 16) << what;
        ASSERT_EQ(Pending(second, MSG_ENDXFER, xfers), TWRC_SUCCESS) << what;
        EXPECT_EQ(xfers.Count, 2 - image) << what;
    }
    EXPECT_EQ(Disable(second), TWRC_SUCCESS);
    EXPECT_TRUE(m_Manager.Dsm().PendingNotifications(first).empty());
    EXPECT_TRUE(m_Manager.Dsm().PendingNotifications(second).empty());
}

// Each application's source with a sensor of its own (the second plugged in after the first source's
// search), both scanning at once: the first sensor exposed, then the second. Which image is a scan's
// first belongs to each source's own sensors: the second image is its source's, not a loser to the
// first source's.
class EndToEndTwoScans : public qvtest::EndToEndTest
{
protected:
    std::string Scenario() const override
    {
        return "sensor id=001AB2FF size=150x200 type=6 exposure=manual\n"
               "sensor id=001AB300 size=120x160 type=6 exposure=manual appear=2\n";
    }
};

TEST_F(EndToEndTwoScans, EachSourceGetsTheImageOfItsOwnSensor)
{
    const TW_UINT32 first = OpenApplication("first application");
    const TW_UINT32 second = OpenApplication("second application");
    Enable(first);
    Enable(second);
    ASSERT_EQ(m_Sim.WaitArmed(0, 20000), 1);
    ASSERT_EQ(m_Sim.WaitArmed(1, 20000), 1);
    ASSERT_EQ(m_Sim.Expose(0), 1);
    ASSERT_TRUE(m_Sim.WaitForCalls("Sensa2_GetImageFile", 1));
    ASSERT_EQ(m_Sim.Expose(1), 1);

    const std::pair<TW_UINT32, int> apps[] = {{second, 120}, {first, 150}};
    for (const auto& [app, width] : apps)
    {
        const std::string what = app == first ? "first application" : "second application";
        Pixels got;
        ASSERT_EQ(Native(app, got), TWRC_XFERDONE) << what << " condition " << m_Manager.ConditionCode(app);
        EXPECT_EQ(got.width, width) << what;
        TW_PENDINGXFERS xfers{};
        ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS) << what;
        EXPECT_EQ(xfers.Count, 0) << what;
        EXPECT_EQ(Disable(app), TWRC_SUCCESS) << what;
    }
}

} // namespace
