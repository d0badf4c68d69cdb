// One run of twain-acquire.
#include "tools/twain-acquire/ImagingProgram.h"

#include "tools/twain-acquire/InstallationCheck.h"
#include "tools/twain-acquire/InterruptWatch.h"
#include "tools/twain-acquire/SourceBoxes.h"
#include "twain/ValueToText.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <system_error>
#include <thread>
#include <vector>

namespace tools
{
namespace
{
bool isNotification(TW_UINT16 MSG)
{
    return MSG == MSG_XFERREADY || MSG == MSG_CLOSEDSREQ || MSG == MSG_CLOSEDSOK;
}

// A TW_STR32 field up to its terminator, never past the field even when a source left none.
std::string text(const char (&field)[34])
{
    return std::string(field, strnlen(field, sizeof field));
}

TW_IDENTITY applicationIdentity()
{
    TW_IDENTITY app{};
    app.Version.MajorNum = 1;
    app.Version.MinorNum = 0;
    app.Version.Language = TWLG_ENGLISH;
    app.Version.Country = TWCY_USA;
    std::strcpy(app.Version.Info, "twain-acquire 1.0");
    app.ProtocolMajor = TWON_PROTOCOLMAJOR;
    app.ProtocolMinor = TWON_PROTOCOLMINOR;
    app.SupportedGroups = DF_APP2 | DG_CONTROL | DG_IMAGE;
    std::strcpy(app.Manufacturer, "Quorvik");
    std::strcpy(app.ProductFamily, "tools");
    std::strcpy(app.ProductName, "twain-acquire");
    return app;
}
} // namespace

ImagingProgram::ImagingProgram(const AcquireOptions& options, std::ostream& out, std::ostream& err)
    : m_Options(options), m_Out(out), m_Err(err)
{
}

int ImagingProgram::Run()
{
    if (!useAppFolder())
        return kExitFailure;
    // Everything about the files is checked before the source is even loaded: once it is enabled, an
    // exposure may be given that no file could then take.
    const bool bAcquires = !m_Options.bIdentity && !m_Options.bSetup;
    if (bAcquires)
    {
        m_pOutput = std::make_unique<OutputFiles>(m_Options.Output,
                                                  m_Options.Format == ImageFileFormat::Tiff ? "tif" : "bmp",
                                                  m_Options.ImageCount);
        std::string error;
        if (!m_pOutput->Prepare(error))
        {
            m_Err << "twain-acquire: " << error << "\n";
            return kExitFailure;
        }
    }
    // Made before the source is loaded: its threads and Qt's inherit the blocked signals.
    InterruptWatch interrupts;
    SourceBoxes boxes(m_Options.bShowDialog && ScanPress::Requested(), &interrupts, m_Out);
    m_pInterrupts = &interrupts;
    m_pBoxes = &boxes;
    const std::string path = m_Options.SourcePath.empty() ? DefaultSourcePath() : m_Options.SourcePath;
    int status = kExitFailure;
    if (openSource(path))
        status = m_Options.bIdentity ? printIdentity() : m_Options.bSetup ? setup() : acquire();
    if (!windDown())
        status = kExitFailure;
    m_pBoxes = nullptr;
    m_pInterrupts = nullptr;
    return status;
}

void ImagingProgram::SetPumpObserver(std::function<void()> observer)
{
    m_PumpObserver = std::move(observer);
}

std::string ImagingProgram::DefaultSourcePath()
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    // The build tree's bin/ has the source beside it; an installed <prefix>/bin/ has it under lib/.
    const fs::path beside = (program.parent_path() / ".." / "quorviktwain.ds").lexically_normal();
    std::vector<fs::path> candidates = {beside};
#ifdef QV_INSTALL_TWAIN_DIR
    candidates.push_back(
        (program.parent_path() / ".." / QV_INSTALL_TWAIN_DIR / "quorviktwain.ds").lexically_normal());
#endif
#ifdef QV_BUILT_SOURCE
    candidates.emplace_back(QV_BUILT_SOURCE);
#endif
    for (const fs::path& candidate : candidates)
        if (fs::exists(candidate, error))
            return candidate.string();
    return beside.string();
}

