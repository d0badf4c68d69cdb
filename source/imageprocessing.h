// The run-time binding of the processing bridge "tonalbridge": the library and the five exports the source
// uses.
#pragma once

#include "bridge/tonalbridge.h"

#include <QString>

class QLibrary;

// The bridge loaded by full path and its exports that the source calls, typed as the bridge
// declares them. The sensor set owns one object; everything runs on the application's thread.
class imageprocessing
{
public:
    using PProc_LoadBuffer = decltype(&Proc_LoadBuffer);
    using PProc_SetProcessingStep = decltype(&Proc_SetProcessingStep);
    using PProc_SetProcessingParameters1 = decltype(&Proc_SetProcessingParameters1);
    using PProc_StartProcessing1 = decltype(&Proc_StartProcessing1);
    using PProc_GetErrorDesciption = decltype(&Proc_GetErrorDesciption);

    imageprocessing() = default;
    ~imageprocessing();

    imageprocessing(const imageprocessing&) = delete;
    imageprocessing& operator=(const imageprocessing&) = delete;

    // Loads "<folder>/libtonalbridge.so" (backslashes in `folder` count as slashes) with the folder as
    // library directory, so the bridge finds libprocessing.so beside it, and resolves the five exports;
    // a bridge that lacks any of them is unloaded again. A loaded bridge is closed first. True on success.
    bool LoadProcessingLibrary(const QString& folder);
    // Unloads the bridge and clears the exports; true when none was loaded, else the unload's result.
    bool CloseProcessingLibrary();
    // The bridge and all five exports are there.
    bool IsProcessingLibraryLoaded() const;

    PProc_LoadBuffer m_Proc_LoadBuffer = nullptr;
    PProc_SetProcessingStep m_Proc_SetProcessingStep = nullptr;
    PProc_SetProcessingParameters1 m_Proc_SetProcessingParameters1 = nullptr;
    PProc_StartProcessing1 m_Proc_StartProcessing1 = nullptr;
    PProc_GetErrorDesciption m_Proc_GetErrorDesciption = nullptr;

private:
    void CleanInstances();

    // Owned; null while nothing is loaded. The exports are valid only while it is loaded.
    QLibrary* m_pLibrary = nullptr;
};
