// The probe source: a tiny data source for the manager's tests, with control functions the tests
// reach by dlsym to probe its state.
#include "twain/twain.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

// It answers its identity, opens and closes per application, sends a transfer-ready when enabled
// without a dialog, and delivers a native image allocated through the manager's memory callbacks.
// Enabled with its "dialog" (ShowUI) or for setup it shows nothing and sends nothing at once; it
// takes MSG_PROCESSEVENT while enabled and, with FAKE_SOURCE_CLOSE_AFTER=<n> in the environment,
// asks to be closed at the n-th event as a person closing its dialog would: by FAKE_SOURCE_CLOSE_WITH
// "ok" (MSG_CLOSEDSOK), "req" (MSG_CLOSEDSREQ, the default) or "event-req" (MSG_CLOSEDSREQ in the
// event's message), or with "drop" it falls back to state 4 on its own and refuses that event. With
// FAKE_SOURCE_ACCEPT_CAPS set it accepts every capability it is set, with FAKE_SOURCE_REFUSE_ENABLE set it
// refuses every enabling. Where QUORVIK_COMMON_APPDATA is set it writes a line per step of its life to
// "fake_source_log" there.

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
struct Instance
{
    TW_IDENTITY App{};
    TW_IDENTITY Me{};
    int State = dsState_Loaded;
    TW_UINT16 Condition = TWCC_SUCCESS;
    int Events = 0; // MSG_PROCESSEVENT taken while enabled
};

constexpr TW_UINT32 kImageBytes = 64;

TW_ENTRYPOINT gEntry{};                   // zero until the manager hands it over
std::map<TW_UINT32, Instance> gInstances; // by the application's Id
bool gbEntryPointAtOpen = false;          // the last MSG_OPENDS came after DAT_ENTRYPOINT
void* gpManagerLibrary = nullptr;         // loaded only when no entry point was handed over
int gDepth = 0;                           // DS_Entry calls under way
int gReentries = 0;                       // DS_Entry entered while already under way

void fillIdentity(TW_IDENTITY& identity, TW_UINT32 id)
{
    std::memset(&identity, 0, sizeof identity);
    identity.Id = id;
    identity.Version.MajorNum = 1;
    identity.Version.MinorNum = 0;
    identity.Version.Language = TWLG_ENGLISH;
    identity.Version.Country = TWCY_USA;
    std::strcpy(identity.Version.Info, "fake 1.0");
    identity.ProtocolMajor = TWON_PROTOCOLMAJOR;
    identity.ProtocolMinor = TWON_PROTOCOLMINOR;
    identity.SupportedGroups = DF_DS2 | DG_CONTROL | DG_IMAGE;
    std::strcpy(identity.Manufacturer, "Quorvik test");
    std::strcpy(identity.ProductFamily, "fake");
    std::strcpy(identity.ProductName, "fake source");
}

TW_UINT16 notify(Instance& instance, TW_UINT16 MSG)
{
    DSMENTRYPROC entry = gEntry.DSM_Entry;
    if (entry == nullptr)
    {
        // As a source given no entry point does: the manager library through the loader's path.
        if (gpManagerLibrary == nullptr)
            gpManagerLibrary = dlopen("libtwaindsm.so.2", RTLD_NOW | RTLD_LOCAL);
        if (gpManagerLibrary != nullptr)
            entry = reinterpret_cast<DSMENTRYPROC>(dlsym(gpManagerLibrary, "DSM_Entry"));
        if (entry == nullptr)
            return TWRC_FAILURE;
    }
    return entry(&instance.Me, &instance.App, DG_CONTROL, DAT_NULL, MSG, nullptr);
}

// A line in the application folder's log of this source's life, for the tools' tests.
void mark(const char* step)
{
    if (const char* folder = std::getenv("QUORVIK_COMMON_APPDATA"))
        std::ofstream(std::string(folder) + "/fake_source_log", std::ios::app) << step << "\n";
}

int closeAfterEvents()
{
    const char* text = std::getenv("FAKE_SOURCE_CLOSE_AFTER");
    return text != nullptr ? std::atoi(text) : 0;
}

std::string closeWith()
{
    const char* text = std::getenv("FAKE_SOURCE_CLOSE_WITH");
    return text != nullptr ? text : "req";
}

TW_UINT16 fail(Instance& instance, TW_UINT16 condition)
{
    instance.Condition = condition;
    return TWRC_FAILURE;
}

