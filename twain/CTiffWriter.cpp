// CTiffWriter: the fixed TIFF header, the strip of pixel data and the checks of every write.
#include "twain/CTiffWriter.h"

#include "logging/Log.h"

namespace
{

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kRational = 5;

// 174 = 8-byte file header + 2-byte entry count + 12 entries × 12 bytes (ends at 154) + 4-byte
// next-directory offset (ends at 158) + two 8-byte rationals. The two offsets below are where
// those rationals start, so adding or removing an entry moves all three.
constexpr std::uint32_t kHeaderSize = 174;
constexpr std::uint32_t kIfdOffset = 8;
constexpr std::uint32_t kXResolutionOffset = 158;
constexpr std::uint32_t kYResolutionOffset = 166;

// Positions of the entries in the directory, which is sorted by tag as TIFF requires.
enum tTiffEntry
{
    // ComposeHeader writes m_IfdEntries in index order, so a new entry has to be placed here by
    // its tag number.
    eImageWidth,
    eImageLength,
    eBitsPerSample,
    eCompression,
    ePhotometric,
    eStripOffsets,
    eSamplesPerPixel,
    eRowsPerStrip,
    eStripByteCounts,
    eXResolution,
    eYResolution,
    eResolutionUnit,
};

// Little-endian, low byte first, to match the "II" byte order mark that ComposeHeader writes; for
// example, 42 becomes 0x2A 0x00.
void Put16(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, std::uint32_t value)
{
    Put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(value >> 16));
}

} // namespace

CTiffWriter::CTiffWriter(const std::string& fileName, long width, long height, int bitsPerPixel,
                         unsigned long bytesPerRow)
    : m_FileName(fileName), m_XResolution{100, 1}, m_YResolution{100, 1}
{
    // A depth of 24 bits is taken as three 8-bit samples with photometric 2 (RGB). Any other depth
    // is one sample of that depth with photometric 1 (black is zero).
    const bool rgb = bitsPerPixel == 24;
    const auto h = static_cast<std::uint32_t>(height);
    // StripOffsets stays a SHORT and BitsPerSample has a count of 1 also for three samples:
    // readers have always taken the files so.
    m_IfdEntries[eImageWidth] = {256, kLong, 1, static_cast<std::uint32_t>(width)};
    m_IfdEntries[eImageLength] = {257, kLong, 1, h};
    m_IfdEntries[eBitsPerSample] = {258, kShort, 1, rgb ? 8u : static_cast<std::uint32_t>(bitsPerPixel)};
    m_IfdEntries[eCompression] = {259, kShort, 1, 1};
    m_IfdEntries[ePhotometric] = {262, kShort, 1, rgb ? 2u : 1u};
    m_IfdEntries[eStripOffsets] = {273, kShort, 1, kHeaderSize};
    m_IfdEntries[eSamplesPerPixel] = {277, kShort, 1, rgb ? 3u : 1u};
    m_IfdEntries[eRowsPerStrip] = {278, kLong, 1, h};
    // The whole image is one strip, so its byte count is height × bytesPerRow, computed in 32
    // bits: 1000 rows × 300 bytes = 300000.
    m_IfdEntries[eStripByteCounts] = {279, kLong, 1, h * static_cast<std::uint32_t>(bytesPerRow)};
    // For a rational, the value field holds the file offset of the numerator/denominator pair that
    // ComposeHeader appends after the directory.
    m_IfdEntries[eXResolution] = {282, kRational, 1, kXResolutionOffset};
    m_IfdEntries[eYResolution] = {283, kRational, 1, kYResolutionOffset};
    // Resolution unit 2 means inches, so the 100/1 defaults read as 100 dots per inch.
    m_IfdEntries[eResolutionUnit] = {296, kShort, 1, 2};
}

CTiffWriter::~CTiffWriter()
{
    if (m_pOutFile && m_pOutFile->is_open())
        m_pOutFile->close();
}

std::string CTiffWriter::ComposeHeader() const
{
    std::string header;
    header.reserve(kHeaderSize);
    header += "II";
    Put16(header, 42);
    Put32(header, kIfdOffset);
    Put16(header, kEntryCount);
    for (const TiffIfdEntry& entry : m_IfdEntries)
    {
        Put16(header, entry.tag);
        Put16(header, entry.fieldType);
        Put32(header, entry.count);
        // A SHORT's two value bytes are followed by two zero bytes, so every entry stays 12 bytes
        // long. Every other type, including the rationals' offsets, fills all four bytes.
        if (entry.fieldType == kShort)
        {
            Put16(header, static_cast<std::uint16_t>(entry.value));
            Put16(header, 0);
        }
        else
        {
            Put32(header, entry.value);
        }
    }
    Put32(header, 0); // no further directory
    // Appended in the order that the XResolution (158) and YResolution (166) entries point to.
    Put32(header, m_XResolution.numerator);
    Put32(header, m_XResolution.denominator);
    Put32(header, m_YResolution.numerator);
    Put32(header, m_YResolution.denominator);
    return header;
}

