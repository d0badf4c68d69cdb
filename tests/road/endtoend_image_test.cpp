// Images from the simulated sensor through our manager and the built source, by each mechanism and
// depth: the image information, and the pixels against the SDK's own exposure run through the
// processing bridge and reduced apart from the source. Also the rotated size, the memory-transfer
// sizes and the image information while a memory transfer runs.
#include "tests/support/EndToEnd.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace
{

using qvtest::Pixels;

// 1814.2857666015625 dots per inch as TW_FIX32 (nearest).
constexpr TW_INT16 kDpiWhole = 1814;
// 0.2857666015625 × 65536 = 18728 exactly, so Whole and Frac together encode the resolution with
// no rounding left.
constexpr TW_UINT16 kDpiFrac = 18728;

struct Case
{
    const char* name;
    TW_UINT16 mechanism;
    TW_UINT16 format; // file transfers only
    int depth;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Seven mechanism and depth pairs; only TIFF is paired with 16 bits among the file transfers.
const Case kCases[] = {
    {"Native8", TWSX_NATIVE, 0, 8},           {"Native16", TWSX_NATIVE, 0, 16},
    {"Memory8", TWSX_MEMORY, 0, 8},           {"Memory16", TWSX_MEMORY, 0, 16},
    {"FileBmp8", TWSX_FILE, TWFF_BMP, 8},     {"FileTiff8", TWSX_FILE, TWFF_TIFF, 8},
    {"FileTiff16", TWSX_FILE, TWFF_TIFF, 16},
};

// Every image is expected as one uncompressed gray sample per pixel, at the same fixed resolution
// on both axes; only the size and depth vary with the case.
void ExpectImageInfo(const TW_IMAGEINFO& info, int width, int height, int depth)
{
    EXPECT_EQ(info.XResolution.Whole, kDpiWhole);
    EXPECT_EQ(info.XResolution.Frac, kDpiFrac);
    EXPECT_EQ(info.YResolution.Whole, kDpiWhole);
    EXPECT_EQ(info.YResolution.Frac, kDpiFrac);
    EXPECT_EQ(info.ImageWidth, width);
    EXPECT_EQ(info.ImageLength, height);
    EXPECT_EQ(info.SamplesPerPixel, 1);
    EXPECT_EQ(info.BitsPerSample[0], depth);
    EXPECT_EQ(info.BitsPerPixel, depth);
    EXPECT_EQ(info.Planar, 0);
    EXPECT_EQ(info.PixelType, TWPT_GRAY);
    EXPECT_EQ(info.Compression, TWCP_NONE);
}

class EndToEndImage : public qvtest::EndToEndTest, public ::testing::WithParamInterface<Case>
{
};

// Two images of one enabling, so that the re-armed second exposure is checked too.
TEST_P(EndToEndImage, DeliversTheProcessedExposureWithItsDescription)
{
    const Case c = GetParam();
    std::vector<qvtest::RawImage> raws = qvtest::TakeExposures(m_Sim, Scenario(), 2);
    ASSERT_EQ(raws.size(), 2u);
    std::vector<Pixels> expected;
    {
        qvtest::Bridge bridge(m_Folder.ProcessingFolder());
        ASSERT_TRUE(bridge.IsLoaded());
        for (qvtest::RawImage& raw : raws)
            expected.push_back(qvtest::Expected(bridge, m_Sim, raw, c.depth));
    }
    // If both exposures came out equal, a source that resent the first image would still pass the
    // second check.
    ASSERT_NE(expected[0].bytes, expected[1].bytes); // each exposure has its own noise

    const TW_UINT32 app = OpenApplication();
    // A count of 2 lets one enabling deliver both images, so the pending count falls from 1 to 0
    // across the loop.
    ASSERT_EQ(SetOneValue(app, CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(app, ICAP_XFERMECH, TWTY_UINT16, c.mechanism), TWRC_SUCCESS);
    // Only TIFF needs setting; the BMP case keeps whatever file format the source already has.
    if (c.format == TWFF_TIFF)
    {
        ASSERT_EQ(SetOneValue(app, ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_TIFF), TWRC_SUCCESS);
    }
    ASSERT_EQ(SetOneValue(app, ICAP_BITDEPTH, TWTY_UINT16, c.depth), TWRC_SUCCESS);
    Enable(app);

    for (int image = 0; image < 2; ++image)
    {
        const std::string what = std::string(c.name) + " image " + std::to_string(image + 1);
        TW_IMAGEINFO info{};
        ASSERT_EQ(ImageInfo(app, info), TWRC_SUCCESS) << what;
        // Read in state 6, before the transfer, so the description must be known ahead of any
        // pixel.
        ExpectImageInfo(info, 150, 200, c.depth);

        Pixels got;
        TW_UINT16 rc = TWRC_FAILURE;
        if (c.mechanism == TWSX_NATIVE)
            rc = Native(app, got);
        else if (c.mechanism == TWSX_MEMORY)
            rc = Memory(app, 4096, got); // several strips, the last one short
        else
            rc = File(app, c.format, got);
        ASSERT_EQ(rc, TWRC_XFERDONE) << what << " condition " << m_Manager.ConditionCode(app);
        qvtest::ExpectSameImage(got, expected[image], what);

        TW_PENDINGXFERS xfers{};
        ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS) << what;
        // After the first end the second image is still pending (1); after the second none remain
        // (0).
        EXPECT_EQ(xfers.Count, image == 0 ? 1 : 0) << what;
    }
    // Once both transfers have ended, no third image may be announced.
    EXPECT_FALSE(IsXferReady(app));
    EXPECT_EQ(Disable(app), TWRC_SUCCESS);
}

// The generator names each instance after Case::name, so the names must stay unique and valid as
// test names.
INSTANTIATE_TEST_SUITE_P(MechanismAndDepth, EndToEndImage, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info)
                         { return std::string(info.param.name); });

// The full-size sensor of the default scenario, exposing at once.
class EndToEndFullSize : public qvtest::EndToEndTest
{
protected:
    std::string Scenario() const override { return "sensor id=001AB2FF type=6 exposure=0\n"; }
};

TEST_F(EndToEndFullSize, AQuarterTurnReportsAndDeliversTheTurnedImage)
{
    // The setting is written before the exposure and before the source opens, so the source reads
    // it at its first enabling.
    WriteProcessingSettings("Rotation=1\n");
    std::vector<qvtest::RawImage> raws = qvtest::TakeExposures(m_Sim, Scenario(), 1);
    ASSERT_EQ(raws.size(), 1u);
    ASSERT_EQ(raws[0].width, 1500);
    ASSERT_EQ(raws[0].height, 2000);
    Pixels expected;
    {
        qvtest::Bridge bridge(m_Folder.ProcessingFolder());
        ASSERT_TRUE(bridge.IsLoaded());
        // The trailing 1 applies to the reference image the same quarter turn that Rotation=1 asks
        // of the source.
        expected = qvtest::Expected(bridge, m_Sim, raws[0], 8, 1);
    }

    const TW_UINT32 app = OpenApplication();
    Enable(app);
    TW_IMAGEINFO info{};
    ASSERT_EQ(ImageInfo(app, info), TWRC_SUCCESS);
    // The quarter turn swaps the sides: the 1500 × 2000 exposure is reported as 2000 wide and 1500
    // long.
    ExpectImageInfo(info, 2000, 1500, 8);
    Pixels got;
    ASSERT_EQ(Native(app, got), TWRC_XFERDONE);
    qvtest::ExpectSameImage(got, expected, "turned image");
}

TEST_F(EndToEndFullSize, MemoryTransferSizesAndTheImageBeingTransferred)
{
    const TW_UINT32 app = OpenApplication();
    ASSERT_EQ(SetOneValue(app, ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_TIFF), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(app, ICAP_BITDEPTH, TWTY_UINT16, 16), TWRC_SUCCESS);
    Enable(app);

    TW_SETUPMEMXFER sizes{};
    ASSERT_EQ(m_Manager.Call(app, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &sizes), TWRC_SUCCESS);
    // 3000 bytes is one row of 1500 pixels at 2 bytes each, the smallest buffer that can hold a
    // whole row.
    EXPECT_EQ(sizes.MinBufSize, 3000u);
    EXPECT_EQ(sizes.MaxBufSize, 65536u);
    EXPECT_EQ(sizes.Preferred, 65536u);

    TW_IMAGEINFO during{};
    Pixels got;
    // The description is read again while the memory transfer is running (state 7) and must not
    // change from state 6.
    ASSERT_EQ(Memory(app, sizes.Preferred, got, &during), TWRC_XFERDONE);
    ExpectImageInfo(during, 1500, 2000, 16);
    EXPECT_EQ(got.width, 1500);
    EXPECT_EQ(got.height, 2000);
    // 1500 × 2000 pixels × 2 bytes = 6000000, so every row arrived and none twice.
    EXPECT_EQ(got.bytes.size(), 6000000u);
}

} // namespace
