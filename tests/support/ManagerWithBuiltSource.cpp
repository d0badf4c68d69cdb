// Our Data Source Manager with the built data source (quorviktwain.ds) loaded, and application helpers.
#include "tests/support/ManagerWithBuiltSource.h"

#include <dlfcn.h>

#include <cstring>

namespace qvtest
{

std::string BuiltDataSource()
{
#ifdef QV_BUILT_DATA_SOURCE
    return QV_BUILT_DATA_SOURCE;
#else
    return std::string();
#endif
}

bool IsLibraryLoaded(const std::string& path)
{
    // RTLD_NOLOAD returns a handle only for a library already mapped and loads nothing; the
    // dlclose gives back the reference that handle took, leaving the load count unchanged.
    void* pLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (pLibrary != nullptr)
        dlclose(pLibrary);
    return pLibrary != nullptr;
}

ManagerWithBuiltSource::ManagerWithBuiltSource(dsm::DataSourceManager::EntryPointMode mode) : m_Dsm(mode)
{
    // The result is not checked here; IsLoaded and LastError report it afterwards.
    m_Dsm.LoadSource(BuiltDataSource());
}

TW_UINT32 ManagerWithBuiltSource::AddApplication(const char* productName, TW_UINT32 supportedGroups)
{
    TW_IDENTITY app{};
    app.Version.MajorNum = 1;
    app.Version.Language = TWLG_ENGLISH;
    app.Version.Country = TWCY_USA;
    // Each copy stops one byte short of the zero-initialized field, so its last byte stays a
    // terminator and a longer text is cut.
    std::strncpy(app.Version.Info, "test 1.0", sizeof(app.Version.Info) - 1);
    app.ProtocolMajor = TWON_PROTOCOLMAJOR;
    app.ProtocolMinor = TWON_PROTOCOLMINOR;
    app.SupportedGroups = supportedGroups;
    std::strncpy(app.Manufacturer, "Quorvik tests", sizeof(app.Manufacturer) - 1);
    std::strncpy(app.ProductFamily, "tests", sizeof(app.ProductFamily) - 1);
    std::strncpy(app.ProductName, productName, sizeof(app.ProductName) - 1);
    return m_Dsm.RegisterApplication(app);
}

int ManagerWithBuiltSource::ConditionCode(TW_UINT32 appId)
{
    TW_STATUS status{};
    // A failed query maps to -1, which no TW_UINT16 ConditionCode can equal.
    if (m_Dsm.Call(appId, DG_CONTROL, DAT_STATUS, MSG_GET, &status) != TWRC_SUCCESS)
        return -1;
    return status.ConditionCode;
}

} // namespace qvtest
