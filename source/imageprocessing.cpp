// The run-time binding of the processing bridge "tonalbridge": the library and the five exports the source
// uses.
#include "source/imageprocessing.h"

#include "logging/Log.h"
#include "platform/LocalPath.h"
#include "source/CAddWindowsLibraryPath.h"

#include <QLibrary>

#include <string>

imageprocessing::~imageprocessing()
{
    // The bridge is unloaded with its owner, so no export pointer outlives the library it points
    // into.
    CloseProcessingLibrary();
}

bool imageprocessing::LoadProcessingLibrary(const QString& folder)
{
    // Reloading closes the earlier bridge first, so its QLibrary is not leaked and its exports are
    // cleared before the new ones are resolved.
    if (m_pLibrary != nullptr)
        CloseProcessingLibrary();

    // The bridge links libprocessing.so from its own folder; the guard restores the earlier library
    // directory on every way out.
    CAddWindowsLibraryPath libraryPath(folder);

    // Separators become slashes and exactly one slash is added at the end: "a\b" gives
    // "a/b/tonalbridge", "a/b/" gives the same.
    QString path = folder;
    path.replace('\\', '/');
    if (!path.endsWith('/'))
        path += '/';
    // QLibrary adds the platform's "lib" prefix and ".so" suffix.
    path += "tonalbridge";
    logs::logger()->Info("imageprocessing::LoadProcessingLibrary {}", platform::ToLocalPath(path));

    m_pLibrary = new QLibrary(path);
    // On a failed load the object is deleted and the pointer nulled, so IsProcessingLibraryLoaded
    // is false and a later CloseProcessingLibrary returns true.
    if (!m_pLibrary->load())
    {
        logs::logger()->Error("imageprocessing::LoadProcessingLibrary m_pLibrary->load()");
        delete m_pLibrary;
        m_pLibrary = nullptr;
        return false;
    }

    m_Proc_LoadBuffer = reinterpret_cast<PProc_LoadBuffer>(m_pLibrary->resolve("Proc_LoadBuffer"));
    m_Proc_SetProcessingStep =
        reinterpret_cast<PProc_SetProcessingStep>(m_pLibrary->resolve("Proc_SetProcessingStep"));
    m_Proc_SetProcessingParameters1 = reinterpret_cast<PProc_SetProcessingParameters1>(
        m_pLibrary->resolve("Proc_SetProcessingParameters1"));
    m_Proc_StartProcessing1 =
        reinterpret_cast<PProc_StartProcessing1>(m_pLibrary->resolve("Proc_StartProcessing1"));
    m_Proc_GetErrorDesciption =
        reinterpret_cast<PProc_GetErrorDesciption>(m_pLibrary->resolve("Proc_GetErrorDesciption"));
    // A missing export resolves to null, which fails this check; closing then unloads the bridge
    // and clears all five pointers, also the ones that did resolve.
    if (!IsProcessingLibraryLoaded())
    {
        logs::logger()->Error("imageprocessing::LoadProcessingLibrary m_pLibrary->resolve()");
        CloseProcessingLibrary();
        return false;
    }
    return true;
}

bool imageprocessing::CloseProcessingLibrary()
{
    if (m_pLibrary == nullptr)
        return true;
    // The unload's result is taken before the object goes; the exports are cleared either way, so
    // a failed unload still leaves nothing callable.
    const bool bUnloaded = m_pLibrary->unload();
    delete m_pLibrary;
    m_pLibrary = nullptr;
    CleanInstances();
    return bUnloaded;
}

bool imageprocessing::IsProcessingLibraryLoaded() const
{
    return m_pLibrary != nullptr && m_Proc_LoadBuffer != nullptr && m_Proc_SetProcessingStep != nullptr &&
           m_Proc_SetProcessingParameters1 != nullptr && m_Proc_StartProcessing1 != nullptr &&
           m_Proc_GetErrorDesciption != nullptr;
}

// Only the exports are cleared here; m_pLibrary is deleted and nulled by the caller.
void imageprocessing::CleanInstances()
{
    m_Proc_LoadBuffer = nullptr;
    m_Proc_SetProcessingStep = nullptr;
    m_Proc_SetProcessingParameters1 = nullptr;
    m_Proc_StartProcessing1 = nullptr;
    m_Proc_GetErrorDesciption = nullptr;
}