bool CTiffWriter::writeImageHeader()
{
    if (!m_pOutFile)
        m_pOutFile = std::make_unique<std::ofstream>();
    // A later call reuses the open stream and overwrites the header from byte 0 instead of
    // truncating the file, so data already written stays behind it.
    if (m_pOutFile->is_open())
        m_pOutFile->seekp(0);
    else
        m_pOutFile->open(m_FileName, std::ios::out | std::ios::binary | std::ios::trunc);

    const std::string header = ComposeHeader();
    // Resets the data position to the header end (174), so WriteTIFFData after a repeated header
    // call writes from the start of the strip again.
    m_nOffset = static_cast<std::uint32_t>(header.size());
    if (m_pOutFile->is_open())
    {
        m_pOutFile->write(header.data(), static_cast<std::streamsize>(header.size()));
        m_pOutFile->flush();
    }
    if (!m_pOutFile->is_open() || !m_pOutFile->good())
    {
        logs::logger()->Error("CTiffWriter::writeImageHeader cannot write the header to {}", m_FileName);
        return false;
    }
    return true;
}

bool CTiffWriter::WriteTIFFData(char* data, unsigned long size)
{
    if (!m_pOutFile || !m_pOutFile->is_open() || !m_pOutFile->good())
        return false;
    // Seeking to the tracked position each time keeps the strip contiguous, even when
    // writeImageHeader has moved the put position back to 0 in between.
    m_pOutFile->seekp(m_nOffset);
    m_pOutFile->write(data, static_cast<std::streamsize>(size));
    // Flushed here so that a full disk shows up in this call's result, not in a destructor.
    m_pOutFile->flush();
    m_nOffset += static_cast<std::uint32_t>(size);
    if (!m_pOutFile->good())
    {
        logs::logger()->Error("CTiffWriter::WriteTIFFData cannot write {} bytes to {}", size, m_FileName);
        return false;
    }
    return true;
}

bool CTiffWriter::close()
{
    if (!m_pOutFile || !m_pOutFile->is_open())
        return false;
    // Both the stream state before closing and the outcome of the close are checked, and the
    // result is true only when both are good.
    const bool written = m_pOutFile->good();
    m_pOutFile->close(); // sets the failed state when the close fails
    if (!m_pOutFile->good())
    {
        logs::logger()->Error("CTiffWriter::close cannot complete {}", m_FileName);
        return false;
    }
    return written;
}

void CTiffWriter::GetImageHeader(std::stringstream& header) const
{
    const std::string bytes = ComposeHeader();
    header.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// This matches ComposeHeader's length only while the directory has kEntryCount (12) entries.
unsigned int CTiffWriter::getSizeofHeader() const
{
    return kHeaderSize;
}

void CTiffWriter::setImageWidth(long width)
{
    m_IfdEntries[eImageWidth].value = static_cast<std::uint32_t>(width);
}

void CTiffWriter::setImageHeight(long height)
{
    m_IfdEntries[eImageLength].value = static_cast<std::uint32_t>(height);
}

void CTiffWriter::setBitsPerSample(int bitsPerSample)
{
    m_IfdEntries[eBitsPerSample].value = static_cast<std::uint32_t>(bitsPerSample);
}

void CTiffWriter::setCompression(int compression)
{
    m_IfdEntries[eCompression].value = static_cast<std::uint32_t>(compression);
}

void CTiffWriter::setPhotometricInterp(int photometric)
{
    m_IfdEntries[ePhotometric].value = static_cast<std::uint32_t>(photometric);
}

void CTiffWriter::setSamplesPerPixel(int samplesPerPixel)
{
    m_IfdEntries[eSamplesPerPixel].value = static_cast<std::uint32_t>(samplesPerPixel);
}

void CTiffWriter::setBytesPerRow(int bytesPerRow)
{
    // Uses the current ImageLength, so setImageHeight must come first: height 1000 then
    // bytesPerRow 300 gives 300000, while the other order multiplies by the old height.
    m_IfdEntries[eStripByteCounts].value =
        m_IfdEntries[eImageLength].value * static_cast<std::uint32_t>(bytesPerRow);
}

void CTiffWriter::setXResolution(TiffRational dotsPerInch)
{
    m_XResolution = dotsPerInch;
}

void CTiffWriter::setYResolution(TiffRational dotsPerInch)
{
    m_YResolution = dotsPerInch;
}
