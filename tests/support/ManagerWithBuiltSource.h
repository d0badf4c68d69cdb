// Our Data Source Manager with the built data source (quorviktwain.ds) loaded, and application helpers.
#pragma once

#include "dsm/DataSourceManager.h"
#include "twain/twain.h"

#include <string>

namespace qvtest
{

// The built data source file, "<build>/quorviktwain.ds"; "" when not known.
std::string BuiltDataSource();

// The library at the path is loaded in this process (nothing is loaded to find out): whether an unload
// took the source, or the SDK it loaded, away.
bool IsLibraryLoaded(const std::string& path);

// Loads the built data source into a new manager. The source reads its folders from the
// environment at its first open, so make the application folder (InstalledAppFolder) first.
// Only one manager may exist at a time in a process.
class ManagerWithBuiltSource
{
public:
    explicit ManagerWithBuiltSource(
        dsm::DataSourceManager::EntryPointMode mode = dsm::DataSourceManager::EntryPointMode::Hand);

    // The source was loaded; LastError tells why not.
    bool IsLoaded() const { return m_Dsm.IsSourceLoaded(); }
    std::string LastError() const { return m_Dsm.LastError(); }
    dsm::DataSourceManager& Dsm() { return m_Dsm; }

    // Registers an application identity (a TWAIN 2 application unless told otherwise) and gives its Id.
    TW_UINT32 AddApplication(const char* productName = "test application",
                             TW_UINT32 supportedGroups = DF_APP2 | DG_CONTROL | DG_IMAGE);
    // One triplet of the application, as the manager forwards it.
    TW_UINT16 Call(TW_UINT32 appId, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData)
    {
        return m_Dsm.Call(appId, DG, DAT, MSG, pData);
    }
    // DAT_STATUS MSG_GET for the application: the condition code it reads (and so resets), or -1
    // when the query itself failed.
    int ConditionCode(TW_UINT32 appId);

private:
    dsm::DataSourceManager m_Dsm;
};

} // namespace qvtest
