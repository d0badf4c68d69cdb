// One run of twain-acquire: load and open the data source, print its identity or acquire, close.
#pragma once

#include "platform/dsm/DataSourceManager.h"
#include "tools/twain-acquire/AcquireOptions.h"
#include "twain/twain.h"

#include <ostream>
#include <string>

namespace tools
{

enum ExitStatus
{
    kExitSuccess = 0,
    kExitFailure = 1, // the source could not be loaded, opened or used
    kExitUsage = 2    // bad command line
};

// Owns the process's one Data Source Manager; runs on the main thread only.
class ImagingProgram
{
public:
    // `out` receives the results, `err` the error messages; both are borrowed for the object's life.
    ImagingProgram(const AcquireOptions& options, std::ostream& out, std::ostream& err);

    // Returns the process's exit status.
    int Run();

    // quorviktwain.ds in the folder above this program's (the build tree's bin/), else the built
    // source's path when the build knows it, else the first.
    static std::string DefaultSourcePath();

private:
    bool useAppFolder();
    bool openSource(const std::string& path);
    bool closeSource();
    int printIdentity();
    // Negotiates from the options, enables, transfers and writes each image, ends the transfers,
    // disables. Memory transfers are written as binary PGM files, native ones as BMP files.
    int acquire();
    bool negotiate();
    TW_UINT16 setOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 value);
    // DAT_STATUS: the condition code the last failure left (-1 when the query fails).
    int conditionCode();
    bool waitForXferReady();
    // The file of the index-th image (1-based) under the output folder or file name.
    std::string outputPath(int index, const char* extension) const;
    bool transferNative(const std::string& path);
    bool transferMemory(const TW_IMAGEINFO& info, const std::string& path);
    bool transferFile(const std::string& path);

    AcquireOptions m_Options;
    std::ostream& m_Out;
    std::ostream& m_Err;
    platform::DataSourceManager m_Manager;
    TW_UINT32 m_AppId = 0;
    TW_IDENTITY m_Source{};
};

} // namespace tools
