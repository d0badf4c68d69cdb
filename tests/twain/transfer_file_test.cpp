// File transfers: BMP and TIFF files read back equal to the image, failed and short writes,
// cancels and formats the source does not write.
#include "tests/twain/TransferTest.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using namespace transfertest;

constexpr int kPng = 7; // kPng: a format the source could offer but does not write

// Tests here set up a file name and format, transfer in dsState_XferReady, and read the file back
// from the home folder.
class FileTransfer : public TransferTest
{
protected:
    // DAT_SETUPFILEXFER MSG_SET in state 4, then back to state 6.
    void setUp(const std::string& path, TW_UINT16 format)
    {
        const DS_State state = source.state();
        source.setState(dsState_Open);
        TW_SETUPFILEXFER setup{};
        std::strncpy(setup.FileName, path.c_str(), sizeof(setup.FileName) - 1);
        setup.Format = format;
        ASSERT_EQ(send(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
        // Restores whatever state the test was in, so a test at dsState_XferReady stays there.
        source.setState(state);
    }

    // The file transfer takes no record; the name and format come from the last setup.
    TW_UINT16 transferFile() { return send(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr); }

    std::string pathIn(const std::string& name) const { return home.Root() + "/" + name; }
};

// The BMP file: the 14-byte file header and then, byte for byte, the bitmap of a native transfer.
void expectBmpOf(const std::vector<unsigned char>& file, const std::vector<unsigned char>& bitmap)
{
    ASSERT_EQ(file.size(), 14 + bitmap.size());
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(u32At(file, 2), file.size()) << "the size field is the file's length";
    EXPECT_EQ(u32At(file, 6), 0u);
    // The data offset is 54 plus 4 bytes per palette entry, the count read from the bitmap header
    // at byte 32; with no palette it is 54.
    EXPECT_EQ(u32At(file, 10), 54 + 4 * u32At(bitmap, 32));
    EXPECT_TRUE(std::equal(bitmap.begin(), bitmap.end(), file.begin() + 14));
}

// The TIFF file: its directory describes the image and the strip at 174 is the raw image.
void expectTiffOf(const std::vector<unsigned char>& file, const Image& image,
                  const std::vector<unsigned char>& raw)
{
    ASSERT_EQ(file.size(), 174 + raw.size());
    EXPECT_EQ(u32At(file, 0), 0x002A4949u);
    // Directory entries start at byte 10, are 12 bytes each and hold their value 8 bytes in. So
    // 18, 30, 42, 78 and 114 are the values of entries 0, 1, 2, 5 and 8.
    EXPECT_EQ(u32At(file, 10 + 8), static_cast<std::uint32_t>(image.width));  // ImageWidth
    EXPECT_EQ(u32At(file, 22 + 8), static_cast<std::uint32_t>(image.height)); // ImageLength
    EXPECT_EQ(u16At(file, 34 + 8), image.bitsPerPixel);                       // BitsPerSample
    EXPECT_EQ(u16At(file, 70 + 8), 174);                                      // StripOffsets
    EXPECT_EQ(u32At(file, 106 + 8), static_cast<std::uint32_t>(raw.size()));  // StripByteCounts
    EXPECT_EQ(u32At(file, 158), 12700u); // XResolution: 12700/7 dots per inch
    EXPECT_EQ(u32At(file, 162), 7u);
    EXPECT_EQ(u32At(file, 166), 12700u); // YResolution
    EXPECT_EQ(u32At(file, 170), 7u);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), file.begin() + 174));
}

TEST_F(FileTransfer, WritesBmpAndTiffFilesThatReadBackAsTheImage)
{
    // Each image is tried as BMP and as TIFF. Every pass sets dsState_XferReady and the image
    // again, because the previous pass ended its transfer.
    for (const Image& image : {Image{8, 5, 3}, Image{8, 8, 2}, Image{16, 3, 3}})
        for (TW_UINT16 format : {TW_UINT16(TWFF_BMP), TW_UINT16(TWFF_TIFF)})
        {
            SCOPED_TRACE(describe(image) + (format == TWFF_BMP ? ", BMP" : ", TIFF"));
            source.setState(dsState_XferReady);
            source.setImage(image.width, image.height, image.bitsPerPixel);
            const std::string path = pathIn(format == TWFF_BMP ? "image.bmp" : "image.tif");
            // An older, longer file of that name is replaced whole.
            std::ofstream(path, std::ios::binary) << std::string(100000, 'x');
            setUp(path, format);

            ASSERT_EQ(transferFile(), TWRC_XFERDONE);
            // A completed file transfer leaves the source in dsState_Xferring until endTransfer.
            EXPECT_EQ(source.state(), dsState_Xferring);
            const std::vector<unsigned char> file = readFile(path);
            if (format == TWFF_BMP)
            {
                // A 16-bit image set up as BMP becomes a 16-bit bitmap without palette.
                TW_MEMREF hBitmap = nullptr;
                // The file is compared with the bitmap the source builds for a native transfer, so
                // the two paths must agree byte for byte.
                ASSERT_EQ(source.getDIBImage(hBitmap), TWRC_SUCCESS);
                expectBmpOf(file, take(hBitmap));
                // The offset is 1078 for 8 bits, which have a 256-entry palette, and 54 for 16
                // bits, which have none.
                EXPECT_EQ(u32At(file, 10), image.bitsPerPixel == 8 ? 1078u : 54u);
            }
            else
            {
                expectTiffOf(file, image, source.expectedImage());
                // The TIFF built in memory is the same file.
                TW_MEMREF hTiff = nullptr;
                ASSERT_EQ(source.getTIFFImage(hTiff), TWRC_SUCCESS);
                EXPECT_EQ(take(hTiff), file);
            }
            EXPECT_EQ(endTransfer(), TWRC_SUCCESS);
        }
    // Every lock taken during all six transfers was matched by an unlock.
    EXPECT_EQ(manager.locks, manager.unlocks);
}

