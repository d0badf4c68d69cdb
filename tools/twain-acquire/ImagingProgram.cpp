// One run of twain-acquire.
#include "tools/twain-acquire/ImagingProgram.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tools
{
namespace
{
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
    const std::string path = m_Options.SourcePath.empty() ? DefaultSourcePath() : m_Options.SourcePath;
    if (!openSource(path))
        return kExitFailure;
    int status = m_Options.bIdentity ? printIdentity() : acquire();
    if (!closeSource())
        status = kExitFailure;
    return status;
}

std::string ImagingProgram::DefaultSourcePath()
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path beside = (program.parent_path() / ".." / "quorviktwain.ds").lexically_normal();
#ifdef QV_BUILT_SOURCE
    if (!fs::exists(beside, error) && fs::exists(QV_BUILT_SOURCE, error))
        return QV_BUILT_SOURCE;
#endif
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
        return false;
    }
    return true;
}

bool ImagingProgram::closeSource()
{
    const TW_UINT16 rc = m_Manager.CloseSource(m_AppId);
    if (rc != TWRC_SUCCESS)
    {
        m_Err << "twain-acquire: the data source did not close (return code " << rc << ")\n";
        return false;
    }
    return true;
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

int ImagingProgram::conditionCode()
{
    TW_STATUS status{};
    if (m_Manager.Call(m_AppId, DG_CONTROL, DAT_STATUS, MSG_GET, &status) != TWRC_SUCCESS)
        return -1;
    return status.ConditionCode;
}

bool ImagingProgram::negotiate()
{
    // 16 bits are refused while the file format is BMP, so TIFF goes first for them.
    const bool bTiff = m_Options.Format == ImageFileFormat::Tiff || m_Options.BitDepth == 16;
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
    const Step steps[] = {
        {"ICAP_XFERMECH", ICAP_XFERMECH, TWTY_UINT16, mechanism},
        {"ICAP_IMAGEFILEFORMAT", ICAP_IMAGEFILEFORMAT, TWTY_UINT16, bTiff ? TW_UINT32(TWFF_TIFF) : TWFF_BMP},
        {"ICAP_BITDEPTH", ICAP_BITDEPTH, TWTY_UINT16, TW_UINT32(m_Options.BitDepth)},
        {"CAP_XFERCOUNT", CAP_XFERCOUNT, TWTY_INT16, TW_UINT32(m_Options.ImageCount)},
    };
    for (const Step& step : steps)
    {
        if (setOneValue(step.cap, step.itemType, step.value) != TWRC_SUCCESS)
        {
            m_Err << "twain-acquire: the source refused " << step.name << " = " << step.value
                  << " (condition code " << conditionCode() << ")\n";
            return false;
        }
    }
    return true;
}

std::string ImagingProgram::outputPath(int index, const char* extension) const
{
    namespace fs = std::filesystem;
    std::error_code error;
    const std::string& output = m_Options.Output;
    const bool bFolder = output.empty() || output.back() == '/' || fs::is_directory(output, error);
    char name[32];
    if (bFolder)
    {
        std::snprintf(name, sizeof name, "image-%03d.%s", index, extension);
        const fs::path folder = output.empty() ? fs::path(".") : fs::path(output);
        fs::create_directories(folder, error);
        return (folder / name).string();
    }
    // One file name for several images: the second and later get "-<n>" before the extension.
    fs::path file(output);
    if (index > 1)
    {
        std::snprintf(name, sizeof name, "-%d", index);
        file = file.parent_path() / (file.stem().string() + name + file.extension().string());
    }
    return file.string();
}

namespace
{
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

bool writeFile(const std::string& path, const std::string& head, const unsigned char* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}
} // namespace

bool ImagingProgram::transferNative(const std::string& path)
{
    TW_MEMREF hDib = nullptr;
    const TW_UINT16 rc = m_Manager.Call(m_AppId, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hDib);
    if (rc != TWRC_XFERDONE || hDib == nullptr)
    {
        m_Err << "twain-acquire: native transfer failed (return code " << rc << ", condition code "
              << conditionCode() << ")\n";
        return false;
    }
    auto& memory = m_Manager.Memory();
    const std::size_t size = memory.BlockSize(hDib).value_or(0);
    const auto* dib = static_cast<const unsigned char*>(memory.Lock(hDib));
    bool bWritten = false;
    if (dib != nullptr && size >= 40)
    {
        // The file header in front of the bitmap: "BM", file size, the offset of the pixels.
        std::uint32_t headerSize = 0;
        std::uint32_t colours = 0;
        std::memcpy(&headerSize, dib, 4);
        std::memcpy(&colours, dib + 32, 4);
        std::string head = "BM";
        put32(head, static_cast<std::uint32_t>(14 + size));
        put32(head, 0);
        put32(head, 14 + headerSize + 4 * colours);
        bWritten = writeFile(path, head, dib, size);
    }
    memory.Unlock(hDib);
    memory.Free(hDib);
    if (!bWritten)
        m_Err << "twain-acquire: cannot write " << path << "\n";
    return bWritten;
}

bool ImagingProgram::transferMemory(const TW_IMAGEINFO& info, const std::string& path)
{
    TW_SETUPMEMXFER setup{};
    if (m_Manager.Call(m_AppId, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) != TWRC_SUCCESS)
    {
        m_Err << "twain-acquire: DAT_SETUPMEMXFER failed (condition code " << conditionCode() << ")\n";
        return false;
    }
    const std::size_t bytesPerPixel = info.BitsPerPixel > 8 ? 2 : 1;
    const std::size_t rowBytes = bytesPerPixel * static_cast<std::size_t>(info.ImageWidth);
    std::vector<unsigned char> image(rowBytes * static_cast<std::size_t>(info.ImageLength));
    std::vector<unsigned char> buffer(setup.Preferred);
    TW_UINT16 rc = TWRC_SUCCESS;
    while (rc == TWRC_SUCCESS)
    {
        TW_IMAGEMEMXFER strip{};
        strip.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        strip.Memory.Length = static_cast<TW_UINT32>(buffer.size());
        strip.Memory.TheMem = buffer.data();
        rc = m_Manager.Call(m_AppId, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
        if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE)
            break;
        // Each strip row: BytesPerRow in the buffer, of which the image row is the first rowBytes.
        for (TW_UINT32 row = 0; row < strip.Rows; ++row)
        {
            const std::size_t y = strip.YOffset + row;
            if (y >= static_cast<std::size_t>(info.ImageLength) || strip.BytesPerRow < rowBytes)
                break;
            std::memcpy(image.data() + y * rowBytes, buffer.data() + row * strip.BytesPerRow, rowBytes);
        }
    }
    if (rc != TWRC_XFERDONE)
    {
        m_Err << "twain-acquire: memory transfer failed (return code " << rc << ", condition code "
              << conditionCode() << ")\n";
        return false;
    }
    // A binary PGM: 8 bits as they are, 16 bits most significant byte first as the format wants.
    if (bytesPerPixel == 2)
        for (std::size_t i = 0; i + 1 < image.size(); i += 2)
            std::swap(image[i], image[i + 1]);
    const std::string head = "P5\n" + std::to_string(info.ImageWidth) + " " +
                             std::to_string(info.ImageLength) + "\n" +
                             (bytesPerPixel == 2 ? "65535" : "255") + "\n";
    if (!writeFile(path, head, image.data(), image.size()))
    {
        m_Err << "twain-acquire: cannot write " << path << "\n";
        return false;
    }
    return true;
}

bool ImagingProgram::transferFile(const std::string& path)
{
    TW_SETUPFILEXFER setup{};
    if (path.size() >= sizeof setup.FileName)
    {
        m_Err << "twain-acquire: the file name " << path << " is too long for a file transfer\n";
        return false;
    }
    std::strcpy(setup.FileName, path.c_str());
    setup.Format = m_Options.Format == ImageFileFormat::Tiff ? TWFF_TIFF : TWFF_BMP;
    if (m_Manager.Call(m_AppId, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup) != TWRC_SUCCESS)
    {
        m_Err << "twain-acquire: DAT_SETUPFILEXFER refused (condition code " << conditionCode() << ")\n";
        return false;
    }
    const TW_UINT16 rc = m_Manager.Call(m_AppId, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
    if (rc != TWRC_XFERDONE)
    {
        m_Err << "twain-acquire: file transfer failed (return code " << rc << ", condition code "
              << conditionCode() << ")\n";
        return false;
    }
    return true;
}

bool ImagingProgram::waitForXferReady()
{
    // Without the dialog the source says so while it is being enabled; with it, after the scan.
    TW_EVENT event{};
    for (int round = 0; round < 6000; ++round)
    {
        while (auto note = m_Manager.TakeNotification(m_AppId))
        {
            if (note->Message == MSG_XFERREADY)
                return true;
            if (note->Message == MSG_CLOSEDSREQ || note->Message == MSG_CLOSEDSOK)
                return false;
        }
        m_Manager.Call(m_AppId, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_Err << "twain-acquire: no transfer-ready from the source within a minute\n";
    return false;
}

int ImagingProgram::acquire()
{
    if (!negotiate())
        return kExitFailure;

    TW_USERINTERFACE ui{};
    ui.ShowUI = m_Options.bShowDialog ? 1 : 0;
    ui.ModalUI = 0;
    const auto enabled = std::chrono::steady_clock::now();
    TW_UINT16 rc = m_Manager.Call(m_AppId, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    if (rc != TWRC_SUCCESS)
    {
        m_Err << "twain-acquire: the source could not be enabled (condition code " << conditionCode()
              << ")\n";
        return kExitFailure;
    }

    int status = kExitSuccess;
    bool bPending = waitForXferReady();
    if (!bPending)
        status = kExitFailure;
    const char* mechanism = m_Options.Mechanism == XferMechanism::Native   ? "native"
                            : m_Options.Mechanism == XferMechanism::Memory ? "memory"
                                                                           : "file";
    for (int index = 1; bPending && index <= m_Options.ImageCount; ++index)
    {
        TW_IMAGEINFO info{};
        rc = m_Manager.Call(m_AppId, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
        if (rc != TWRC_SUCCESS)
        {
            m_Err << "twain-acquire: no image information (return code " << rc << ", condition code "
                  << conditionCode() << ")\n";
            status = kExitFailure;
            break;
        }
        const char* extension = m_Options.Mechanism == XferMechanism::Native   ? "bmp"
                                : m_Options.Mechanism == XferMechanism::Memory ? "pgm"
                                : m_Options.Format == ImageFileFormat::Tiff    ? "tif"
                                                                               : "bmp";
        const std::string path = outputPath(index, extension);
        const bool bDone = m_Options.Mechanism == XferMechanism::Native   ? transferNative(path)
                           : m_Options.Mechanism == XferMechanism::Memory ? transferMemory(info, path)
                                                                          : transferFile(path);
        if (!bDone)
        {
            status = kExitFailure;
            break;
        }
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - enabled)
                .count();
        m_Out << "image " << index << ": " << info.ImageWidth << " x " << info.ImageLength << ", "
              << info.BitsPerPixel << " bits, " << mechanism << ", " << ms << " ms after enabling, " << path
              << "\n";

        TW_PENDINGXFERS pending{};
        rc = m_Manager.Call(m_AppId, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
        if (rc != TWRC_SUCCESS)
        {
            m_Err << "twain-acquire: ending the transfer failed (condition code " << conditionCode() << ")\n";
            status = kExitFailure;
            break;
        }
        bPending = pending.Count != 0;
    }
    if (bPending || status != kExitSuccess)
    {
        // Images still pending (or a failure in between): drop them before disabling.
        TW_PENDINGXFERS pending{};
        m_Manager.Call(m_AppId, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    }
    if (m_Manager.Call(m_AppId, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui) != TWRC_SUCCESS)
    {
        m_Err << "twain-acquire: the source could not be disabled (condition code " << conditionCode()
              << ")\n";
        status = kExitFailure;
    }
    return status;
}

} // namespace tools
