// Native transfers: the Windows bitmap of the image (header, palette, bottom-up rows, resolution),
// the state they move to, their refusals, and a retry after a failure at the start.
#include "tests/twain/TransferTest.h"

#include <string>

namespace
{

using namespace transfertest;

// Uses TransferTest unchanged; each test drives the native transfer through its source and manager
// members.
class NativeTransfer : public TransferTest
{
};

// For every image of the table, checks the bitmap against the BITMAPINFOHEADER layout, the grey
// palette and the expected image turned bottom-up, then ends the transfer.
TEST_F(NativeTransfer, BuildsTheBitmapOfTheImageWithRowsBottomUp)
{
    for (const Image& image : imageTable())
    {
        SCOPED_TRACE(describe(image));
        source.setState(dsState_XferReady);
        source.setImage(image.width, image.height, image.bitsPerPixel);
        const std::vector<unsigned char> expected = source.expectedImage();

        std::vector<unsigned char> bitmap;
        // A native transfer hands the whole image over in one answer, TWRC_XFERDONE, and leaves
        // the source in state 7 until it is ended.
        ASSERT_EQ(transferNative(bitmap), TWRC_XFERDONE);
        EXPECT_EQ(source.state(), dsState_Xferring);

        const std::size_t stride = paddedRow(image);
        const std::size_t rowBytes = source.rowBytes();
        // Only 8-bit images carry a palette, of 256 four-byte entries; other depths have none.
        const std::uint32_t entries = image.bitsPerPixel == 8 ? 256 : 0;
        // 40-byte header, then the palette, then every row at its padded stride; e.g. 5 pixels at
        // 8 bits and 3 rows: 40 + 1024 + 8 * 3 = 1088.
        ASSERT_EQ(bitmap.size(), 40 + 4 * entries + stride * image.height);
        // Header fields in order: header size, width, height, planes, bits per pixel, compression
        // (0 for uncompressed), image size, horizontal and vertical resolution, colours used and
        // important.
        EXPECT_EQ(u32At(bitmap, 0), 40u);
        EXPECT_EQ(u32At(bitmap, 4), static_cast<std::uint32_t>(image.width));
        EXPECT_EQ(u32At(bitmap, 8), static_cast<std::uint32_t>(image.height)); // positive: bottom-up
        EXPECT_EQ(u16At(bitmap, 12), 1);
        EXPECT_EQ(u16At(bitmap, 14), image.bitsPerPixel);
        EXPECT_EQ(u32At(bitmap, 16), 0u);
        EXPECT_EQ(u32At(bitmap, 20), stride * image.height);
        EXPECT_EQ(u32At(bitmap, 24), 71428u);
        EXPECT_EQ(u32At(bitmap, 28), 71428u);
        EXPECT_EQ(u32At(bitmap, 32), entries);
        EXPECT_EQ(u32At(bitmap, 36), entries);
        // Grey ramp: each entry has blue, green and red equal to its index and a zero fourth byte,
        // e.g. entry 128 is 0x00808080.
        for (std::uint32_t i = 0; i < entries; ++i)
            ASSERT_EQ(u32At(bitmap, 40 + 4 * i), i | i << 8 | i << 16) << "palette entry " << i;

        const std::size_t pixels = 40 + 4 * entries;
        // Stored row 0 is the image's bottom row: with height 3, stored rows 0, 1, 2 hold image
        // rows 2, 1, 0.
        for (int stored = 0; stored < image.height; ++stored)
        {
            const std::size_t imageRow = image.height - 1 - stored;
            const auto at = bitmap.begin() + pixels + stored * stride;
            EXPECT_TRUE(std::equal(at, at + rowBytes, expected.begin() + imageRow * rowBytes))
                << "stored row " << stored;
            // The padding is not written: the manager's fill shows through.
            for (std::size_t pad = rowBytes; pad < stride; ++pad)
                EXPECT_EQ(at[pad], 0xA5) << "stored row " << stored << " pad byte " << pad;
        }
        EXPECT_EQ(endTransfer(), TWRC_SUCCESS);
    }
    // Every handle locked during the transfers was unlocked, and no unknown handle was seen.
    EXPECT_EQ(manager.locks, manager.unlocks);
    EXPECT_EQ(manager.unknownHandles, 0);
}

// Units change how the source holds its resolution, but the bitmap and the TIFF of the same image
// must state the same resolution for each of them.
TEST_F(NativeTransfer, StatesTheTrueResolutionWhateverTheUnits)
{
    // unitsPerInch: how many of the unit make an inch, which scales the TW_FIX32 step in which the
    // image information holds the resolution; 0 where it is held as finely as the float itself.
    struct Case
    {
        int units;
        const char* name;
        double unitsPerInch;
    };
    // Inches and pixels must give the exact fraction; the others allow a rounding error that grows
    // with the number of units per inch.
    const Case cases[] = {{TWUN_INCHES, "inches", 0},  {TWUN_CENTIMETERS, "centimetres", 2.54},
                          {TWUN_PIXELS, "pixels", 0},  {TWUN_PICAS, "picas", 6},
                          {TWUN_POINTS, "points", 72}, {TWUN_TWIPS, "twips", 1440}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        source.setState(dsState_XferReady);
        source.setUnits(c.units);
        std::vector<unsigned char> bitmap;
        ASSERT_EQ(transferNative(bitmap), TWRC_XFERDONE);
        // The bitmap's resolution fields are identical for every unit.
        EXPECT_EQ(u32At(bitmap, 24), 71428u);
        EXPECT_EQ(u32At(bitmap, 28), 71428u);

        // The TIFF of the same image says 12700/7 dots per inch (a 14 µm pitch), or as near it as the
        // unit's TW_FIX32 and a float at 1814 dots per inch (steps of 1/8192) leave it.
        TW_MEMREF hTiff = nullptr;
        ASSERT_EQ(source.getTIFFImage(hTiff), TWRC_SUCCESS);
        // The TIFF bytes are taken out of the handle the source returned.
        const std::vector<unsigned char> tiff = take(hTiff);
        // Each offset holds a numerator followed by a denominator, read as 32-bit values.
        for (std::size_t at : {158u, 166u})
        {
            if (c.unitsPerInch == 0)
            {
                EXPECT_EQ(u32At(tiff, at), 12700u) << at;
                EXPECT_EQ(u32At(tiff, at + 4), 7u) << at;
            }
            else
            {
                const double stated = double(u32At(tiff, at)) / u32At(tiff, at + 4);
                // One TW_FIX32 step of 1/65536 unit, turned into dots per inch by unitsPerInch,
                // plus the float's 1/8192 step; e.g. centimetres allow about 0.00004 + 0.00012,
                // twips about 0.022 + 0.00012.
                EXPECT_NEAR(stated, 12700.0 / 7.0, c.unitsPerInch / 65536.0 + 1.0 / 8192.0) << at;
            }
        }
        EXPECT_EQ(endTransfer(), TWRC_SUCCESS);
    }
    // Looking the units up left no condition code behind.
    EXPECT_EQ(status(), TWCC_SUCCESS);
}

// Each case leaves the source in the state it began in, returns the given code and condition and
// leaves the caller's handle variable as it was.
TEST_F(NativeTransfer, FailsAndStaysInStateSixWhenTheImageCannotBeHad)
{
    struct Case
    {
        const char* name;
        DS_State state;
        TW_INT16 wait;
        TW_INT16 handOver;
        TW_UINT16 twrc;
        TW_UINT16 condition;
    };
    // States 5 and 7 are out of sequence; in state 6 the wait or the hand-over is made to cancel
    // or fail, and its code is passed on.
    const Case cases[] = {
        {"state 5", dsState_Enabled, TWRC_SUCCESS, TWRC_SUCCESS, TWRC_FAILURE, TWCC_SEQERROR},
        {"state 7", dsState_Xferring, TWRC_SUCCESS, TWRC_SUCCESS, TWRC_FAILURE, TWCC_SEQERROR},
        {"wait cancelled", dsState_XferReady, TWRC_CANCEL, TWRC_SUCCESS, TWRC_CANCEL, TWCC_SUCCESS},
        {"wait failed", dsState_XferReady, TWRC_FAILURE, TWRC_SUCCESS, TWRC_FAILURE, TWCC_OPERATIONERROR},
        {"cancelled at hand-over", dsState_XferReady, TWRC_SUCCESS, TWRC_CANCEL, TWRC_CANCEL, TWCC_SUCCESS},
        {"hand-over failed", dsState_XferReady, TWRC_SUCCESS, TWRC_FAILURE, TWRC_FAILURE, TWCC_SEQERROR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        source.setState(c.state);
        source.waitResult = c.wait;
        source.transferResult = c.handOver;
        // A non-null marker, so any written null or handle shows as a change.
        TW_MEMREF hBitmap = reinterpret_cast<TW_MEMREF>(0x1234);
        EXPECT_EQ(send(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hBitmap), c.twrc);
        EXPECT_EQ(status(), c.condition);
        EXPECT_EQ(source.state(), c.state);
        EXPECT_EQ(hBitmap, reinterpret_cast<TW_MEMREF>(0x1234)) << "no bitmap was handed over";
        TW_PENDINGXFERS xfers{};
        // Clears the pending transfers so the next case begins from the state it sets.
        ASSERT_EQ(send(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &xfers), TWRC_SUCCESS);
    }
    // Nothing but the source's own image is left in the manager's memory.
    EXPECT_EQ(manager.liveBlocks(), source.imageData() != nullptr ? 1u : 0u);
}

// With no handle variable to write to, the request is refused before the source waits, leaving it
// in state 6 where the fixture begins.
TEST_F(NativeTransfer, RefusesAMissingHandleVariableBeforeWaiting)
{
    EXPECT_EQ(send(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, nullptr), TWRC_FAILURE);
    EXPECT_EQ(status(), TWCC_BADVALUE);
    EXPECT_EQ(source.waits, 0);
    EXPECT_EQ(source.state(), dsState_XferReady);
}

// Only the bitmap's allocation is refused, so the first request fails after the image was
// prepared; the retry must reuse that image rather than wait or hand over again.
TEST_F(NativeTransfer, ARetryAfterTheBitmapFailedSendsTheImagePreparedOnce)
{
    source.setImage(5, 3, 8);
    const std::vector<unsigned char> expected = source.expectedImage();
    // 40-byte header, 256 palette entries of 4 bytes, and 3 rows of 5 bytes padded to 8.
    const TW_UINT32 bitmapSize = 40 + 1024 + 8 * 3;
    // Refuses only a block of exactly the bitmap's size, so other allocations still succeed.
    manager.refuseAllocation = [&](TW_UINT32 size) { return size == bitmapSize; };
    TW_MEMREF hBitmap = nullptr;
    EXPECT_EQ(send(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hBitmap), TWRC_FAILURE);
    // A refused allocation answers TWCC_LOWMEMORY, leaves the handle variable null and the source
    // in state 6.
    EXPECT_EQ(status(), TWCC_LOWMEMORY);
    EXPECT_EQ(hBitmap, nullptr);
    EXPECT_EQ(source.state(), dsState_XferReady);

    manager.refuseAllocation = nullptr;
    std::vector<unsigned char> bitmap;
    ASSERT_EQ(transferNative(bitmap), TWRC_XFERDONE);
    // One wait, one hand-over and one count for both requests together.
    EXPECT_EQ(source.waits, 1);
    EXPECT_EQ(source.transfers, 1);
    EXPECT_EQ(source.imageCounter(), 1);
    ASSERT_EQ(bitmap.size(), bitmapSize);
    // Pixels start at 1064, after header and palette; stored row s holds image row 2 - s, and only
    // its 5 image bytes are compared.
    for (int stored = 0; stored < 3; ++stored)
        EXPECT_TRUE(std::equal(bitmap.begin() + 1064 + stored * 8, bitmap.begin() + 1064 + stored * 8 + 5,
                               expected.begin() + (2 - stored) * 5))
            << "stored row " << stored;
}

// Three images in one batch, each sent and counted exactly once.
TEST_F(NativeTransfer, EachImageIsCountedOnce)
{
    // Two images follow this one, three in all.
    source.imagesAfterThis = 2;
    for (int image = 1; image <= 3; ++image)
    {
        std::vector<unsigned char> bitmap;
        ASSERT_EQ(transferNative(bitmap), TWRC_XFERDONE);
        EXPECT_EQ(source.imageCounter(), image);
        // A second native transfer of the same image is out of sequence.
        TW_MEMREF hAgain = nullptr;
        EXPECT_EQ(send(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hAgain), TWRC_FAILURE);
        EXPECT_EQ(status(), TWCC_SEQERROR);
        EXPECT_EQ(endTransfer(), TWRC_SUCCESS);
    }
    // After the last image is ended, no transfer is pending and the source is back in state 5.
    EXPECT_EQ(source.state(), dsState_Enabled);
    // One wait per image.
    EXPECT_EQ(source.waits, 3);
}

} // namespace
