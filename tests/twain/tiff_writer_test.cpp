// CTiffWriter: the header bytes, the strip of data, rewriting, and the failures a caller must see; the
// grey RGB file of ConvertToTifRGB24.
#include "twain/CTiffWriter.h"

#include "logging/Log.h"
#include "twain/ConvertToTifRGB24.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Every test works in a fresh folder made by mkdtemp. SetUp points HOME and QUORVIK_COMMON_APPDATA
// at that folder. TearDown destroys the logger and then removes the folder, ignoring any error
// from the removal.
class TiffWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string templ = (fs::temp_directory_path() / "qv_tiff_test_XXXXXX").string();
        // mkdtemp fills in the six X characters inside templ's own buffer, so templ holds the
        // created folder's name afterwards; a null result stops the test here.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        m_dir = templ;
        // The writer logs its failures: keep the logger's globals away from the real home.
        setenv("HOME", m_dir.c_str(), 1);
        setenv("QUORVIK_COMMON_APPDATA", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        logs::Log::Destroy();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    // Reads the whole file as raw bytes; a missing file gives an empty vector rather than an
    // error.
    static Bytes ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path m_dir;
};

// The expected header, put together from the file layout independently of the writer.
struct HeaderFields
{
    // These fields have no defaults, so every brace initialiser must list them in this order. In
    // the cases, rowsPerStrip is the image height and stripByteCounts is bytes per row times
    // height.
    std::uint32_t width, length, bitsPerSample, photometric, samplesPerPixel, rowsPerStrip, stripByteCounts;
    // The defaults 100/1 and compression 1 are what an untouched writer puts in its header, as the
    // gray8 case relies on.
    std::uint32_t xNum = 100, xDen = 1, yNum = 100, yDen = 1;
    std::uint32_t compression = 1;
};

