// CTiffWriter: one uncompressed image as a little-endian TIFF file with a fixed 174-byte header.
#pragma once

#include "twain/TiffRational.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

// One directory entry as TIFF 6.0 lays it out: a SHORT value sits in the first two bytes of
// the value field.
struct TiffIfdEntry
{
    std::uint16_t tag;
    std::uint16_t fieldType;
    std::uint32_t count;
    std::uint32_t value;
};

// Writes the header (one directory of 12 entries, the two resolutions) and then the pixel data
// as one strip from byte 174. It does not interpret pixels: the caller hands over the bytes in
// file order and layout. Used by one thread at a time; no locks.
//
// Every write is pushed to the file at once and checked, so a short write (a full disk, a file
// size limit) is reported by the call that made it; close() reports a failed close.
class CTiffWriter
{
public:
    CTiffWriter(const std::string& fileName, long width, long height, int bitsPerPixel,
                unsigned long bytesPerRow);
    // Closes the file when it is still open; a failure here can no longer be reported: callers
    // that must know call close() first.
    virtual ~CTiffWriter();
    CTiffWriter(const CTiffWriter&) = delete;
    CTiffWriter& operator=(const CTiffWriter&) = delete;

    // Opens (creating or truncating) the file on the first call, rewinds it on later ones, and
    // writes the header; the data position becomes 174. False when the file could not be opened
    // or the header not written; every later WriteTIFFData then fails too.
    bool writeImageHeader();
    // Writes size bytes behind the previous data. False without an open file in good state, or
    // when the bytes did not all reach the file.
    bool WriteTIFFData(char* data, unsigned long size);
    // Closes the file. True only when the file was open, every write to it succeeded and it
    // closed cleanly.
    bool close();

    // The same 174 header bytes, at the stream's put position; no file is touched.
    void GetImageHeader(std::stringstream& header) const;
    unsigned int getSizeofHeader() const;

    // These change only what the next writeImageHeader or GetImageHeader writes.
    void setImageWidth(long width);
    void setImageHeight(long height); // ImageLength only: RowsPerStrip and StripByteCounts keep theirs
    void setBitsPerSample(int bitsPerSample);
    void setCompression(int compression);
    void setPhotometricInterp(int photometric);
    void setSamplesPerPixel(int samplesPerPixel);
    void setBytesPerRow(int bytesPerRow); // StripByteCounts = the current ImageLength × bytesPerRow
    void setXResolution(TiffRational dotsPerInch);
    void setYResolution(TiffRational dotsPerInch);

private:
    static constexpr int kEntryCount = 12;

    std::string ComposeHeader() const;

    std::string m_FileName;
    std::uint32_t m_nOffset = 0; // file position of the next WriteTIFFData
    TiffRational m_XResolution;
    TiffRational m_YResolution;
    TiffIfdEntry m_IfdEntries[kEntryCount];
    std::unique_ptr<std::ofstream> m_pOutFile; // made by the first writeImageHeader
};
