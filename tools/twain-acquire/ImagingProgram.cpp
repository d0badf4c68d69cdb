// One run of twain-acquire.
#include "tools/twain-acquire/ImagingProgram.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <system_error>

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

int ImagingProgram::acquire()
{
    // TODO: negotiate ICAP_XFERMECH, ICAP_BITDEPTH, ICAP_IMAGEFILEFORMAT and CAP_XFERCOUNT from the
    // options; enable with or without the dialog; pump DAT_EVENT MSG_PROCESSEVENT until the manager
    // has queued MSG_XFERREADY (or a close request); transfer each image by the chosen mechanism,
    // write it under the output path, print one line per image (size, depth, mechanism, time from
    // enabling to the image), end each transfer, then disable.
    m_Err << "twain-acquire: acquiring images is not available yet; use --identity\n";
    return kExitFailure;
}

} // namespace tools
