// CTWAINDS_Base: native, memory and file transfers and the debug copies
#include "twain/CTWAINDS_Base.h"

#include "logging/Log.h"
#include "platform/LocalPath.h"
#include "twain/AtomicFile.h"
#include "twain/CTWAINContainerFix32.h"
#include "twain/CTWAINContainerInt.h"
#include "twain/CTiffWriter.h"
#include "twain/Conversions.h"
#include "twain/DSMInterface.h"
#include "twain/TiffRational.h"
#include "twain/ValueToText.h"

#include <QDir>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

using logs::logger;

constexpr std::uint32_t kBitmapHeaderSize = 40;  // BITMAPINFOHEADER
constexpr std::uint32_t kBmpFileHeaderSize = 14; // BITMAPFILEHEADER

// The sizes of one image as m_ImageInfo describes it, in 64 bits so that no product overflows.
struct ImageGeometry
{
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint64_t srcRowBytes = 0;  // one row of the raw image: no padding between rows
    std::uint64_t destRowBytes = 0; // one row padded to a multiple of 4 bytes (bitmap, memory strips)
    std::uint32_t paletteEntries = 0;

    std::uint64_t rawSize() const { return srcRowBytes * height; }
    std::uint64_t bitmapImageSize() const { return destRowBytes * height; }
    std::uint64_t bitmapSize() const { return kBitmapHeaderSize + 4ull * paletteEntries + bitmapImageSize(); }
};

// False for a description that no image can have; the sizes then stay 0. Every size must fit the
// 32-bit fields of the bitmap, the TIFF directory and the memory-transfer record.
bool describe(const TW_IMAGEINFO& info, ImageGeometry& g)
{
    if (info.ImageWidth <= 0 || info.ImageLength <= 0 || info.BitsPerPixel <= 0 || info.BitsPerPixel > 64)
        return false;
    ImageGeometry d;
    d.width = static_cast<std::uint64_t>(info.ImageWidth);
    d.height = static_cast<std::uint64_t>(info.ImageLength);
    d.bitsPerPixel = static_cast<std::uint32_t>(info.BitsPerPixel);
    d.srcRowBytes = (d.bitsPerPixel * d.width + 7) / 8;
    d.destRowBytes = ((d.bitsPerPixel * d.width + 31) / 32) * 4;
    d.paletteEntries = d.bitsPerPixel == 8 ? 256 : (d.bitsPerPixel == 1 ? 2 : 0);
    if (d.bitmapSize() + kBmpFileHeaderSize > UINT32_MAX)
        return false;
    g = d;
    return true;
}

void put16(unsigned char* p, std::uint16_t value)
{
    p[0] = static_cast<unsigned char>(value & 0xFF);
    p[1] = static_cast<unsigned char>(value >> 8);
}

