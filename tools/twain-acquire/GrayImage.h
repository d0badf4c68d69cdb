// GrayImage: one grey image of 8 or 16 bits per pixel as twain-acquire receives it, and its files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tools
{

// The pixels top row first, rows packed without padding; 16-bit samples in the machine's (little-
// endian) byte order, as the source hands them over.
struct GrayImage
{
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    int BitsPerPixel = 0; // 8 or 16
    float DotsPerInch = 0.0f;
    std::vector<unsigned char> Pixels;

    std::size_t RowBytes() const { return static_cast<std::size_t>(Width) * (BitsPerPixel / 8); }

    // Takes the image out of a native transfer's bitmap (a 40-byte bitmap header, the palette, the rows
    // bottom-up, each padded to 4 bytes) of `size` bytes. False, with the reason in `error`, for a
    // bitmap that is not an uncompressed grey one of 8 or 16 bits or that is shorter than it says.
    static bool FromBitmap(const unsigned char* pBitmap, std::size_t size, GrayImage& image,
                           std::string& error);

    // The bytes of an 8-bit image as a BMP file with a grey palette; "" for a 16-bit image (BMP has no
    // 16-bit grey).
    std::string Bmp() const;
    // The bytes of a little-endian, uncompressed grey TIFF file of one strip.
    std::string Tiff() const;

    // The sizes of those files for an image of the size, before it exists.
    static std::uint64_t BmpBytes(std::uint32_t width, std::uint32_t height);
    static std::uint64_t TiffBytes(std::uint32_t width, std::uint32_t height, int bitsPerPixel);
};

} // namespace tools