// Pushes the low byte first, so 0x1234 becomes 0x34, 0x12.
void Le16(Bytes& b, std::uint32_t v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void Le32(Bytes& b, std::uint32_t v)
{
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}
// Every entry takes 12 bytes: tag 2, type 2, count 4 (always 1 here) and value 4, so the twelve
// entries below add up to 144.
void Entry(Bytes& b, std::uint32_t tag, std::uint32_t type, std::uint32_t value)
{
    Le16(b, tag);
    Le16(b, type);
    Le32(b, 1);
    if (type == 3) // SHORT: value in the first two bytes, then two zero bytes
    {
        Le16(b, value);
        Le16(b, 0);
    }
    else
    {
        Le32(b, value);
    }
}

// The layout adds up to 174 bytes: 10 leading bytes, 144 for the twelve entries, 4 zero bytes at
// 154, the X rational at 158 and the Y rational at 166. That is why those offsets and the strip
// offset 174 are written as constants.
Bytes ExpectedHeader(const HeaderFields& f)
{
    Bytes b = {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x0C, 0x00};
    Entry(b, 256, 4, f.width);
    Entry(b, 257, 4, f.length);
    Entry(b, 258, 3, f.bitsPerSample);
    Entry(b, 259, 3, f.compression);
    Entry(b, 262, 3, f.photometric);
    // The strip always starts right after the header, at 174.
    Entry(b, 273, 3, 174);
    Entry(b, 277, 3, f.samplesPerPixel);
    Entry(b, 278, 4, f.rowsPerStrip);
    Entry(b, 279, 4, f.stripByteCounts);
    // These two entries hold offsets into this header, not the rationals themselves; the values
    // follow the four zero bytes at 154.
    Entry(b, 282, 5, 158);
    Entry(b, 283, 5, 166);
    Entry(b, 296, 3, 2);
    Le32(b, 0);
    Le32(b, f.xNum);
    Le32(b, f.xDen);
    Le32(b, f.yNum);
    Le32(b, f.yDen);
    return b;
}

// Three 3-by-2 images cover one 8-bit sample, one 16-bit sample and three 8-bit samples. They are
// written either in one call or one row per call, and both ways must give the same strip.
TEST_F(TiffWriterTest, TheThreeByTwoExampleIsWrittenByteForByte)
{
    struct Case
    {
        const char* name;
        int bitsPerPixel;
        unsigned long bytesPerRow;
        HeaderFields fields;
        bool setResolution; // 1814/1 and 300/1
        bool rowByRow;
    };
    // The 8-bit rows are padded from 3 to 4 bytes and the padding is counted, so the byte count is
    // 4 × 2 = 8. The 24-bit case expects 8 bits per sample, 3 samples and photometric 2; the
    // others expect one sample and photometric 1.
    const Case cases[] = {
        {"gray8", 8, 4, {3, 2, 8, 1, 1, 2, 8}, false, false},
        {"gray16", 16, 6, {3, 2, 16, 1, 1, 2, 12, 1814, 1, 300, 1}, true, true},
        {"rgb24", 24, 9, {3, 2, 8, 2, 3, 2, 18}, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf(std::string(c.name) + ".tiff");
        // Each byte differs (0xA0, 0xA1, ...), so a swapped or repeated row would show in the
        // comparison.
        Bytes pixels(c.bytesPerRow * 2);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint8_t>(0xA0 + i);
        {
            CTiffWriter writer(path, 3, 2, c.bitsPerPixel, c.bytesPerRow);
            if (c.setResolution)
            {
                writer.setXResolution({1814, 1});
                writer.setYResolution({300, 1});
            }
            EXPECT_TRUE(writer.writeImageHeader());
            char* data = reinterpret_cast<char*>(pixels.data());
            if (c.rowByRow)
            {
                EXPECT_TRUE(writer.WriteTIFFData(data, c.bytesPerRow));
                EXPECT_TRUE(writer.WriteTIFFData(data + c.bytesPerRow, c.bytesPerRow));
            }
            else
            {
                EXPECT_TRUE(writer.WriteTIFFData(data, pixels.size()));
            }
        } // the destructor closes the file

        Bytes expected = ExpectedHeader(c.fields);
        // Checked first, so a wrong header layout fails here instead of shifting every following
        // byte.
        ASSERT_EQ(expected.size(), 174u);
        expected.insert(expected.end(), pixels.begin(), pixels.end());
        EXPECT_EQ(ReadFile(path), expected);
    }
}

// GetImageHeader builds the same bytes into any stream. Here 1280 bytes per row times 480 rows
// gives the byte count 614400, and rows per strip is the full height.
TEST_F(TiffWriterTest, GetImageHeaderGivesTheFileHeaderWithoutTouchingAFile)
{
    CTiffWriter writer(PathOf("never.tiff"), 640, 480, 16, 1280);
    writer.setXResolution({1814, 1});
    std::stringstream header;
    writer.GetImageHeader(header);
    // Only X resolution was set, so Y keeps its default 100/1.
    HeaderFields fields{640, 480, 16, 1, 1, 480, 614400, 1814, 1};
    const Bytes expected = ExpectedHeader(fields);
    const std::string bytes = header.str();
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);
    // 174 is the header length added up in ExpectedHeader.
    EXPECT_EQ(writer.getSizeofHeader(), 174u);
    EXPECT_FALSE(fs::exists(PathOf("never.tiff")));

    // Into a stream that already holds a file's start: at the put position.
    std::stringstream prefixed;
    // The header goes in at the put position, after what the stream already holds, and the bytes
    // before it are kept.
    prefixed << "xyz";
    writer.GetImageHeader(prefixed);
    EXPECT_EQ(prefixed.str(), "xyz" + bytes);
}

TEST_F(TiffWriterTest, SettersChangeOnlyTheirOwnEntry)
{
    struct Case
    {
        const char* name;
        std::function<void(CTiffWriter&)> apply;
        std::function<void(HeaderFields&)> expect;
    };
    // Each case applies one change to a fresh 3-by-2, 8-bit writer and names the fields it should
    // alter; every other byte must match the untouched header.
    const Case cases[] = {
        {"width", [](CTiffWriter& w) { w.setImageWidth(7); }, [](HeaderFields& f) { f.width = 7; }},
        {"height keeps rows per strip and byte count", [](CTiffWriter& w) { w.setImageHeight(5); },
         [](HeaderFields& f) { f.length = 5; }},
        {"bytes per row times the current height",
         [](CTiffWriter& w)
         {
             // setImageHeight alone leaves rows per strip at 2 and the byte count at 8.
             // setBytesPerRow then recomputes the byte count from the height already set: 10 × 5 =
             // 50.
             w.setImageHeight(5);
             w.setBytesPerRow(10);
         },
         [](HeaderFields& f)
         {
             f.length = 5;
             f.stripByteCounts = 50;
         }},
        {"bits per sample", [](CTiffWriter& w) { w.setBitsPerSample(12); },
         [](HeaderFields& f) { f.bitsPerSample = 12; }},
        {"compression", [](CTiffWriter& w) { w.setCompression(5); },
         [](HeaderFields& f) { f.compression = 5; }},
        {"photometric", [](CTiffWriter& w) { w.setPhotometricInterp(0); },
         [](HeaderFields& f) { f.photometric = 0; }},
        {"samples per pixel", [](CTiffWriter& w) { w.setSamplesPerPixel(3); },
         [](HeaderFields& f) { f.samplesPerPixel = 3; }},
        {"resolutions",
         [](CTiffWriter& w)
         {
             w.setXResolution({600, 2});
             w.setYResolution({72, 3});
         },
         [](HeaderFields& f)
         {
             f.xNum = 600;
             f.xDen = 2;
             f.yNum = 72;
             f.yDen = 3;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The writer is never asked to write, so no file is created under this name.
        CTiffWriter writer(PathOf("unused.tiff"), 3, 2, 8, 4);
        c.apply(writer);
        HeaderFields fields{3, 2, 8, 1, 1, 2, 8};
        c.expect(fields);
        std::stringstream header;
        writer.GetImageHeader(header);
        const std::string bytes = header.str();
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), ExpectedHeader(fields));
    }
}

// Opening the file truncates the old 10000 bytes. A second writeImageHeader goes back to the
// start, so the second data replaces the first instead of following it, and the file ends 182
// bytes long.
TEST_F(TiffWriterTest, AnExistingFileIsTruncatedAndASecondHeaderRewinds)
{
    const std::string path = PathOf("old.tiff");
    // The temporary stream is closed at the end of this statement, before the writer opens the
    // file.
    std::ofstream(path, std::ios::binary) << std::string(10000, 'o');
    char first[] = "AAAAAAAA";
    char second[] = "BBBBBBBB";

    CTiffWriter writer(path, 3, 2, 8, 4);
    ASSERT_TRUE(writer.writeImageHeader());
    ASSERT_TRUE(writer.WriteTIFFData(first, 8));
    writer.setXResolution({200, 1});
    ASSERT_TRUE(writer.writeImageHeader()); // rewinds: data position back to 174
    ASSERT_TRUE(writer.WriteTIFFData(second, 8));
    EXPECT_TRUE(writer.close());

    HeaderFields fields{3, 2, 8, 1, 1, 2, 8, 200, 1};
    Bytes expected = ExpectedHeader(fields);
    expected.insert(expected.end(), second, second + 8);
    EXPECT_EQ(ReadFile(path), expected);
}

// Each case must fail at the header, at every later write and again at close.
TEST_F(TiffWriterTest, FailuresReachTheCaller)
{
    char data[64] = {};
    struct Case
    {
        const char* name;
        std::string path;
    };
    // /dev/full can be opened but fails every write, while the missing folder makes the open
    // itself fail.
    const Case cases[] = {
        {"folder missing", PathOf("missing/image.tiff")}, // the file cannot be created
        {"disk full", "/dev/full"},                       // every write fails
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTiffWriter writer(c.path, 4, 16, 8, 4);
        EXPECT_FALSE(writer.writeImageHeader());
        EXPECT_FALSE(writer.WriteTIFFData(data, sizeof data));
        EXPECT_FALSE(writer.WriteTIFFData(data, sizeof data)) << "stays failed";
        EXPECT_FALSE(writer.close());
    }
    // The writer does not create missing parent folders.
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
}

TEST_F(TiffWriterTest, AShortDataWriteFailsThatCallAndClose)
{
    // A file size limit lets the header through but cuts the data short, as a nearly full disk
    // would. Writes past the limit fail with EFBIG once SIGXFSZ no longer ends the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limits are both 200 bytes, enough for the 174-byte header and one 10-byte row.
    const rlimit limit{200, 200};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

    const std::string path = PathOf("short.tiff");
    CTiffWriter writer(path, 10, 10, 8, 10);
    char row[10] = {};
    ASSERT_TRUE(writer.writeImageHeader());
    EXPECT_TRUE(writer.WriteTIFFData(row, sizeof row)); // 184 bytes: within the limit
    bool failed = false;
    // Each further row adds 10 bytes (194, 204, ...). The loop stops at the first write reported
    // as failed, whichever row that is, so it does not depend on when buffered bytes reach the
    // file.
    for (int i = 1; i < 10 && !failed; ++i)
        failed = !writer.WriteTIFFData(row, sizeof row);
    EXPECT_TRUE(failed) << "a row past the limit is reported";
    // After a failure every further write is refused, and close reports the file as incomplete.
    EXPECT_FALSE(writer.WriteTIFFData(row, sizeof row));
    EXPECT_FALSE(writer.close());
}

// close is false before any header is written and true after a complete write. Data offered after
// close leaves the 182 bytes (174 header + 8 data) as they were.
TEST_F(TiffWriterTest, CloseReportsACompleteFileAndDataAfterCloseIsRefused)
{
    const std::string path = PathOf("closed.tiff");
    char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CTiffWriter writer(path, 3, 2, 8, 4);
    EXPECT_FALSE(writer.close()) << "nothing was opened";
    ASSERT_TRUE(writer.writeImageHeader());
    ASSERT_TRUE(writer.WriteTIFFData(data, sizeof data));
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(fs::file_size(path), 182u);
    EXPECT_FALSE(writer.WriteTIFFData(data, sizeof data));
    EXPECT_EQ(fs::file_size(path), 182u);
}

// ConvertToTifRGB24 returns 1 for a null image or for a file it cannot create, and 0 on success.
// Each pixel becomes three equal bytes.
TEST_F(TiffWriterTest, TiffOfA16BitImageIsGreyRgbOfTheTopEightBits)
{
    // Traced through the expected bytes: 0 gives 0x00, 16 >> 4 gives 0x01, 4095 >> 4 gives 0xFF,
    // and 0x1230 >> 4 = 0x123, of which only the low byte 0x23 is kept.
    const std::uint16_t image[] = {0, 16, 4095, 0x1230};
    const std::string path = PathOf("image.tif");
    EXPECT_EQ(ConvertToTifRGB24(path, nullptr, 2, 2), 1);
    ASSERT_EQ(ConvertToTifRGB24(path, image, 2, 2), 0);
    const Bytes file = ReadFile(path);
    // 2 × 2 pixels of 3 bytes give 12 bytes, with no padding after each 6-byte row.
    ASSERT_EQ(file.size(), 174u + 12u);
    EXPECT_EQ(Bytes(file.begin() + 174, file.end()),
              (Bytes{0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0xFF, 0xFF, 0xFF, 0x23, 0x23, 0x23}));
    EXPECT_EQ(ConvertToTifRGB24(PathOf("missing/image.tif"), image, 2, 2), 1);
}

} // namespace
