// ConvertToTifRGB24: a 16-bit grey image (12 significant bits) written as a grey 24-bit RGB TIFF file.
#include "twain/ConvertToTifRGB24.h"

#include "twain/CTiffWriter.h"

#include <cstddef>
#include <limits>
#include <vector>

TW_INT16 ConvertToTifRGB24(const std::string& strFileName, const std::uint16_t* pImage, unsigned long nWidth,
                           unsigned long nHeight)
{
    if (pImage == nullptr)
        return 1;
    // Each row must fit the writer's 32-bit counts.
    if (nWidth == 0 || nHeight == 0 || nWidth > std::numeric_limits<std::uint32_t>::max() / 3 / nHeight)
        return 1;
    const std::size_t nPixels = static_cast<std::size_t>(nWidth) * nHeight;
    std::vector<char> rgb(nPixels * 3);
    for (std::size_t i = 0; i < nPixels; ++i)
    {
        const char value = static_cast<char>(pImage[i] >> 4);
        rgb[3 * i] = value;
        rgb[3 * i + 1] = value;
        rgb[3 * i + 2] = value;
    }
    CTiffWriter writer(strFileName, static_cast<long>(nWidth), static_cast<long>(nHeight), 24, nWidth * 3);
    const bool bWritten =
        writer.writeImageHeader() && writer.WriteTIFFData(rgb.data(), rgb.size()) && writer.close();
    return bWritten ? 0 : 1;
}