// Both formats are tried on /dev/full, where the writes fail, and in a folder that does not exist,
// where the open fails.
TEST_F(FileTransfer, AFailedWriteReportsAFileWriteErrorLeavesNoFileAndCanBeRetried)
{
    const std::string missingFolder = pathIn("missing/folder/image");
    for (TW_UINT16 format : {TW_UINT16(TWFF_BMP), TW_UINT16(TWFF_TIFF)})
        for (const std::string& path : {std::string("/dev/full"), missingFolder})
        {
            SCOPED_TRACE(path + (format == TWFF_BMP ? " as BMP" : " as TIFF"));
            source.setState(dsState_XferReady);
            // waitsBefore is taken before the failed try, so the check after the retry covers both
            // tries.
            const int waitsBefore = source.waits;
            setUp(path, format);
            EXPECT_EQ(transferFile(), TWRC_FAILURE);
            EXPECT_EQ(status(), TWCC_FILEWRITEERROR);
            // A failed write stays in dsState_XferReady with TWCC_FILEWRITEERROR, so the
            // application can set a new name and transfer again.
            EXPECT_EQ(source.state(), dsState_XferReady);
            EXPECT_FALSE(std::filesystem::exists(pathIn("missing")));
            // The device must still exist as a character device afterwards: the failed write
            // neither removed nor replaced it.
            struct stat device
            {
            };
            ASSERT_EQ(stat("/dev/full", &device), 0) << "the device is still there";
            EXPECT_TRUE(S_ISCHR(device.st_mode));

            // Tried again under a good name: the image prepared for the failed write, whole.
            const std::string good = pathIn("retry");
            setUp(good, format);
            ASSERT_EQ(transferFile(), TWRC_XFERDONE);
            // The failed try and the retry together waited only once: the retry writes the image
            // already prepared.
            EXPECT_EQ(source.waits, waitsBefore + 1);
            const std::vector<unsigned char> file = readFile(good);
            ASSERT_GT(file.size(), source.expectedImage().size());
            // BMP rows are stored bottom-up, so a BMP file ends with the image's first row, while
            // TIFF keeps the image's row order.
            EXPECT_TRUE(std::equal(file.end() - source.rowBytes(), file.end(),
                                   format == TWFF_TIFF ? source.expectedImage().end() - source.rowBytes()
                                                       : source.expectedImage().begin()))
                << "last bytes of the file: the image's last row (TIFF) or first row (bottom-up BMP)";
            EXPECT_EQ(endTransfer(), TWRC_SUCCESS);
        }
}

