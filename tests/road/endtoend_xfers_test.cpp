// The pending-transfer count through whole acquisitions: CAP_XFERCOUNT 1, 2 and unlimited with the
// re-arming between images; a failed wait of the SDK; disabling before the transfers ended; an end
// of transfer out of order.
#include "tests/support/EndToEnd.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using qvtest::Pixels;

class EndToEndXfers : public qvtest::EndToEndTest
{
protected:
    // One native transfer of the next image, which must arrive whole.
    void TransferOne(TW_UINT32 app, const std::string& what)
    {
        Pixels got;
        ASSERT_EQ(Native(app, got), TWRC_XFERDONE) << what << " condition " << m_Manager.ConditionCode(app);
        EXPECT_EQ(got.width, 150) << what;
        EXPECT_EQ(got.height, 200) << what;
    }
};

TEST_F(EndToEndXfers, EachEndOfTransferCountsDownAndRearmsWhileImagesRemain)
{
    struct Case
    {
        TW_UINT32 count; // CAP_XFERCOUNT as its 16 bits
        int images;      // transfers made
        TW_UINT16 last;  // the count the last end of transfer answers
    };
    const Case cases[] = {{1, 1, 0}, {2, 2, 0}, {0xFFFF, 3, 0xFFFF}};
    const TW_UINT32 app = OpenApplication();
    for (const Case& c : cases)
    {
        const std::string what = "count " + std::to_string(c.count);
        ASSERT_EQ(SetOneValue(app, CAP_XFERCOUNT, TWTY_INT16, c.count), TWRC_SUCCESS) << what;
        const int armsBefore = m_Sim.CountCalls("Sensa2_ArmDevice");
        Enable(app);
        TW_PENDINGXFERS xfers{};
        ASSERT_EQ(Pending(app, MSG_GET, xfers), TWRC_SUCCESS) << what;
        EXPECT_EQ(xfers.Count, TW_UINT16(c.count)) << what;
        for (int image = 1; image <= c.images; ++image)
        {
            const std::string step = what + " image " + std::to_string(image);
            TransferOne(app, step);
            ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS) << step;
            const TW_UINT16 expected =
                c.count == 0xFFFF ? TW_UINT16(0xFFFF) : TW_UINT16(c.count - TW_UINT32(image));
            EXPECT_EQ(xfers.Count, expected) << step;
            // Images remain: state 6, and the sensor armed again for the next one.
            EXPECT_EQ(IsXferReady(app), expected != 0) << step;
            EXPECT_EQ(m_Sim.CountCalls("Sensa2_ArmDevice") - armsBefore, image + (expected != 0 ? 1 : 0))
                << step;
        }
        EXPECT_EQ(xfers.Count, c.last) << what;
        if (c.count == 0xFFFF)
        {
            // Unlimited stays until the application resets the transfers.
            ASSERT_EQ(Pending(app, MSG_RESET, xfers), TWRC_SUCCESS);
            EXPECT_EQ(xfers.Count, 0);
            EXPECT_FALSE(IsXferReady(app));
        }
        ASSERT_EQ(Disable(app), TWRC_SUCCESS) << what;
    }
}

TEST_F(EndToEndXfers, DisablingBeforeTheTransfersEndedIsRefusedUntilTheyAreReset)
{
    const TW_UINT32 app = OpenApplication();
    ASSERT_EQ(SetOneValue(app, CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
    Enable(app);
    EXPECT_EQ(Disable(app), TWRC_FAILURE);
    EXPECT_EQ(m_Manager.ConditionCode(app), TWCC_SEQERROR);
    EXPECT_TRUE(IsXferReady(app));

    TransferOne(app, "first image");
    TW_PENDINGXFERS xfers{};
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 1);
    EXPECT_EQ(Disable(app), TWRC_FAILURE);
    EXPECT_EQ(m_Manager.ConditionCode(app), TWCC_SEQERROR);

    ASSERT_EQ(Pending(app, MSG_RESET, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 0);
    EXPECT_EQ(Disable(app), TWRC_SUCCESS);
    // The reset cancelled the armed acquisition: the sensor is not left armed.
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_ArmDevice"), 2);
}

TEST_F(EndToEndXfers, AnEndOfTransferOutOfOrderChangesNothing)
{
    const TW_UINT32 app = OpenApplication();
    Enable(app);
    TransferOne(app, "image");
    TW_PENDINGXFERS xfers{};
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 0);

    // State 5: refused, no count, no arming, still state 5.
    const int arms = m_Sim.CountCalls("Sensa2_ArmDevice");
    EXPECT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_FAILURE);
    EXPECT_EQ(m_Manager.ConditionCode(app), TWCC_SEQERROR);
    EXPECT_EQ(xfers.Count, 0x7777);
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_ArmDevice"), arms);
    EXPECT_FALSE(IsXferReady(app));

    // The source goes on as before: disabled, enabled again, the next image arrives.
    ASSERT_EQ(Disable(app), TWRC_SUCCESS);
    Enable(app);
    TransferOne(app, "image after");
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 0);
}

// The SDK's wait for the image fails once.
class EndToEndWaitFailure : public EndToEndXfers
{
protected:
    std::string Scenario() const override
    {
        return "sensor id=001AB2FF size=150x200 type=6 exposure=0\n"
               "fail function=Sensa2_WaitForImage count=1 text=\"USB transfer aborted\"\n";
    }
};

TEST_F(EndToEndWaitFailure, AFailedAcquisitionFailsTheTransferAndEndsTheSeries)
{
    const TW_UINT32 app = OpenApplication();
    ASSERT_EQ(SetOneValue(app, CAP_XFERCOUNT, TWTY_INT16, 3), TWRC_SUCCESS);
    Enable(app);
    Pixels got;
    EXPECT_EQ(Native(app, got), TWRC_FAILURE);
    EXPECT_EQ(m_Manager.ConditionCode(app), TWCC_OPERATIONERROR);

    TW_PENDINGXFERS xfers{};
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 0);
    EXPECT_FALSE(IsXferReady(app));
    ASSERT_EQ(Disable(app), TWRC_SUCCESS);

    // The failure was one call: the next enabling delivers an image.
    Enable(app);
    TransferOne(app, "image after the failure");
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 2);
}

} // namespace