TW_UINT16 open(Instance& instance, TW_IDENTITY* pSource)
{
    if (instance.State != dsState_Loaded || pSource == nullptr)
        return fail(instance, TWCC_SEQERROR);
    if (std::getenv("FAKE_SOURCE_REFUSE_OPEN") != nullptr)
        return fail(instance, TWCC_BUMMER);
    fillIdentity(instance.Me, pSource->Id);
    gbEntryPointAtOpen = gEntry.DSM_Entry != nullptr;
    instance.State = dsState_Open;
    // Leaves a mark in the application folder, so the tools' tests see which folder the source got.
    if (const char* folder = std::getenv("QUORVIK_COMMON_APPDATA"))
        std::ofstream(std::string(folder) + "/fake_source_opened") << "opened\n";
    mark("opened");
    return TWRC_SUCCESS;
}

TW_UINT16 processEvent(Instance& instance, TW_EVENT* pEvent)
{
    if (instance.State < dsState_Enabled)
        return fail(instance, TWCC_SEQERROR);
    if (pEvent == nullptr)
        return fail(instance, TWCC_BADVALUE);
    pEvent->TWMessage = MSG_NULL;
    if (instance.State == dsState_Enabled && ++instance.Events == closeAfterEvents())
    {
        const std::string with = closeWith();
        mark(("asks to be closed: " + with).c_str());
        if (with == "event-req")
        {
            pEvent->TWMessage = MSG_CLOSEDSREQ;
            return TWRC_DSEVENT;
        }
        if (with == "drop")
        {
            instance.State = dsState_Open;
            return fail(instance, TWCC_SEQERROR);
        }
        notify(instance, with == "ok" ? MSG_CLOSEDSOK : MSG_CLOSEDSREQ);
    }
    return TWRC_NOTDSEVENT;
}

TW_UINT16 nativeImage(Instance& instance, TW_HANDLE* pHandle)
{
    if (instance.State != dsState_XferReady)
        return fail(instance, TWCC_SEQERROR);
    if (gEntry.DSM_MemAllocate == nullptr)
        return fail(instance, TWCC_BUMMER);
    TW_HANDLE handle = gEntry.DSM_MemAllocate(kImageBytes);
    if (handle == nullptr)
        return fail(instance, TWCC_LOWMEMORY);
    auto* bytes = static_cast<TW_UINT8*>(gEntry.DSM_MemLock(handle));
    if (bytes == nullptr)
    {
        gEntry.DSM_MemFree(handle);
        return fail(instance, TWCC_LOWMEMORY);
    }
    for (TW_UINT32 i = 0; i < kImageBytes; ++i)
        bytes[i] = static_cast<TW_UINT8>(i);
    gEntry.DSM_MemUnlock(handle);
    *pHandle = handle;
    instance.State = dsState_Xferring;
    return TWRC_XFERDONE;
}

TW_UINT16 dispatch(Instance& instance, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData)
{
    if (DG == DG_CONTROL && DAT == DAT_ENTRYPOINT && MSG == MSG_SET)
    {
        gEntry = pData != nullptr ? *static_cast<TW_ENTRYPOINT*>(pData) : TW_ENTRYPOINT{};
        return TWRC_SUCCESS;
    }
    if (DG == DG_CONTROL && DAT == DAT_IDENTITY && MSG == MSG_OPENDS)
        return open(instance, static_cast<TW_IDENTITY*>(pData));
    if (DG == DG_CONTROL && DAT == DAT_STATUS && MSG == MSG_GET && pData != nullptr)
    {
        static_cast<TW_STATUS*>(pData)->ConditionCode = instance.Condition;
        instance.Condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    if (DG == DG_CONTROL && DAT == DAT_USERINTERFACE && (MSG == MSG_ENABLEDS || MSG == MSG_ENABLEDSUIONLY))
    {
        if (pData == nullptr)
            return fail(instance, TWCC_BADVALUE);
        if (instance.State != dsState_Open)
            return fail(instance, TWCC_SEQERROR);
        if (std::getenv("FAKE_SOURCE_REFUSE_ENABLE") != nullptr)
            return fail(instance, TWCC_OPERATIONERROR);
        if (MSG == MSG_ENABLEDSUIONLY || static_cast<TW_USERINTERFACE*>(pData)->ShowUI != 0)
        {
            mark(MSG == MSG_ENABLEDSUIONLY ? "enabled for setup" : "enabled with its dialog");
            instance.State = dsState_Enabled;
            instance.Events = 0;
            return TWRC_SUCCESS;
        }
        mark("enabled");
        // In state 6 before it tells: an application called back at once may transfer at once.
        instance.State = dsState_XferReady;
        if (notify(instance, MSG_XFERREADY) != TWRC_SUCCESS)
        {
            instance.State = dsState_Open;
            return fail(instance, TWCC_SEQERROR);
        }
        return TWRC_SUCCESS;
    }
    if (DG == DG_CONTROL && DAT == DAT_USERINTERFACE && MSG == MSG_DISABLEDS)
    {
        if (instance.State != dsState_Enabled)
            return fail(instance, TWCC_SEQERROR);
        instance.State = dsState_Open;
        mark("disabled");
        return TWRC_SUCCESS;
    }
    if (DG == DG_CONTROL && DAT == DAT_PENDINGXFERS && MSG == MSG_ENDXFER && pData != nullptr)
    {
        if (instance.State != dsState_XferReady && instance.State != dsState_Xferring)
            return fail(instance, TWCC_SEQERROR);
        static_cast<TW_PENDINGXFERS*>(pData)->Count = 0;
        instance.State = dsState_Enabled;
        return TWRC_SUCCESS;
    }
    if (DG == DG_IMAGE && DAT == DAT_IMAGENATIVEXFER && MSG == MSG_GET && pData != nullptr)
        return nativeImage(instance, static_cast<TW_HANDLE*>(pData));
    if (DG == DG_CONTROL && DAT == DAT_EVENT && MSG == MSG_PROCESSEVENT)
        return processEvent(instance, static_cast<TW_EVENT*>(pData));
    if (DG == DG_CONTROL && DAT == DAT_CAPABILITY && MSG == MSG_SET && std::getenv("FAKE_SOURCE_ACCEPT_CAPS"))
        return instance.State == dsState_Open ? TW_UINT16(TWRC_SUCCESS) : fail(instance, TWCC_SEQERROR);
    return fail(instance, TWCC_BADPROTOCOL);
}

__attribute__((destructor)) void unloadManagerLibrary()
{
    if (gpManagerLibrary != nullptr)
        dlclose(gpManagerLibrary);
}
} // namespace