void put32(unsigned char* p, std::uint32_t value)
{
    put16(p, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(p + 2, static_cast<std::uint16_t>(value >> 16));
}

std::uint32_t get32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Pixels per metre as Windows bitmaps carry them, from dots per inch (computed in single
// precision: 1814.2857 dpi gives 71428).
std::int32_t pixelsPerMetre(float dotsPerInch)
{
    return static_cast<std::int32_t>(dotsPerInch * 39.37f + 0.5f);
}

// The 14-byte BMP file header in front of a bitmap of the given layout.
void composeBmpFileHeader(unsigned char* p, std::uint32_t coloursUsed, std::uint32_t imageSize)
{
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, kBmpFileHeaderSize + kBitmapHeaderSize + 4 * coloursUsed + imageSize);
    put32(p + 6, 0);
    put32(p + 10, kBmpFileHeaderSize + kBitmapHeaderSize + 4 * coloursUsed);
}

// A BMP file from a bitmap as getDIBImage builds it: the file header, then the bitmap whole.
// True only when every byte reached the file and it closed cleanly.
bool writeBmpFile(const std::string& path, const unsigned char* pBitmap)
{
    const std::uint32_t coloursUsed = get32(pBitmap + 32);
    const std::uint32_t imageSize = get32(pBitmap + 20);
    unsigned char fileHeader[kBmpFileHeaderSize];
    composeBmpFileHeader(fileHeader, coloursUsed, imageSize);

    std::ofstream file(path, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!file.is_open())
        return false;
    file.write(reinterpret_cast<const char*>(fileHeader), sizeof(fileHeader));
    file.write(reinterpret_cast<const char*>(pBitmap),
               static_cast<std::streamsize>(kBitmapHeaderSize + 4ull * coloursUsed + imageSize));
    file.flush();
    const bool written = file.good();
    file.close();
    return written && !file.fail();
}

// A BMP file written whole under the name, or not at all: an older file of that name stays as it
// was when the write fails.
bool writeBmpFileInPlace(const std::string& path, const unsigned char* pBitmap)
{
    AtomicFile file(path);
    return !file.WritePath().empty() && writeBmpFile(file.WritePath(), pBitmap) && file.Commit();
}

// The home folder for the debug copies with a separator at its end; empty when there is none.
QString debugCopyFolder()
{
    QString folder = QDir::toNativeSeparators(QDir::homePath());
    if (folder.isEmpty())
        return folder;
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

// The application's file name, read within its field whether or not it ends in a zero byte.
void copyFileName(char (&destination)[256], const char* source)
{
    const std::size_t length = strnlen(source, 255);
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

// Unlocks a manager handle when the scope ends.
class LockedHandle
{
public:
    explicit LockedHandle(TW_HANDLE handle)
        : m_handle(handle), m_pData(static_cast<unsigned char*>(_DSM_LockMemory(handle)))
    {
    }
    ~LockedHandle()
    {
        if (m_pData != nullptr)
            _DSM_UnlockMemory(m_handle);
    }
    LockedHandle(const LockedHandle&) = delete;
    LockedHandle& operator=(const LockedHandle&) = delete;

    unsigned char* data() const { return m_pData; }

private:
    TW_HANDLE m_handle;
    unsigned char* m_pData;
};

} // namespace

void CTWAINDS_Base::startNewImage()
{
    m_ImageStage = eImageAwaited;
    m_nDestScanLine = 0;
}

TW_INT16 CTWAINDS_Base::prepareImage()
{
    if (m_ImageStage == eImageAwaited)
    {
        const TW_INT16 twrc = WaitForImage(false);
        if (twrc != TWRC_SUCCESS)
            return twrc;
        ++m_nImageCounter;
        m_ImageStage = eImageReceived;
    }
    if (m_ImageStage == eImageReceived)
    {
        const TW_INT16 twrc = transfer();
        if (twrc != TWRC_SUCCESS)
            return twrc;
        m_nDestScanLine = 0;
        m_ImageStage = eImagePrepared;
    }
    return TWRC_SUCCESS;
}

void CTWAINDS_Base::getImageResolutionDpi(float& xResolution, float& yResolution)
{
    // m_ImageInfo carries dots per current unit (what DAT_IMAGEINFO answers), but bitmaps and
    // TIFF files always state the true resolution. Looking the units up must not leave a
    // condition code behind on a transfer that succeeds.
    xResolution = FIX32ToFloat(m_ImageInfo.XResolution);
    yResolution = FIX32ToFloat(m_ImageInfo.YResolution);
    const TW_INT16 savedCondition = getConditionCode();
    int units = TWUN_INCHES;
    float xCurrent = 0.0f;
    float yCurrent = 0.0f;
    getCurrentUnits(units, xCurrent, yCurrent);
    setConditionCode(savedCondition);
    if (units == TWUN_INCHES)
        return;
    // Undoes the conversion into the current unit; in pixels the value is 1 and the current
    // resolution is the true one.
    const float x = ConvertUnits(xResolution, TWUN_INCHES, units, xCurrent);
    const float y = ConvertUnits(yResolution, TWUN_INCHES, units, yCurrent);
    if (x > 0.0f)
        xResolution = x;
    if (y > 0.0f)
        yResolution = y;
}

TW_INT16 CTWAINDS_Base::transferNativeImage(TW_MEMREF& hImage)
{
    logger()->Info("Enter CTWAINDS_Base::transferNativeImage");
    if (m_CurrentState != dsState_XferReady)
    {
        logger()->Error("Leave CTWAINDS_Base::transferNativeImage m_CurrentState={} != dsState_XferReady",
                        static_cast<int>(m_CurrentState));
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    TW_INT16 twrc = prepareImage();
    if (twrc != TWRC_SUCCESS)
        return twrc;
    twrc = getDIBImage(hImage);
    if (twrc != TWRC_SUCCESS)
        return twrc;
    m_CurrentState = dsState_Xferring;
    logger()->Info("!!! CTWAINDS_Base::transferNativeImage: NewState=dsState_Xferring");
    return TWRC_XFERDONE;
}

TW_INT16 CTWAINDS_Base::getDIBImage(TW_MEMREF& hDIB)
{
    hDIB = nullptr;
    ImageGeometry g;
    if (m_hImageData == nullptr || !describe(m_ImageInfo, g))
    {
        logger()->Error("CTWAINDS_Base::getDIBImage no image to build the bitmap from");
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    LockedHandle image(m_hImageData);
    if (image.data() == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    TW_HANDLE hBitmap = _DSM_Alloc(static_cast<TW_UINT32>(g.bitmapSize()));
    if (hBitmap == nullptr)
    {
        logger()->Error("CTWAINDS_Base::getDIBImage cannot allocate {} bytes", g.bitmapSize());
        setConditionCode(TWCC_LOWMEMORY);
        return TWRC_FAILURE;
    }
    {
        LockedHandle bitmap(hBitmap);
        unsigned char* p = bitmap.data();
        if (p == nullptr)
        {
            setConditionCode(TWCC_LOWMEMORY);
            _DSM_Free(hBitmap);
            return TWRC_FAILURE;
        }
        float xDpi = 0.0f;
        float yDpi = 0.0f;
        getImageResolutionDpi(xDpi, yDpi);

        put32(p + 0, kBitmapHeaderSize);
        put32(p + 4, static_cast<std::uint32_t>(g.width));
        put32(p + 8, static_cast<std::uint32_t>(g.height)); // positive: rows stored bottom-up
        put16(p + 12, 1);                                   // planes
        put16(p + 14, static_cast<std::uint16_t>(g.bitsPerPixel));
        put32(p + 16, 0); // BI_RGB
        put32(p + 20, static_cast<std::uint32_t>(g.bitmapImageSize()));
        put32(p + 24, static_cast<std::uint32_t>(pixelsPerMetre(xDpi)));
        put32(p + 28, static_cast<std::uint32_t>(pixelsPerMetre(yDpi)));
        put32(p + 32, g.paletteEntries);
        put32(p + 36, g.paletteEntries);

        unsigned char* palette = p + kBitmapHeaderSize;
        if (g.paletteEntries == 256)
        {
            for (std::uint32_t i = 0; i < 256; ++i)
            {
                const auto gray = static_cast<unsigned char>(i);
                palette[4 * i + 0] = gray;
                palette[4 * i + 1] = gray;
                palette[4 * i + 2] = gray;
                palette[4 * i + 3] = 0;
            }
        }
        else if (g.paletteEntries == 2)
        {
            const unsigned char ramp[8] = {0, 0, 0, 0, 255, 255, 255, 0};
            std::memcpy(palette, ramp, sizeof(ramp));
        }

        // The first stored row is the image's last; the padding to the stride is left as it is.
        unsigned char* pixels = palette + 4ull * g.paletteEntries;
        const unsigned char* source = image.data();
        for (std::uint64_t row = 0; row < g.height; ++row)
            std::memcpy(pixels + (g.height - 1 - row) * g.destRowBytes, source + row * g.srcRowBytes,
                        g.srcRowBytes);
    }
    hDIB = hBitmap;
    if (m_bSaveImagesToFile)
        SaveImageToFile(hDIB, "bmp");
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Base::getTIFFImage(TW_MEMREF& hTIFF)
{
    hTIFF = nullptr;
    ImageGeometry g;
    if (m_hImageData == nullptr || !describe(m_ImageInfo, g))
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    LockedHandle image(m_hImageData);
    if (image.data() == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    float xDpi = 0.0f;
    float yDpi = 0.0f;
    getImageResolutionDpi(xDpi, yDpi);
    CTiffWriter writer("", static_cast<long>(g.width), static_cast<long>(g.height),
                       static_cast<int>(g.bitsPerPixel), static_cast<unsigned long>(g.srcRowBytes));
    writer.setXResolution(TiffRational::FromDotsPerInch(xDpi));
    writer.setYResolution(TiffRational::FromDotsPerInch(yDpi));
    std::stringstream header;
    writer.GetImageHeader(header);
    const std::string headerBytes = header.str();

    TW_HANDLE hFile = _DSM_Alloc(static_cast<TW_UINT32>(headerBytes.size() + g.rawSize()));
    if (hFile == nullptr)
    {
        setConditionCode(TWCC_LOWMEMORY);
        return TWRC_FAILURE;
    }
    {
        LockedHandle file(hFile);
        if (file.data() == nullptr)
        {
            setConditionCode(TWCC_LOWMEMORY);
            _DSM_Free(hFile);
            return TWRC_FAILURE;
        }
        std::memcpy(file.data(), headerBytes.data(), headerBytes.size());
        std::memcpy(file.data() + headerBytes.size(), image.data(), g.rawSize());
    }
    hTIFF = hFile;
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Base::transferMemoryBuffers(TW_IMAGEMEMXFER* pXfer)
{
    if (m_CurrentState != dsState_XferReady && m_CurrentState != dsState_Xferring)
    {
        logger()->Error("CTWAINDS_Base::transferMemoryBuffers m_CurrentState={}",
                        static_cast<int>(m_CurrentState));
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    // Refused before the wait: nothing of the image is consumed for a record that cannot take it.
    if (pXfer == nullptr)
    {
        logger()->Error("CTWAINDS_Base::transferMemoryBuffers no record");
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    if (m_ImageStage == eImageDelivered)
    {
        // Every row went out already: the application must end the transfer first.
        logger()->Error("CTWAINDS_Base::transferMemoryBuffers the image was transferred already");
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    const TW_INT16 twrc = prepareImage();
    if (twrc != TWRC_SUCCESS)
        return twrc;

    // Copies of the packed records' fields: they may sit at addresses unfit for their type.
    const TW_MEMORY memory = pXfer->Memory;
    const TW_INT32 width = m_ImageInfo.ImageWidth;
    const TW_INT16 bitsPerPixel = m_ImageInfo.BitsPerPixel;
    ImageGeometry g;
    const bool bDescribed = describe(m_ImageInfo, g);
    logger()->Info("!!! CTWAINDS_Base::transferMemoryBuffers: m_ImageInfo.ImageWidth={} "
                   "m_ImageInfo.BitsPerPixel={}_ImageXfer->Memory.Length={} nDestBytesPerRow={} "
                   "nSrcBytesPerRow={} m_nDestScanLine={}",
                   width, bitsPerPixel, memory.Length, g.destRowBytes, g.srcRowBytes, m_nDestScanLine);
    if (!bDescribed || m_hImageData == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    if (memory.Length < g.destRowBytes)
    {
        logger()->Error("CTWAINDS_Base::transferMemoryBuffers buffer of {} bytes shorter than a row of {}",
                        memory.Length, g.destRowBytes);
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    LockedHandle image(m_hImageData);
    if (image.data() == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }

    const bool bPointer = (memory.Flags & TWMF_POINTER) != 0;
    const bool bHandle = !bPointer && (memory.Flags & TWMF_HANDLE) != 0;
    unsigned char* destination = nullptr;
    if (bPointer)
        destination = static_cast<unsigned char*>(memory.TheMem);
    else if (bHandle)
        destination = static_cast<unsigned char*>(_DSM_LockMemory(memory.TheMem));
    if (destination == nullptr)
    {
        logger()->Error("CTWAINDS_Base::transferMemoryBuffers no buffer: Flags={} TheMem is {}", memory.Flags,
                        memory.TheMem == nullptr ? "null" : "set");
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }

    if (m_CurrentState != dsState_Xferring)
    {
        m_CurrentState = dsState_Xferring;
        logger()->Info("!!! CTWAINDS_Base::transferMemoryBuffers: NewState=dsState_Xferring");
    }

    const std::uint64_t rowsLeft = g.height - static_cast<std::uint64_t>(m_nDestScanLine);
    const std::uint64_t rowsFitting = memory.Length / g.destRowBytes;
    const std::uint64_t rows = rowsFitting < rowsLeft ? rowsFitting : rowsLeft;
    const unsigned char* source = image.data() + static_cast<std::uint64_t>(m_nDestScanLine) * g.srcRowBytes;
    for (std::uint64_t row = 0; row < rows; ++row)
        std::memcpy(destination + row * g.destRowBytes, source + row * g.srcRowBytes, g.srcRowBytes);
    if (bHandle)
        _DSM_UnlockMemory(memory.TheMem);

    pXfer->Compression = m_ImageInfo.Compression;
    pXfer->BytesPerRow = static_cast<TW_UINT32>(g.destRowBytes);
    pXfer->Columns = static_cast<TW_UINT32>(g.width);
    pXfer->Rows = static_cast<TW_UINT32>(rows);
    pXfer->XOffset = 0;
    pXfer->YOffset = static_cast<TW_UINT32>(m_nDestScanLine);
    pXfer->BytesWritten = static_cast<TW_UINT32>(rows * g.destRowBytes);

    m_nDestScanLine += static_cast<int>(rows);
    if (static_cast<std::uint64_t>(m_nDestScanLine) >= g.height)
    {
        m_nDestScanLine = 0;
        m_ImageStage = eImageDelivered;
        logger()->Info("!!! CTWAINDS_Base::transferMemoryBuffers: scan finished => TWRC_XFERDONE");
        return TWRC_XFERDONE;
    }
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Base::saveImageFile()
{
    logger()->Info("Enter CTWAINDS_Base::saveImageFile");
    if (m_CurrentState != dsState_XferReady)
    {
        logger()->Error("Leave CTWAINDS_Base::saveImageFile m_CurrentState={} != dsState_XferReady",
                        static_cast<int>(m_CurrentState));
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    TW_INT16 twrc = prepareImage();
    // A cancel answers as it does for the other mechanisms; a failed wait keeps its own code.
    if (twrc == TWRC_CANCEL)
        return twrc;
    if (twrc != TWRC_SUCCESS)
    {
        if (m_ImageStage != eImageAwaited)
            setConditionCode(TWCC_BADVALUE); // the hand-over failed after the image arrived
        return TWRC_FAILURE;
    }

    // The concrete source may have filled the name to the last byte.
    m_CurFileXferName[sizeof(m_CurFileXferName) - 1] = '\0';
    int format = 0;
    auto* pFormat = dynamic_cast<CTWAINContainerInt*>(findCapability(ICAP_IMAGEFILEFORMAT));
    if (pFormat == nullptr || !pFormat->GetCurrent(format))
    {
        logger()->Error("Leave CTWAINDS_Base::saveImageFile no current ICAP_IMAGEFILEFORMAT");
        setConditionCode(TWCC_BADPROTOCOL);
        return TWRC_FAILURE;
    }
    if (format == TWFF_TIFF)
        twrc = saveImageFileAsTIFF(m_hImageData, m_CurFileXferName, true);
    else if (format == TWFF_BMP)
        twrc = saveImageFileAsBMP();
    else
    {
        logger()->Error("Leave CTWAINDS_Base::saveImageFile file format {} not written", format);
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    if (twrc == TWRC_XFERDONE)
    {
        m_CurrentState = dsState_Xferring;
        logger()->Info("!!! CTWAINDS_Base::saveImageFile: NewState=dsState_Xferring");
    }
    return twrc;
}

TW_INT16 CTWAINDS_Base::saveImageFileAsBMP()
{
    logger()->Info("Enter CTWAINDS_Base::saveImageFileAsBMP");
    // The bitmap first: when there is no memory for it the file is not touched at all.
    TW_MEMREF hBitmap = nullptr;
    if (getDIBImage(hBitmap) != TWRC_SUCCESS)
    {
        setConditionCode(TWCC_LOWMEMORY);
        return TWRC_FAILURE;
    }
    const std::string path(m_CurFileXferName, strnlen(m_CurFileXferName, sizeof(m_CurFileXferName) - 1));
    bool bWritten = false;
    {
        LockedHandle bitmap(hBitmap);
        if (bitmap.data() == nullptr)
        {
            _DSM_Free(hBitmap);
            setConditionCode(TWCC_LOWMEMORY);
            return TWRC_FAILURE;
        }
        bWritten = writeBmpFileInPlace(path, bitmap.data());
    }
    _DSM_Free(hBitmap);
    if (!bWritten)
    {
        logger()->Error("Leave CTWAINDS_Base::saveImageFileAsBMP cannot write {}", path);
        setConditionCode(TWCC_FILEWRITEERROR);
        return TWRC_FAILURE;
    }
    logger()->Info("Leave CTWAINDS_Base::saveImageFileAsBMP");
    return TWRC_XFERDONE;
}

TW_INT16 CTWAINDS_Base::saveImageFileAsTIFF(TW_HANDLE hImage, const char* fileName, bool bSetConditionCode)
{
    logger()->Info("Enter CTWAINDS_Base::saveImageFileAsTIFF");
    TW_INT16 twrc = TWRC_FAILURE;
    ImageGeometry g;
    LockedHandle image(hImage);
    if (image.data() == nullptr || fileName == nullptr || !describe(m_ImageInfo, g))
    {
        if (bSetConditionCode)
            setConditionCode(TWCC_BADVALUE);
    }
    else
    {
        float xDpi = 0.0f;
        float yDpi = 0.0f;
        getImageResolutionDpi(xDpi, yDpi);
        // Written whole under the name, or not at all: an older file of that name stays as it was.
        AtomicFile file(fileName);
        CTiffWriter writer(file.WritePath(), static_cast<long>(g.width), static_cast<long>(g.height),
                           static_cast<int>(g.bitsPerPixel), static_cast<unsigned long>(g.srcRowBytes));
        writer.setXResolution(TiffRational::FromDotsPerInch(xDpi));
        writer.setYResolution(TiffRational::FromDotsPerInch(yDpi));
        // The whole image in one write; close() tells whether it all reached the file.
        bool bWritten = !file.WritePath().empty() && writer.writeImageHeader();
        bWritten = bWritten && writer.WriteTIFFData(reinterpret_cast<char*>(image.data()),
                                                    static_cast<unsigned long>(g.rawSize()));
        bWritten = writer.close() && bWritten && file.Commit();
        if (bWritten)
        {
            twrc = TWRC_XFERDONE;
        }
        else
        {
            logger()->Error("CTWAINDS_Base::saveImageFileAsTIFF cannot write {}", fileName);
            if (bSetConditionCode)
                setConditionCode(TWCC_FILEWRITEERROR);
        }
    }
    logger()->Info("Leave CTWAINDS_Base::saveImageFileAsTIFF returns {}", twrc);
    return twrc;
}

CTWAINContainerInt* CTWAINDS_Base::fileFormatForSetup(const TW_SETUPFILEXFER* pData, DS_State lastState)
{
    if (m_CurrentState < dsState_Open || m_CurrentState > lastState)
    {
        setConditionCode(TWCC_SEQERROR);
        return nullptr;
    }
    if (pData == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return nullptr;
    }
    auto* pFormat = dynamic_cast<CTWAINContainerInt*>(findCapability(ICAP_IMAGEFILEFORMAT));
    if (pFormat == nullptr)
        setConditionCode(TWCC_BADPROTOCOL);
    return pFormat;
}

TW_INT16 CTWAINDS_Base::getFileXfer(TW_SETUPFILEXFER* pData)
{
    logger()->Info("Enter CTWAINDS_Base::getFileXfer");
    CTWAINContainerInt* pFormat = fileFormatForSetup(pData, dsState_XferReady);
    if (pFormat == nullptr)
        return TWRC_FAILURE;
    int format = 0;
    if (!pFormat->GetCurrent(format))
    {
        setConditionCode(TWCC_BADPROTOCOL);
        return TWRC_FAILURE;
    }
    copyFileName(pData->FileName, m_CurFileXferName);
    pData->Format = static_cast<TW_UINT16>(format);
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Base::getDefaultFileXfer(TW_SETUPFILEXFER* pData)
{
    logger()->Info("Enter CTWAINDS_Base::getDefaultFileXfer");
    CTWAINContainerInt* pFormat = fileFormatForSetup(pData, dsState_XferReady);
    if (pFormat == nullptr)
        return TWRC_FAILURE;
    int format = 0;
    if (!pFormat->GetDefault(format))
    {
        setConditionCode(TWCC_BADPROTOCOL);
        return TWRC_FAILURE;
    }
    copyFileName(pData->FileName, m_DefFileXferName);
    pData->Format = static_cast<TW_UINT16>(format);
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Base::setFileXfer(TW_SETUPFILEXFER* pData)
{
    logger()->Info("Enter CTWAINDS_Base::setFileXfer");
    CTWAINContainerInt* pFormat = fileFormatForSetup(pData, dsState_XferReady);
    if (pFormat == nullptr)
        return TWRC_FAILURE;
    const TW_UINT16 format = pData->Format;
    logger()->Info("CTWAINDS_Base::setFileXfer set ICAP_IMAGEFILEFORMAT to {} ({})", format,
                   convertFileFmt_toExtension(format));
    // The format goes through the same check as a MSG_SET of ICAP_IMAGEFILEFORMAT, so that this
    // way in cannot pair a format with a bit depth the source refuses to write in it.
    TW_ONEVALUE request{};
    request.ItemType = TWTY_UINT16;
    request.Item = format;
    if (validateCapabilitySet(ICAP_IMAGEFILEFORMAT, TWON_ONEVALUE, reinterpret_cast<TW_UINT8*>(&request)) !=
        TWRC_SUCCESS)
    {
        logger()->Error("CTWAINDS_Base::setFileXfer format {} refused", format);
        return TWRC_FAILURE;
    }
    // A format the source does not write changes nothing, neither the format nor the name: the
    // application is told to check, and reads back with MSG_GET what a transfer will use.
    if (!pFormat->SetCurrent(format))
    {
        logger()->Error("CTWAINDS_Base::setFileXfer format {} not offered", format);
        setConditionCode(TWCC_BADVALUE);
        return TWRC_CHECKSTATUS;
    }
    copyFileName(m_CurFileXferName, pData->FileName);
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Base::resetFileXfer(TW_SETUPFILEXFER* pData)
{
    logger()->Info("Enter CTWAINDS_Base::resetFileXfer");
    CTWAINContainerInt* pFormat = fileFormatForSetup(pData, dsState_Open);
    if (pFormat == nullptr)
        return TWRC_FAILURE;
    pFormat->Reset();
    int format = 0;
    if (!pFormat->GetCurrent(format))
    {
        setConditionCode(TWCC_BADPROTOCOL);
        return TWRC_FAILURE;
    }
    copyFileName(m_CurFileXferName, m_DefFileXferName);
    copyFileName(pData->FileName, m_CurFileXferName);
    pData->Format = static_cast<TW_UINT16>(format);
    return TWRC_SUCCESS;
}

void CTWAINDS_Base::SaveImageToFile(TW_HANDLE hImage, const QString& extension)
{
    const QString folder = debugCopyFolder();
    if (folder.isEmpty() || hImage == nullptr)
        return;
    const QString path = folder + QString("Image%1.%2").arg(m_nImageCounter).arg(extension);
    if (extension == "bmp")
    {
        LockedHandle bitmap(hImage);
        if (bitmap.data() != nullptr && !writeBmpFileInPlace(platform::ToLocalPath(path), bitmap.data()))
            logger()->Warn("CTWAINDS_Base::SaveImageToFile cannot write {}", platform::ToLocalPath(path));
    }
    else if (extension == "tiff")
    {
        saveImageFileAsTIFF(hImage, platform::ToLocalPath(path).c_str(), false);
    }
}

void CTWAINDS_Base::SaveRawImageToFile(const char* data, int size, int width, int height, int bitsPerPixel)
{
    const QString folder = debugCopyFolder();
    if (folder.isEmpty() || data == nullptr || size < 0)
        return;
    const QString path = folder + QString("Image%1_Width%2_Height%3_BitPerPixel%4.raw")
                                      .arg(m_nImageCounter)
                                      .arg(width)
                                      .arg(height)
                                      .arg(bitsPerPixel);
    AtomicFile file(platform::ToLocalPath(path));
    if (file.WritePath().empty())
        return;
    std::ofstream stream(file.WritePath(), std::ios::out | std::ios::binary | std::ios::trunc);
    stream.write(data, size);
    stream.close();
    if (stream.good())
        file.Commit();
}
