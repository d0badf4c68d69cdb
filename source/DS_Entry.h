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

// The one export of the library. The manager calls it with the application's identity as origin;
// the identity query and the close are answered without a source object, every other triplet goes
// to the application's object, made on its first triplet. Returns a TWAIN return code; where it
// fails before an object exists there is no condition code to read.
extern "C" __attribute__((visibility("default"))) TW_UINT16 TW_CALLINGSTYLE
DS_Entry(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData);