namespace
{
TW_UINT16 entry(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData)
{
    if (pOrigin == nullptr)
        return TWRC_FAILURE;
    auto it = gInstances.find(pOrigin->Id);
    if (DG == DG_CONTROL && DAT == DAT_IDENTITY && (MSG == MSG_GET || MSG == MSG_CLOSEDS))
    {
        if (MSG == MSG_GET)
        {
            if (pData == nullptr)
                return TWRC_FAILURE;
            auto* pIdentity = static_cast<TW_IDENTITY*>(pData);
            fillIdentity(*pIdentity, pIdentity->Id);
            return TWRC_SUCCESS;
        }
        if (it == gInstances.end())
            return TWRC_SUCCESS;
        if (it->second.State != dsState_Open)
            return fail(it->second, TWCC_SEQERROR);
        gInstances.erase(it);
        mark("closed");
        return TWRC_SUCCESS;
    }
    if (it == gInstances.end())
    {
        it = gInstances.emplace(pOrigin->Id, Instance{}).first;
        it->second.App = *pOrigin;
    }
    const TW_UINT16 rc = dispatch(it->second, DG, DAT, MSG, pData);
    if (DG == DG_CONTROL && DAT == DAT_IDENTITY && MSG == MSG_OPENDS && rc != TWRC_SUCCESS)
        gInstances.erase(pOrigin->Id);
    return rc;
}
} // namespace

PROBE_EXPORT TW_UINT16 DS_Entry(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                TW_MEMREF pData)
{
    if (gDepth > 0)
        ++gReentries;
    ++gDepth;
    const TW_UINT16 rc = entry(pOrigin, DG, DAT, MSG, pData);
    --gDepth;
    return rc;
}

// How often DS_Entry was entered from inside itself (a manager calling back into the source).
PROBE_EXPORT int ProbeSource_Reentries()
{
    return gReentries;
}

// The DS_Entry calls under way now.
PROBE_EXPORT int ProbeSource_Depth()
{
    return gDepth;
}

// True when the last MSG_OPENDS found the manager's entry point already handed over.
PROBE_EXPORT int ProbeSource_EntryPointAtOpen()
{
    return gbEntryPointAtOpen ? 1 : 0;
}

// The state of the application's instance, or -1 when it has none.
PROBE_EXPORT int ProbeSource_State(TW_UINT32 appId)
{
    auto it = gInstances.find(appId);
    return it == gInstances.end() ? -1 : it->second.State;
}

// Sends a notification from the application's instance and gives the manager's answer.
PROBE_EXPORT TW_UINT16 ProbeSource_Notify(TW_UINT32 appId, TW_UINT16 MSG)
{
    auto it = gInstances.find(appId);
    return it == gInstances.end() ? TW_UINT16(TWRC_FAILURE) : notify(it->second, MSG);
}
