// One run of twain-acquire: load and open the data source, print its identity or acquire, close.
#pragma once

#include "dsm/DataSourceManager.h"
#include "tools/twain-acquire/AcquireOptions.h"
#include "tools/twain-acquire/GrayImage.h"
#include "tools/twain-acquire/KeptImage.h"
#include "tools/twain-acquire/OutputFiles.h"
#include "tools/twain-acquire/ScanPress.h"
#include "twain/twain.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace tools
{

// The process's exit status (a signal that the source does not answer ends it with 130 or 143, see
// InterruptWatch).
enum ExitStatus
{
    kExitSuccess = 0,
    kExitFailure = 1,   // the source could not be loaded, opened or used, or the output was refused
    kExitUsage = 2,     // bad command line
    kExitImageKept = 3, // an exposed image could not be written where asked and is kept elsewhere
    kExitImageLost = 4  // an exposed image could not be written anywhere
};

class InterruptWatch;
class SourceBoxes;

// Owns the process's one Data Source Manager; runs on the main thread only, which must be the only
// thread of the process when Run begins. While it runs, SIGINT and SIGTERM ask it to stop waiting, so
// that the source is still disabled, closed and unloaded; a source that does not return within the
// interrupt watch's bound ends the process (see InterruptWatch).
class ImagingProgram
{
public:
    // `out` receives the results, `err` the error messages; both are borrowed for the object's life.
    ImagingProgram(const AcquireOptions& options, std::ostream& out, std::ostream& err);

    // Returns the process's exit status. Whatever happens (short of a source that does not return
    // after a signal), the source is left disabled, closed and unloaded. When it acquires, the output
    // is checked before the source is loaded.
    int Run();

    // Called after every round of the event pump, on this thread. Tests drive the source's dialog
    // from it; null: nothing.
    void SetPumpObserver(std::function<void()> observer);

    // quorviktwain.ds in the folder above this program's (the build tree's bin/), else the built
    // source's path when the build knows it, else the first.
    static std::string DefaultSourcePath();

private:
    // The source's TWAIN states as this program has led it through them.
    enum SourceState
    {
        kLoaded = 3,
        kOpen = 4,
        kEnabled = 5,
        kXferReady = 6,
        kXferring = 7
    };

    bool useAppFolder();
    bool openSource(const std::string& path);
    // Steps the source back from wherever it is (ends or drops the transfers, disables, closes) and
    // unloads it; every step is tried even when an earlier one failed. False when one failed.
    bool windDown();
    int printIdentity();
    // Negotiates from the options, enables, and transfers and writes each image until the source
    // has no more or the count is reached.
    int acquire();
    bool negotiate();
    TW_UINT16 setOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 value);
    // The current value of a capability that the source gives as one TWTY_FIX32; false when it does not.
    bool getFix32(TW_UINT16 cap, float& value);
    // Before the source is enabled: the output's file system has room for the images asked for, each
    // as large as the largest image the source can give. Says why not.
    bool checkRoom();
    // Writes "twain-acquire: <what> (return code ..., condition code ...)" to the error stream,
    // asking the source for the condition code the failure left. Returns false.
    // The condition code read goes into *pCondition too, when given (TWCC_SUCCESS when none was read).
    bool report(const std::string& what, TW_UINT16 rc, TW_UINT16* pCondition = nullptr);
    // "<return code>, condition code <n> <name>" of a failure, asking the source for its condition code.
    std::string codes(TW_UINT16 rc, TW_UINT16* pCondition = nullptr);
    // Enables for setup only, pumps until the source asks to be closed, says which request came.
    int setup();
    // One round of the application's loop: passes the source an event (MSG_PROCESSEVENT) and keeps
    // the notifications that came, queued by the manager or given in the event's message. False,
    // reported with the codes, when the source refused the event.
    bool pumpOnce();
    // Pumps every few milliseconds until a notification comes and returns it. MSG_NULL, reported,
    // when the source refused an event, the wait was interrupted or, without the dialog, when none
    // came within a minute: with the dialog a person may take their time.
    TW_UINT16 waitForNotification();
    // Transfers the index-th image (1-based) by the chosen mechanism and writes it to its file.
    // kExitSuccess, or the status that the run ends with.
    int transferImage(int index);
    bool transferNative(GrayImage& image);
    bool transferMemory(const TW_IMAGEINFO& info, GrayImage& image);
    // Has the source write the image into `file`, the file that becomes `path`. When the source could
    // not write it and still holds the image, says why in `reason`; any other failure is reported.
    KeptImage::SourceWrite transferFile(const std::string& file, const std::string& path,
                                        std::string& reason);
    // The index-th image was exposed but its output could not take it (`failure`): keeps it in a
    // fallback place, from `bytes` (its file's bytes), or from the source when `pWriter` is given. Says
    // what happened; returns kExitImageKept or kExitImageLost.
    int keepElsewhere(int index, const OutputFiles::Failure& failure, std::string bytes,
                      const KeptImage::SourceWriter* pWriter = nullptr);
    // After a transfer triplet: the source holds the image as done (or cancelled) in state 7.
    bool transferEnded(TW_UINT16 rc, const std::string& what);
    // A SIGINT or SIGTERM came: says so, true.
    bool interrupted();
    // After the source refused to open or enable: what the program sees of the installation.
    void printFindings(bool bDisplayNeeded);

    AcquireOptions m_Options;
    std::ostream& m_Out;
    std::ostream& m_Err;
    dsm::DataSourceManager m_Manager;
    TW_UINT32 m_AppId = 0;
    TW_IDENTITY m_Source{};
    SourceState m_State = kLoaded;
    std::chrono::steady_clock::time_point m_Enabled;
    std::deque<TW_UINT16> m_Notifications; // taken from the source, not yet acted on
    std::function<void()> m_PumpObserver;
    // QV_ACQUIRE_PRESS_SCAN=1 with --dialog: the pump presses the dialog's Scan once it is shown.
    ScanPress m_ScanPress;
    std::unique_ptr<OutputFiles> m_pOutput; // when acquiring
    // Run's own, for its duration; null outside it.
    const InterruptWatch* m_pInterrupts = nullptr;
    const SourceBoxes* m_pBoxes = nullptr;
};

} // namespace tools
