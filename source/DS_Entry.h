// The data source library's entry point, its list of source objects and the process-wide set-up.
#pragma once

#include "twain/twain.h"

#include <list>

class CTWAINDS_Base;

// One source object of one application.
struct _DS_inst
{
    TW_IDENTITY AppIdentity; // the application's identity when the entry was made; only Id is compared
    CTWAINDS_Base* pDS;      // owned by the entry: deleted when the entry is removed
};

// One entry per application that has a source object, in order of creation. Touched only by
// DS_Entry, on the thread on which the manager calls it, and by the library's exit and unload
// handlers, which delete the objects still listed. The list lives until the unload handler is done.
extern std::list<_DS_inst>& g_lstDS;

// Deletes the SDK binding (unloading the SDK library) when there is one.
void ReleaseDsGlobals();

// True once the exit handler runs, while the host process ends without having closed its sources:
// other libraries' static objects (Qt's among them) may already be destroyed by then.
bool IsProcessExiting();

// Code of this library is on the stack while the host's code runs above it (a loop of the dialog that
// runs the host's events): the host may unload the library there, and that code would return into
// unmapped memory. The library holds itself loaded until no code of its own is on the stack any more:
// until the start of the next outermost DS_Entry (whose caller holds the library itself), or until the
// host's loop gives the hold back once nothing of the source is left to tear down there.
void HoldLibraryWhileHostRuns();

// A teardown had to leave something for later because code was on the stack that it would have pulled
// away (the source's own Qt application, while Qt's code ran): it is finished from the host's loop, at
// the start or end of the next outermost DS_Entry, or when the library is unloaded.
void FinishTeardownLater();

// The one export of the library. The manager calls it with the application's identity as origin;
// the identity query and the close are answered without a source object, every other triplet goes
// to the application's object, made on its first triplet. Returns a TWAIN return code; where it
// fails before an object exists there is no condition code to read.
extern "C" __attribute__((visibility("default"))) TW_UINT16 TW_CALLINGSTYLE
DS_Entry(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData);
