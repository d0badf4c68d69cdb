// The debug copies of transferred images in the home folder: which copies each transfer leaves,
// and that they never fail a transfer.
#include "tests/twain/TransferTest.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

using namespace transfertest;

// Every test here turns on saving images to files, so each transfer may leave copies in the folder
// given by home.Root().
class DebugCopies : public TransferTest
{
protected:
    DebugCopies() { source.setSaveImagesToFile(true); }

    std::string inHome(const std::string& name) const { return home.Root() + "/" + name; }
};

TEST_F(DebugCopies, EachNativeTransferLeavesItsBitmapAndRawCopy)
{
    // imagesAfterThis = 1 keeps a second image pending, so the loop can transfer twice and see the
    // copy names count from Image1 to Image2.
    source.setImage(5, 3, 8);
    source.imagesAfterThis = 1;
    for (int image = 1; image <= 2; ++image)
    {
        SCOPED_TRACE(image);
        const std::vector<unsigned char> expected = source.expectedImage();
        std::vector<unsigned char> bitmap;
        ASSERT_EQ(transferNative(bitmap), TWRC_XFERDONE);

        const std::vector<unsigned char> copy = readFile(inHome("Image" + std::to_string(image) + ".bmp"));
        // The copy is the transferred bitmap behind a 14-byte file header. Its size field is the
        // whole file, and its data offset is 1078 = 14 + 40 + 1024, covering the 8-bit image's
        // header and palette.
        ASSERT_EQ(copy.size(), 14 + bitmap.size());
        EXPECT_EQ(u32At(copy, 2), copy.size());
        EXPECT_EQ(u32At(copy, 10), 1078u);
        EXPECT_TRUE(std::equal(bitmap.begin(), bitmap.end(), copy.begin() + 14));
        // The raw copy is named by its index, width, height and bits per pixel, and holds the
        // image as expectedImage gives it.
        EXPECT_EQ(readFile(inHome("Image" + std::to_string(image) + "_Width5_Height3_BitPerPixel8.raw")),
                  expected);
        EXPECT_EQ(endTransfer(), TWRC_SUCCESS);
    }
}

// A TIFF file transfer still writes the raw copy of its 8-by-4, 8-bit image, but no bitmap copy.
TEST_F(DebugCopies, ATiffFileTransferLeavesNoBitmapCopy)
{
    source.setState(dsState_Open);
    TW_SETUPFILEXFER setup{};
    const std::string path = inHome("scan.tif");
    std::strncpy(setup.FileName, path.c_str(), sizeof(setup.FileName) - 1);
    setup.Format = TWFF_TIFF;
    ASSERT_EQ(send(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
    source.setState(dsState_XferReady);
    ASSERT_EQ(send(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_XFERDONE);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(inHome("Image1.bmp")));
    EXPECT_TRUE(std::filesystem::exists(inHome("Image1_Width8_Height4_BitPerPixel8.raw")));
}

// The copies are aimed at a HOME that does not exist. The transfer still completes, the condition
// stays TWCC_SUCCESS and the missing folder is not created.
TEST_F(DebugCopies, CopiesThatCannotBeWrittenFailNoTransfer)
{
    // A home folder that does not exist.
    setenv("HOME", inHome("gone").c_str(), 1);
    std::vector<unsigned char> bitmap;
    EXPECT_EQ(transferNative(bitmap), TWRC_XFERDONE);
    EXPECT_EQ(status(), TWCC_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(inHome("gone")));
}

} // namespace