// The names of the files in the folder.
std::vector<std::string> folderContents(const std::string& folder)
{
    // Sorted so that two listings compare equal whatever order the directory gives.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each format is tried both with no file present and over an old file with 0640 permissions.
TEST_F(FileTransfer, AWriteThatComesUpShortLeavesAnOldFileAsItWasAndNoPartialFile)
{
    // A file size limit makes the write stop part-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    // 200 × 100 pixels at 2 bytes are 40000 bytes, far past the 4096-byte limit, so every write
    // comes up short.
    source.setImage(200, 100, 16);
    const std::string path = pathIn("short");
    for (bool bOldFile : {false, true})
        for (TW_UINT16 format : {TW_UINT16(TWFF_BMP), TW_UINT16(TWFF_TIFF)})
        {
            SCOPED_TRACE(std::string(format == TWFF_BMP ? "BMP" : "TIFF") +
                         (bOldFile ? " over an old file" : ""));
            // Removed first, so the case without an old file really starts without one.
            std::filesystem::remove(path);
            if (bOldFile)
            {
                std::ofstream(path, std::ios::binary) << "the application's old image";
                std::filesystem::permissions(path, std::filesystem::perms(0640));
            }
            const std::vector<std::string> before = folderContents(home.Root());
            source.setState(dsState_XferReady);
            setUp(path, format);
            // Only the soft limit is lowered, to 4096, and only around the transfer. The saved
            // limits are set back before any assertion that could end the test.
            rlimit limit{};
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
            const rlimit saved = limit;
            limit.rlim_cur = 4096;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
            const TW_UINT16 twrc = transferFile();
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
            EXPECT_EQ(twrc, TWRC_FAILURE);
            EXPECT_EQ(status(), TWCC_FILEWRITEERROR);
            EXPECT_EQ(source.state(), dsState_XferReady);
            // The listing taken before setup must match, so no partial file and no temporary file
            // is left beside the target.
            EXPECT_EQ(folderContents(home.Root()), before) << "no partial or temporary file is left";
            EXPECT_EQ(std::filesystem::exists(path), bOldFile);
            if (bOldFile)
            {
                const std::vector<unsigned char> old = readFile(path);
                EXPECT_EQ(std::string(old.begin(), old.end()), "the application's old image");
            }
        }
}

// Both the target and a symbolic link to it are used as the transfer name. Either way the target
// gets the new bitmap and keeps 0604, and the link stays a link.
TEST_F(FileTransfer, AReplacedFileKeepsItsPermissionsAndALinkToItStaysALink)
{
    source.setImage(8, 5, 8);
    const std::string target = pathIn("target.bmp");
    const std::string link = pathIn("link.bmp");
    for (const std::string& name : {target, link})
    {
        SCOPED_TRACE(name);
        std::filesystem::remove(target);
        std::filesystem::remove(link);
        std::ofstream(target, std::ios::binary) << "old";
        std::filesystem::permissions(target, std::filesystem::perms(0604));
        std::filesystem::create_symlink(target, link);
        const std::vector<std::string> before = folderContents(home.Root());
        source.setState(dsState_XferReady);
        setUp(name, TWFF_BMP);
        ASSERT_EQ(transferFile(), TWRC_XFERDONE);
        EXPECT_EQ(endTransfer(), TWRC_SUCCESS);

        // 14 file header + 40 bitmap header + 1024 palette + 8 bytes × 5 rows; an 8-byte row is
        // already a multiple of 4.
        EXPECT_EQ(readFile(target).size(), 14u + 40u + 1024u + 8u * 5u);
        EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0604));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(folderContents(home.Root()), before) << "no temporary file is left";
    }
}

// Each case sets what the source's wait and hand-over return and which format is set up. Every
// case must stay in dsState_XferReady and create no file.
TEST_F(FileTransfer, CancelsFailuresAndFormatsAnswerAsTheyShould)
{
    struct Case
    {
        const char* name;
        TW_INT16 wait;
        TW_INT16 handOver;
        int format; // -1: no ICAP_IMAGEFILEFORMAT at all
        TW_UINT16 twrc;
        TW_UINT16 condition;
    };
    const Case cases[] = {
        {"wait cancelled", TWRC_CANCEL, TWRC_SUCCESS, TWFF_BMP, TWRC_CANCEL, TWCC_SUCCESS},
        {"cancelled at hand-over", TWRC_SUCCESS, TWRC_CANCEL, TWFF_BMP, TWRC_CANCEL, TWCC_SUCCESS},
        {"wait failed", TWRC_FAILURE, TWRC_SUCCESS, TWFF_BMP, TWRC_FAILURE, TWCC_OPERATIONERROR},
        {"hand-over failed", TWRC_SUCCESS, TWRC_FAILURE, TWFF_BMP, TWRC_FAILURE, TWCC_BADVALUE},
        {"a format offered but not written", TWRC_SUCCESS, TWRC_SUCCESS, kPng, TWRC_FAILURE, TWCC_BADVALUE},
        {"no file format capability", TWRC_SUCCESS, TWRC_SUCCESS, -1, TWRC_FAILURE, TWCC_BADPROTOCOL},
    };
    // PNG is offered, so its setup succeeds and the refusal comes only at the transfer.
    source.offerFileFormat(kPng);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        source.setState(dsState_XferReady);
        source.waitResult = c.wait;
        source.transferResult = c.handOver;
        const std::string path = pathIn("never");
        if (c.format >= 0)
            setUp(path, static_cast<TW_UINT16>(c.format));
        else
            source.dropCapability(ICAP_IMAGEFILEFORMAT);
        EXPECT_EQ(transferFile(), c.twrc);
        EXPECT_EQ(status(), c.condition);
        EXPECT_EQ(source.state(), dsState_XferReady);
        EXPECT_FALSE(std::filesystem::exists(path));
        TW_PENDINGXFERS xfers{};
        // MSG_RESET clears the pending transfers before the next case sets dsState_XferReady
        // again.
        ASSERT_EQ(send(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &xfers), TWRC_SUCCESS);
    }
    // In dsState_Enabled the file transfer is out of sequence, so it is refused with
    // TWCC_SEQERROR.
    source.setState(dsState_Enabled);
    EXPECT_EQ(transferFile(), TWRC_FAILURE);
    EXPECT_EQ(status(), TWCC_SEQERROR);
}

} // namespace
