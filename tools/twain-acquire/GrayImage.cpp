// GrayImage: one grey image of 8 or 16 bits per pixel as twain-acquire receives it, and its files.
#include "tools/twain-acquire/GrayImage.h"

#include "twain/TiffRational.h"

#include <cstring>
#include <utility>

namespace tools
{
namespace
{
// The smallest bitmap information header: FromBitmap needs at least this many bytes, and Bmp
// writes exactly this one.
constexpr std::uint32_t kBitmapHeaderSize = 40;
constexpr std::uint32_t kBmpFileHeaderSize = 14;
// A written BMP's pixels start after the 14-byte file header, the 40-byte header and 256 four-byte
// palette entries: 14 + 40 + 1024 = 1078.
constexpr std::uint32_t kBmpPixelsAt = kBmpFileHeaderSize + kBitmapHeaderSize + 4 * 256;

// A TIFF file: the header, then one directory of 12 entries, then the two resolutions, then the pixels.
constexpr std::uint32_t kTiffEntries = 12;
constexpr std::uint32_t kTiffDirectoryAt = 8;
// 8 header bytes, a 2-byte entry count, 12 entries of 12 bytes and a 4-byte next-directory offset:
// 158. The two 8-byte rationals follow, so the pixels start at 174.
constexpr std::uint32_t kTiffResolutionAt = kTiffDirectoryAt + 2 + kTiffEntries * 12 + 4;
constexpr std::uint32_t kTiffPixelsAt = kTiffResolutionAt + 16;

// Low byte first, the order of BMP and of the "II" that Tiff declares.
void put16(std::string& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& bytes, std::uint32_t value)
{
    put16(bytes, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(bytes, static_cast<std::uint16_t>(value >> 16));
}

std::uint32_t get32(const unsigned char* p)
{
    // Little-endian whatever the host's byte order; the caller keeps four bytes readable at `p`.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t get16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The resolution as a whole number for a BMP's field; 0 (unknown) for one that makes no sense.
std::uint32_t wholeDots(float dots)
{
    // Rounds to the nearest whole, e.g. 300 dpi × 39.37 = 11811 pixels per metre. Zero, negative,
    // NaN (every comparison false) or a million and more give 0.
    return dots > 0.0f && dots < 1.0e6f ? static_cast<std::uint32_t>(dots + 0.5f) : 0;
}

// Rows padded to 4 bytes, as bitmaps store them.
std::size_t paddedRowBytes(std::size_t rowBytes)
{
    // Rounds up to a multiple of 4: 10 bytes give 12, 12 stay 12.
    return (rowBytes + 3) / 4 * 4;
}
} // namespace

bool GrayImage::FromBitmap(const unsigned char* pBitmap, std::size_t size, GrayImage& image,
                           std::string& error)
{
    // The header size is tested before any field is read, so the reads below stay within the 40
    // bytes; a larger header is accepted and skipped through headerSize.
    if (pBitmap == nullptr || size < kBitmapHeaderSize || get32(pBitmap) < kBitmapHeaderSize)
    {
        error = "the bitmap has no header";
        return false;
    }
    const std::uint32_t headerSize = get32(pBitmap);
    const auto width = static_cast<std::int32_t>(get32(pBitmap + 4));
    const auto height = static_cast<std::int32_t>(get32(pBitmap + 8));
    // Offset 14 follows the size, width, height and the 2-byte plane count.
    const int bits = get16(pBitmap + 14);
    const std::uint32_t compression = get32(pBitmap + 16);
    const std::uint32_t colours = get32(pBitmap + 32);
    // A negative height would mean rows top-down; a source of grey images sends them bottom-up.
    if (width <= 0 || height <= 0 || (bits != 8 && bits != 16) || compression != 0 || colours > 256)
    {
        error = "the bitmap is not an uncompressed grey one of 8 or 16 bits (" + std::to_string(width) +
                " x " + std::to_string(height) + ", " + std::to_string(bits) + " bits)";
        return false;
    }
    GrayImage result;
    result.Width = static_cast<std::uint32_t>(width);
    result.Height = static_cast<std::uint32_t>(height);
    result.BitsPerPixel = bits;
    // Offset 24 is the horizontal pixels per metre; 11811 gives about 300 dots per inch, and 0
    // gives 0.
    result.DotsPerInch = static_cast<float>(get32(pBitmap + 24)) / 39.37f;
    const std::size_t rowBytes = result.RowBytes();
    const std::size_t stride = paddedRowBytes(rowBytes);
    // The pixels are taken to start right after the header and exactly `colours` palette entries
    // of 4 bytes.
    const std::size_t pixelsAt = std::size_t{headerSize} + 4u * colours;
    // Divides instead of multiplying stride by Height, so a huge height cannot overflow: a 100 x
    // 100 8-bit image needs 10000 bytes after pixelsAt.
    if (pixelsAt > size || (size - pixelsAt) / stride < result.Height)
    {
        error = "the bitmap of " + std::to_string(size) + " bytes is shorter than its " +
                std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return false;
    }
    // The padding is dropped, and row 0 of the result comes from the last row stored, as the
    // stored rows run bottom-up.
    result.Pixels.resize(rowBytes * result.Height);
    for (std::size_t row = 0; row < result.Height; ++row)
        std::memcpy(result.Pixels.data() + row * rowBytes,
                    pBitmap + pixelsAt + (result.Height - 1 - row) * stride, rowBytes);
    // `image` is replaced only on success; every failure leaves it as it was.
    image = std::move(result);
    return true;
}

std::string GrayImage::Bmp() const
{
    if (BitsPerPixel != 8)
        return std::string();
    const std::size_t stride = paddedRowBytes(RowBytes());
    // A 1001-pixel row takes 1004 bytes, so 10 rows make 10040.
    const std::uint32_t imageSize = static_cast<std::uint32_t>(stride * Height);
    const std::uint32_t pixelsAt = kBmpPixelsAt;
    const std::uint32_t pixelsPerMetre = wholeDots(DotsPerInch * 39.37f);

    std::string bytes = "BM";
    put32(bytes, pixelsAt + imageSize);
    put32(bytes, 0);
    put32(bytes, pixelsAt);
    put32(bytes, kBitmapHeaderSize);
    put32(bytes, Width);
    put32(bytes, Height); // positive: rows bottom-up
    put16(bytes, 1);      // planes
    put16(bytes, 8);
    put32(bytes, 0); // uncompressed
    put32(bytes, imageSize);
    put32(bytes, pixelsPerMetre);
    put32(bytes, pixelsPerMetre);
    // All 256 palette entries are used and important.
    put32(bytes, 256);
    put32(bytes, 256);
    for (int i = 0; i < 256; ++i)
        put32(bytes, static_cast<std::uint32_t>(i * 0x010101));

    // The zero fill also leaves each row's padding bytes zero.
    bytes.resize(pixelsAt + imageSize, '\0');
    // The top row goes last in the file, bottom-up as the positive height says.
    for (std::size_t row = 0; row < Height; ++row)
        std::memcpy(&bytes[pixelsAt + (Height - 1 - row) * stride], Pixels.data() + row * RowBytes(),
                    RowBytes());
    return bytes;
}

std::string GrayImage::Tiff() const
{
    constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5;
    const auto stripBytes = static_cast<std::uint32_t>(Pixels.size());
    // One rational serves both directions, so X and Y resolution always agree.
    const TiffRational dpi = TiffRational::FromDotsPerInch(DotsPerInch);

    // "II" declares little-endian, 42 marks a TIFF, and the first directory's offset is 8, right
    // after this header.
    std::string bytes = "II";
    put16(bytes, 42);
    put32(bytes, kTiffDirectoryAt);
    put16(bytes, kTiffEntries);
    // Each entry is 12 bytes: tag, type, a count of 1 and a 4-byte field holding the value, or for
    // a RATIONAL the offset of its 8 bytes.
    auto entry = [&bytes](std::uint16_t tag, std::uint16_t type, std::uint32_t value)
    {
        put16(bytes, tag);
        put16(bytes, type);
        put32(bytes, 1);
        if (type == kShort)
        {
            put16(bytes, static_cast<std::uint16_t>(value)); // a SHORT sits in the field's first half
            put16(bytes, 0);
        }
        else
            put32(bytes, value);
    };
    // The tags go in ascending order, and their number must stay equal to kTiffEntries, from which
    // every offset here is derived.
    entry(256, kLong, Width);                                     // ImageWidth
    entry(257, kLong, Height);                                    // ImageLength
    entry(258, kShort, static_cast<std::uint32_t>(BitsPerPixel)); // BitsPerSample
    entry(259, kShort, 1);                                        // Compression: none
    entry(262, kShort, 1);                                        // PhotometricInterpretation: black is zero
    // The whole image is one strip of Height rows at offset 174.
    entry(273, kLong, kTiffPixelsAt);                             // StripOffsets
    entry(277, kShort, 1);                                        // SamplesPerPixel
    entry(278, kLong, Height);                                    // RowsPerStrip
    entry(279, kLong, stripBytes);                                // StripByteCounts
    entry(282, kRational, kTiffResolutionAt);                     // XResolution
    entry(283, kRational, kTiffResolutionAt + 8);                 // YResolution
    entry(296, kShort, 2);                                        // ResolutionUnit: inch
    put32(bytes, 0);                                              // no further directory
    // X's rational lands at 158, Y's at 166, the offsets the entries above give.
    for (int i = 0; i < 2; ++i)
    {
        put32(bytes, dpi.numerator);
        put32(bytes, dpi.denominator);
    }
    // 16-bit samples are copied in their stored byte order, which the "II" header assumes to be
    // little-endian.
    bytes.append(reinterpret_cast<const char*>(Pixels.data()), Pixels.size());
    return bytes;
}

std::uint64_t GrayImage::BmpBytes(std::uint32_t width, std::uint32_t height)
{
    // Assumes 8 bits per pixel, the only depth Bmp writes: a 1001 x 10 image needs 1078 + 1004 ×
    // 10 bytes.
    return kBmpPixelsAt + std::uint64_t{paddedRowBytes(width)} * height;
}

std::uint64_t GrayImage::TiffBytes(std::uint32_t width, std::uint32_t height, int bitsPerPixel)
{
    // No row padding in a TIFF: 4096 x 4096 at 16 bits gives 174 + 33554432 bytes.
    return kTiffPixelsAt + std::uint64_t{width} * height * static_cast<std::uint64_t>(bitsPerPixel / 8);
}

} // namespace tools