bool ImagingProgram::useAppFolder()
{
    if (m_Options.AppFolder.empty())
        return true;
    // Made absolute, so the source does not depend on the working folder; it must exist, so a
    // mistyped folder is not taken for an empty installation.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(m_Options.AppFolder, error);
    if (error || !std::filesystem::is_directory(folder, error))
    {
        m_Err << "twain-acquire: the application-data folder " << m_Options.AppFolder << " does not exist\n";
        return false;
    }
    setenv("QUORVIK_COMMON_APPDATA", folder.c_str(), 1);
    return true;
}

bool ImagingProgram::openSource(const std::string& path)
{
    if (!m_Manager.LoadSource(path))
    {
        m_Err << "twain-acquire: " << m_Manager.LastError() << "\n";
        return false;
    }
    TW_IDENTITY app = applicationIdentity();
    m_AppId = m_Manager.RegisterApplication(app);
    const TW_UINT16 rc = m_Manager.OpenSource(m_AppId, &m_Source);
    if (rc != TWRC_SUCCESS)
    {
        m_Err << "twain-acquire: cannot open the data source " << path << ": " << m_Manager.LastError()
              << "\n";
        printFindings(false);
        return false;
    }
    m_State = kOpen;
    return true;
}

bool ImagingProgram::windDown()
{
    bool bClean = true;
    if (m_State == kXferring)
    {
        TW_PENDINGXFERS pending{};
        const TW_UINT16 rc = m_Manager.Call(m_AppId, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
        if (rc != TWRC_SUCCESS)
        {
            report("ending the transfer failed", rc);
            bClean = false;
        }
        m_State = rc == TWRC_SUCCESS && pending.Count == 0 ? kEnabled : kXferReady;
    }
    if (m_State == kXferReady)
    {
        // Images the source still holds (or would still take) are dropped.
        TW_PENDINGXFERS pending{};
        const TW_UINT16 rc = m_Manager.Call(m_AppId, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
        if (rc != TWRC_SUCCESS)
        {
            report("dropping the pending transfers failed", rc);
            bClean = false;
        }
        m_State = kEnabled;
    }
    if (m_State == kEnabled)
    {
        TW_USERINTERFACE ui{};
        const TW_UINT16 rc = m_Manager.Call(m_AppId, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        if (rc != TWRC_SUCCESS)
        {
            report("the source could not be disabled", rc);
            bClean = false;
        }
        m_State = kOpen;
    }
    if (m_State == kOpen)
    {
        const TW_UINT16 rc = m_Manager.CloseSource(m_AppId);
        if (rc != TWRC_SUCCESS)
        {
            report("the source could not be closed", rc);
            bClean = false;
        }
        m_State = kLoaded;
    }
    m_Manager.UnloadSource();
    return bClean;
}

int ImagingProgram::printIdentity()
{
    const TW_IDENTITY& source = m_Source;
    m_Out << "Id:              " << source.Id << "\n"
          << "Version:         " << source.Version.MajorNum << "." << source.Version.MinorNum << "\n"
          << "Version info:    " << text(source.Version.Info) << "\n"
          << "Protocol:        " << source.ProtocolMajor << "." << source.ProtocolMinor << "\n"
          << "SupportedGroups: 0x" << std::hex << std::setw(8) << std::setfill('0') << source.SupportedGroups
          << std::dec << std::setfill(' ') << "\n"
          << "Manufacturer:    " << text(source.Manufacturer) << "\n"
          << "ProductFamily:   " << text(source.ProductFamily) << "\n"
          << "ProductName:     " << text(source.ProductName) << "\n";
    return kExitSuccess;
}

TW_UINT16 ImagingProgram::setOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 value)
{
    auto& memory = m_Manager.Memory();
    TW_CAPABILITY request{};
    request.Cap = cap;
    request.ConType = TWON_ONEVALUE;
    request.hContainer = memory.Allocate(sizeof(TW_ONEVALUE));
    if (request.hContainer == nullptr)
        return TWRC_FAILURE;
    TW_ONEVALUE one{};
    one.ItemType = itemType;
    one.Item = value;
    std::memcpy(memory.Lock(request.hContainer), &one, sizeof one);
    memory.Unlock(request.hContainer);
    const TW_UINT16 rc = m_Manager.Call(m_AppId, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &request);
    memory.Free(request.hContainer);
    return rc;
}

bool ImagingProgram::report(const std::string& what, TW_UINT16 rc, TW_UINT16* pCondition)
{
    m_Err << "twain-acquire: " << what << " (" << codes(rc, pCondition) << ")\n";
    return false;
}

std::string ImagingProgram::codes(TW_UINT16 rc, TW_UINT16* pCondition)
{
    if (pCondition != nullptr)
        *pCondition = TWCC_SUCCESS;
    std::string text = convertReturnCode_toString(rc);
    if (rc == TWRC_FAILURE || rc == TWRC_CHECKSTATUS)
    {
        // The source keeps the condition code of its last failure until it is asked for it.
        TW_STATUS status{};
        if (m_Manager.Call(m_AppId, DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS)
        {
            text += ", condition code " + std::to_string(status.ConditionCode) + " " +
                    convertConditionCode_toString(status.ConditionCode);
            if (pCondition != nullptr)
                *pCondition = status.ConditionCode;
        }
        else
            text += ", no condition code";
    }
    return text;
}

bool ImagingProgram::negotiate()
{
    struct Step
    {
        const char* name;
        TW_UINT16 cap;
        TW_UINT16 itemType;
        TW_UINT32 value;
    };
    const TW_UINT32 mechanism = m_Options.Mechanism == XferMechanism::Native   ? TWSX_NATIVE
                                : m_Options.Mechanism == XferMechanism::Memory ? TWSX_MEMORY
                                                                               : TWSX_FILE;
    const Step format{"ICAP_IMAGEFILEFORMAT", ICAP_IMAGEFILEFORMAT, TWTY_UINT16,
                      m_Options.Format == ImageFileFormat::Tiff ? TW_UINT32(TWFF_TIFF) : TW_UINT32(TWFF_BMP)};
    const Step depth{"ICAP_BITDEPTH", ICAP_BITDEPTH, TWTY_UINT16, TW_UINT32(m_Options.BitDepth)};
    // The source refuses 16 bits together with BMP from either side, so the pair never passes
    // through that: 8 bits go before the format, 16 bits (always TIFF) after it.
    const bool bDepthFirst = m_Options.BitDepth == 8;
    const Step steps[] = {
        {"ICAP_XFERMECH", ICAP_XFERMECH, TWTY_UINT16, mechanism},
        bDepthFirst ? depth : format,
        bDepthFirst ? format : depth,
        {"CAP_XFERCOUNT", CAP_XFERCOUNT, TWTY_INT16, TW_UINT32(m_Options.ImageCount)},
    };
    for (const Step& step : steps)
    {
        const TW_UINT16 rc = setOneValue(step.cap, step.itemType, step.value);
        if (rc != TWRC_SUCCESS)
            return report("the source refused " + std::string(step.name) + " = " + std::to_string(step.value),
                          rc);
    }
    return true;
}

bool ImagingProgram::getFix32(TW_UINT16 cap, float& value)
{
    auto& memory = m_Manager.Memory();
    TW_CAPABILITY request{};
    request.Cap = cap;
    const TW_UINT16 rc = m_Manager.Call(m_AppId, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &request);
    if (rc != TWRC_SUCCESS)
    {
        // Asked for, so that a later failure is not reported with this one's condition code.
        codes(rc);
        return false;
    }
    bool bRead = false;
    if (request.hContainer != nullptr && request.ConType == TWON_ONEVALUE &&
        memory.BlockSize(request.hContainer).value_or(0) >= sizeof(TW_ONEVALUE))
    {
        const auto* p = static_cast<const unsigned char*>(memory.Lock(request.hContainer));
        if (p != nullptr)
        {
            // ItemType, then the TW_FIX32 in the item's place: Whole, then Frac, little-endian.
            const unsigned itemType = p[0] | p[1] << 8;
            const auto whole = static_cast<std::int16_t>(p[2] | p[3] << 8);
            const unsigned frac = p[4] | p[5] << 8;
            bRead = itemType == TWTY_FIX32;
            value = static_cast<float>(whole) + static_cast<float>(frac) / 65536.0f;
            memory.Unlock(request.hContainer);
        }
    }
    if (request.hContainer != nullptr)
        memory.Free(request.hContainer);
    return bRead;
}

bool ImagingProgram::checkRoom()
{
    // The largest image the source can give is its physical size at its native resolution (both in
    // the current units); binning and the other settings only make images smaller. A source that does
    // not say is taken to give 4096 x 4096 pixels, more than any intra-oral sensor.
    std::uint32_t width = 4096;
    std::uint32_t height = 4096;
    float widthInUnits = 0.0f;
    float heightInUnits = 0.0f;
    float xDots = 0.0f;
    float yDots = 0.0f;
    if (getFix32(ICAP_PHYSICALWIDTH, widthInUnits) && getFix32(ICAP_PHYSICALHEIGHT, heightInUnits) &&
        getFix32(ICAP_XNATIVERESOLUTION, xDots) && getFix32(ICAP_YNATIVERESOLUTION, yDots))
    {
        // To the nearest pixel: each value comes as a TW_FIX32, whose rounding moves the product by a
        // few hundredths of a pixel either way.
        const double x = std::round(double{widthInUnits} * xDots);
        const double y = std::round(double{heightInUnits} * yDots);
        if (x >= 1.0 && y >= 1.0 && x <= 65535.0 && y <= 65535.0)
        {
            width = static_cast<std::uint32_t>(x);
            height = static_cast<std::uint32_t>(y);
        }
    }
    const std::uint64_t bytes = m_Options.Format == ImageFileFormat::Tiff
                                    ? GrayImage::TiffBytes(width, height, m_Options.BitDepth)
                                    : GrayImage::BmpBytes(width, height);
    std::string error;
    if (m_pOutput->HasRoom(bytes,
                           "images of up to " + std::to_string(width) + " x " + std::to_string(height) +
                               " pixels at " + std::to_string(m_Options.BitDepth) + " bits",
                           error))
        return true;
    m_Err << "twain-acquire: " << error << "\n";
    return false;
}

bool ImagingProgram::transferEnded(TW_UINT16 rc, const std::string& what)
{
    if (rc == TWRC_XFERDONE || rc == TWRC_CANCEL)
        m_State = kXferring; // either way the application must end the transfer
    if (rc == TWRC_XFERDONE)
        return true;
    if (rc == TWRC_CANCEL)
    {
        m_Err << "twain-acquire: the " << what << " was cancelled\n";
        return false;
    }
    return report("the " + what + " failed", rc);
}

bool ImagingProgram::transferNative(GrayImage& image)
{
    TW_MEMREF hBitmap = nullptr;
    const TW_UINT16 rc = m_Manager.Call(m_AppId, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hBitmap);
    if (!transferEnded(rc, "native transfer"))
        return false;
    if (hBitmap == nullptr)
    {
        m_Err << "twain-acquire: the native transfer handed over no bitmap\n";
        return false;
    }
    // The bitmap now belongs to this program, which frees it whatever it holds.
    auto& memory = m_Manager.Memory();
    const std::size_t size = memory.BlockSize(hBitmap).value_or(0);
    const auto* pBitmap = static_cast<const unsigned char*>(memory.Lock(hBitmap));
    std::string error = "the native transfer handed over a handle that is no memory block";
    const bool bRead = pBitmap != nullptr && GrayImage::FromBitmap(pBitmap, size, image, error);
    if (pBitmap != nullptr)
        memory.Unlock(hBitmap);
    memory.Free(hBitmap);
    if (!bRead)
        m_Err << "twain-acquire: " << error << "\n";
    return bRead;
}

bool ImagingProgram::transferMemory(const TW_IMAGEINFO& info, GrayImage& image)
{
    TW_SETUPMEMXFER setup{};
    TW_UINT16 rc = m_Manager.Call(m_AppId, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup);
    if (rc != TWRC_SUCCESS)
        return report("the source gave no buffer sizes for the memory transfer", rc);
    TW_UINT32 bufferSize = setup.Preferred;
    if (bufferSize == 0 || bufferSize == TWON_DONTCARE32)
        bufferSize = setup.MinBufSize;
    if (bufferSize == 0 || bufferSize > (64u << 20))
    {
        m_Err << "twain-acquire: the source asks for memory-transfer buffers of " << bufferSize << " bytes\n";
        return false;
    }

    image.Width = static_cast<std::uint32_t>(info.ImageWidth);
    image.Height = static_cast<std::uint32_t>(info.ImageLength);
    image.BitsPerPixel = info.BitsPerPixel;
    const std::size_t rowBytes = image.RowBytes();
    image.Pixels.assign(rowBytes * image.Height, 0);
    std::vector<unsigned char> buffer(bufferSize);
    std::uint64_t rowsReceived = 0;
    do
    {
        TW_IMAGEMEMXFER strip{};
        strip.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        strip.Memory.Length = bufferSize;
        strip.Memory.TheMem = buffer.data();
        rc = m_Manager.Call(m_AppId, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
        if (rc == TWRC_SUCCESS)
            m_State = kXferring;
        else if (!transferEnded(rc, "memory transfer"))
            return false;
        // Copies of the packed record's fields, checked before any row is copied.
        const std::uint64_t rows = strip.Rows;
        const std::uint64_t bytesPerRow = strip.BytesPerRow;
        const std::uint64_t y = strip.YOffset;
        if (strip.Compression != TWCP_NONE || strip.XOffset != 0 || strip.Columns != image.Width ||
            bytesPerRow < rowBytes || y + rows > image.Height || rows * bytesPerRow > bufferSize ||
            (rows == 0 && rc == TWRC_SUCCESS))
        {
            m_Err << "twain-acquire: the source sent a strip that does not fit the image (" << rows
                  << " rows from row " << y << ", " << strip.Columns << " columns, " << bytesPerRow
                  << " bytes per row)\n";
            return false;
        }
        for (std::uint64_t row = 0; row < rows; ++row)
            std::memcpy(image.Pixels.data() + (y + row) * rowBytes, buffer.data() + row * bytesPerRow,
                        rowBytes);
        rowsReceived += rows;
    } while (rc == TWRC_SUCCESS);
    if (rowsReceived != image.Height)
    {
        m_Err << "twain-acquire: the memory transfer ended after " << rowsReceived << " of " << image.Height
              << " rows\n";
        return false;
    }
    return true;
}

KeptImage::SourceWrite ImagingProgram::transferFile(const std::string& file, const std::string& path,
                                                    std::string& reason)
{
    TW_SETUPFILEXFER setup{};
    if (file.size() >= sizeof setup.FileName)
    {
        reason = "the file name " + file + " is too long for a file transfer";
        return KeptImage::SourceWrite::NotWritten;
    }
    std::strcpy(setup.FileName, file.c_str());
    setup.Format = m_Options.Format == ImageFileFormat::Tiff ? TWFF_TIFF : TWFF_BMP;
    TW_UINT16 rc = m_Manager.Call(m_AppId, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup);
    if (rc != TWRC_SUCCESS)
    {
        reason = "the source refused the file " + file + " (" + codes(rc) + ")";
        return KeptImage::SourceWrite::NotWritten;
    }
    rc = m_Manager.Call(m_AppId, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
    if (rc == TWRC_FAILURE)
    {
        // A file it could not write leaves the source holding the image, ready for another file.
        TW_UINT16 condition = TWCC_SUCCESS;
        const std::string failure = codes(rc, &condition);
        if (condition == TWCC_FILEWRITEERROR)
        {
            reason = "the source could not write the file (" + failure + ")";
            return KeptImage::SourceWrite::NotWritten;
        }
        m_Err << "twain-acquire: the file transfer to " << path << " failed (" << failure << ")\n";
        return KeptImage::SourceWrite::Failed;
    }
    return transferEnded(rc, "file transfer to " + path) ? KeptImage::SourceWrite::Written
                                                         : KeptImage::SourceWrite::Failed;
}

int ImagingProgram::transferImage(int index)
{
    // Without the dialog, the image information call is where the source waits for the exposure. A
    // signal that came before it is acted on here; one that comes during it, once the source returns.
    if (!m_Options.bShowDialog)
    {
        if (interrupted())
            return kExitFailure;
        m_Out << "the sensor is armed: waiting for an exposure" << std::endl;
    }
    TW_IMAGEINFO info{};
    const TW_UINT16 rc = m_Manager.Call(m_AppId, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
    if (rc != TWRC_SUCCESS)
    {
        report("the source gave no information on image " + std::to_string(index), rc);
        return kExitFailure;
    }
    if (info.ImageWidth <= 0 || info.ImageLength <= 0 || info.BitsPerPixel != m_Options.BitDepth)
    {
        m_Err << "twain-acquire: the source describes image " << index << " as " << info.ImageWidth << " x "
              << info.ImageLength << " pixels of " << info.BitsPerPixel << " bits, not an image of "
              << m_Options.BitDepth << " bits\n";
        return kExitFailure;
    }

    // From here on the patient has been exposed: an image that its output cannot take is kept elsewhere.
    std::string path;
    OutputFiles::Failure failure;
    if (m_Options.Mechanism == XferMechanism::File)
    {
        // The source writes a new file beside the image's name, which it is given once it is whole.
        // When it cannot, it still holds the image, and writes it into a fallback place's file.
        const KeptImage::SourceWriter writer = [this](const std::string& file, std::string& reason)
        { return transferFile(file, file, reason); };
        std::string temporary;
        if (!m_pOutput->StartTemporary(temporary, failure))
            return keepElsewhere(index, failure, std::string(), &writer);
        const KeptImage::SourceWrite written = transferFile(temporary, m_pOutput->NextPath(), failure.Reason);
        if (written != KeptImage::SourceWrite::Written)
        {
            OutputFiles::Discard(temporary);
            if (written == KeptImage::SourceWrite::Failed)
                return kExitFailure;
            return keepElsewhere(index, failure, std::string(), &writer);
        }
        if (!m_pOutput->FinishTemporary(temporary, path, failure))
            return keepElsewhere(index, failure, std::string());
    }
    else
    {
        GrayImage image;
        if (!(m_Options.Mechanism == XferMechanism::Native ? transferNative(image)
                                                           : transferMemory(info, image)))
            return kExitFailure;
        // The image information's, also for a bitmap: its whole pixels per metre would not give a TIFF
        // the exact fraction.
        image.DotsPerInch = info.XResolution.Whole + info.XResolution.Frac / 65536.0f;
        const std::string bytes = m_Options.Format == ImageFileFormat::Tiff ? image.Tiff() : image.Bmp();
        if (bytes.empty())
        {
            m_Err << "twain-acquire: a " << image.BitsPerPixel << "-bit image makes no BMP file\n";
            return kExitFailure;
        }
        if (!m_pOutput->Write(bytes, path, failure))
            return keepElsewhere(index, failure, bytes);
    }

    const char* mechanism = m_Options.Mechanism == XferMechanism::Native   ? "native"
                            : m_Options.Mechanism == XferMechanism::Memory ? "memory"
                                                                           : "file";
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_Enabled)
            .count();
    m_Out << "image " << index << ": " << info.ImageWidth << " x " << info.ImageLength << ", "
          << info.BitsPerPixel << " bits, " << mechanism << ", " << ms << " ms after enabling, " << path
          << std::endl;
    return kExitSuccess;
}

int ImagingProgram::keepElsewhere(int index, const OutputFiles::Failure& failure, std::string bytes,
                                  const KeptImage::SourceWriter* pWriter)
{
    // Not the words of the check before the exposure: this image exists and must be found.
    const std::string image = "image " + std::to_string(index);
    m_Err << "twain-acquire: " << image << " was exposed, but could not be written to " << failure.Path
          << ": " << failure.Reason << "\n";
    KeptImage kept(*m_pOutput, failure, m_Options.Format == ImageFileFormat::Tiff ? "tif" : "bmp");
    if (kept.Keep(std::move(bytes), pWriter))
    {
        m_Err << "twain-acquire: " << image << " is kept as " << kept.Path();
        if (kept.InTemporaryFolder())
            m_Err << " (a temporary folder: move it before the computer restarts)";
        m_Err << "\n";
        return kExitImageKept;
    }
    if (!kept.Path().empty())
    {
        m_Err << "twain-acquire: " << image << " is left only in " << kept.Path()
              << ", as no other place could take it (" << kept.Reasons() << ")\n";
        return kExitImageKept;
    }
    m_Err << "twain-acquire: " << image << " is lost: no place could take it (" << kept.Reasons() << ")\n";
    return kExitImageLost;
}

bool ImagingProgram::interrupted()
{
    if (m_pInterrupts == nullptr || !m_pInterrupts->Interrupted())
        return false;
    m_Err << "twain-acquire: interrupted while waiting for the source\n";
    return true;
}

void ImagingProgram::printFindings(bool bDisplayNeeded)
{
    for (const std::string& finding : InstallationCheck::Findings(bDisplayNeeded))
        m_Err << "twain-acquire: " << finding << "\n";
}

bool ImagingProgram::pumpOnce()
{
    TW_EVENT event{};
    const TW_UINT16 rc = m_Manager.Call(m_AppId, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    // A source may also give a notification in the event itself, as on the message loops of old.
    if (rc == TWRC_DSEVENT && isNotification(event.TWMessage))
        m_Notifications.push_back(event.TWMessage);
    while (auto note = m_Manager.TakeNotification(m_AppId))
        m_Notifications.push_back(note->Message);
    if (m_Options.bShowDialog && ScanPress::Requested())
        m_ScanPress.PressIfShown();
    if (m_PumpObserver)
        m_PumpObserver();
    if (rc != TWRC_FAILURE)
        return true;
    // An enabled source takes every event: it is no longer enabled, or it is broken.
    TW_UINT16 condition = TWCC_SUCCESS;
    report("the source refused an event", rc, &condition);
    // By its own word it is no longer enabled: it is only closed.
    if (condition == TWCC_SEQERROR)
        m_State = kOpen;
    return false;
}

TW_UINT16 ImagingProgram::waitForNotification()
{
    // Without the dialog the source says so while it is being enabled; with it, after the scan.
    const bool bPersonWaits = m_Options.bShowDialog || m_Options.bSetup;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (true)
    {
        while (auto note = m_Manager.TakeNotification(m_AppId))
            m_Notifications.push_back(note->Message);
        if (!m_Notifications.empty())
        {
            const TW_UINT16 note = m_Notifications.front();
            m_Notifications.pop_front();
            return note;
        }
        if (interrupted())
            return MSG_NULL;
        // A scripted run has nobody to act on the failure that the source reported in a box.
        if (m_pBoxes != nullptr && !m_pBoxes->ErrorText().empty())
        {
            m_Err << "twain-acquire: the source reported: " << m_pBoxes->ErrorText() << "\n";
            return MSG_NULL;
        }
        if (!bPersonWaits && std::chrono::steady_clock::now() >= deadline)
        {
            m_Err << "twain-acquire: no transfer-ready from the source within a minute\n";
            return MSG_NULL;
        }
        if (!pumpOnce())
            return MSG_NULL;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int ImagingProgram::setup()
{
    TW_USERINTERFACE ui{};
    ui.ShowUI = 1;
    ui.ModalUI = 0;
    const TW_UINT16 rc = m_Manager.Call(m_AppId, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, &ui);
    if (rc != TWRC_SUCCESS && rc != TWRC_CHECKSTATUS)
    {
        report("the source could not be enabled for setup", rc);
        printFindings(true);
        return kExitFailure;
    }
    m_State = kEnabled;
    const TW_UINT16 note = waitForNotification();
    if (note == MSG_NULL)
        return kExitFailure;
    if (note == MSG_XFERREADY)
    {
        // Enabled for setup, a source has no images to give; what it holds is dropped at the end.
        m_State = kXferReady;
        m_Err << "twain-acquire: the source offered an image in setup mode (MSG_XFERREADY)\n";
        return kExitFailure;
    }
    // Either way the setup is over: MSG_CLOSEDSOK when the settings were accepted.
    m_Out << "setup ended with " << convertMessage_toString(note) << std::endl;
    return kExitSuccess;
}

int ImagingProgram::acquire()
{
    if (!negotiate() || !checkRoom())
        return kExitFailure;

    TW_USERINTERFACE ui{};
    ui.ShowUI = m_Options.bShowDialog ? 1 : 0;
    ui.ModalUI = 0;
    m_Enabled = std::chrono::steady_clock::now();
    TW_UINT16 rc = m_Manager.Call(m_AppId, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    // Check-status: enabled, but not quite as asked (a source that must show its dialog).
    if (rc != TWRC_SUCCESS && rc != TWRC_CHECKSTATUS)
    {
        report("the source could not be enabled", rc);
        printFindings(m_Options.bShowDialog);
        return kExitFailure;
    }
    m_State = kEnabled;

    // The source's pending count after each transfer says whether another image follows. With the
    // dialog, each scan there brings a transfer-ready of its own, until the count is reached or the
    // dialog is closed.
    int done = 0;
    while (done < m_Options.ImageCount)
    {
        const TW_UINT16 note = waitForNotification();
        if (note == MSG_NULL)
            return kExitFailure;
        if (note != MSG_XFERREADY)
        {
            m_Err << "twain-acquire: the source asked to be closed ";
            if (done == 0)
                m_Err << "before it had an image";
            else
                m_Err << "after " << done << " of " << m_Options.ImageCount << " images";
            m_Err << " (" << convertMessage_toString(note) << ")\n";
            return kExitFailure;
        }
        m_State = kXferReady;
        TW_PENDINGXFERS pending{};
        do
        {
            // An image kept elsewhere (or lost) ends the run: the output takes no more images.
            const int status = transferImage(done + 1);
            if (status != kExitSuccess)
                return status;
            ++done;
            pending = TW_PENDINGXFERS{};
            rc = m_Manager.Call(m_AppId, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
            if (rc != TWRC_SUCCESS)
            {
                report("ending the transfer of image " + std::to_string(done) + " failed", rc);
                m_State = kXferReady; // what the source still holds is dropped when winding down
                return kExitFailure;
            }
            m_State = pending.Count != 0 ? kXferReady : kEnabled;
            // The dialog stays alive between the transfers too.
            if (m_Options.bShowDialog && !pumpOnce())
                return kExitFailure;
        } while (pending.Count != 0 && done < m_Options.ImageCount);
        if (!m_Options.bShowDialog && done < m_Options.ImageCount)
        {
            m_Err << "twain-acquire: the source ended the transfers after " << done << " of "
                  << m_Options.ImageCount << " images\n";
            return kExitFailure;
        }
    }
    return kExitSuccess;
}

} // namespace tools
