// CTWAIN_UI: the data source's handle on its dialog, and the dialog's only way back into the source.
#include "ui/CTWAIN_UI.h"

#include "logging/Log.h"
#include "source/IDialogSource.h"
#include "twain/CTWAINContainerBool.h"
#include "twain/CTWAINContainerFix32.h"
#include "twain/CTWAINContainerFix32Range.h"
#include "twain/CTWAINContainerInt.h"
#include "twain/Conversions.h"
#include "twain/DSMInterface.h"

#include <cstring>
#include <typeinfo>

#ifndef TWON_DONTCARE16
#define TWON_DONTCARE16 0xffff
#endif

namespace
{
using logs::logger;

// The container of a capability when its run-time class is exactly T, else null.
template <typename T> T* containerOf(CTWAINContainer* pContainer)
{
    if (pContainer == nullptr || typeid(*pContainer) != typeid(T))
        return nullptr;
    return static_cast<T*>(pContainer);
}
} // namespace

// Counts a dialog action for the length of one call.
class CTWAIN_UI::ActionScope
{
public:
    explicit ActionScope(CTWAIN_UI& ui) : m_UI(ui) { ++m_UI.m_nActionDepth; }
    ~ActionScope() { m_UI.endAction(); }
    ActionScope(const ActionScope&) = delete;
    ActionScope& operator=(const ActionScope&) = delete;

private:
    CTWAIN_UI& m_UI;
};

CTWAIN_UI::CTWAIN_UI(IDialogSource* pDS)
    : QObject(nullptr), m_pDS(pDS), m_UserInterface{}, m_bScanning(false), m_bSetup(false)
{
}

CTWAIN_UI::~CTWAIN_UI() = default;

TW_INT16 CTWAIN_UI::DisplayTWAINGUI(TW_USERINTERFACE Data, bool bSetup, bool /*bIndicators*/,
                                    GuiParameters* /*pGuiParameters*/)
{
    m_UserInterface = Data;
    m_bSetup = bSetup;
    m_bCloseRequested = false;
    logger()->Info("CTWAIN_UI::DisplayTWAINGUI() ShowUI={}", TW_BOOL(Data.ShowUI));
    return TWRC_SUCCESS;
}

void CTWAIN_UI::DestroyTWAINGUI()
{
    m_UserInterface = TW_USERINTERFACE{};
    m_bScanning = false;
    // A request held for the end of a transfer has no dialog to speak for any more.
    m_bCloseRequestHeld = false;
    m_bCloseRequested = false;
}

void CTWAIN_UI::UpdateProgress(bool, unsigned char, unsigned int, std::string) {}

bool CTWAIN_UI::Scan()
{
    ActionScope scope(*this);
    logger()->Info("Enter CTWAIN_UI::Scan()");
    if (m_bCloseRequested)
    {
        // The application was asked to close the source and answers with a disable, which a scan
        // would make fail (its transfer-ready moves the source on to state 6).
        logger()->Warn("CTWAIN_UI::Scan() refused: the application was asked to close the source");
        m_bScanning = false;
    }
    else if (m_pDS->StartScanning())
    {
        logger()->Info("CTWAIN_UI::Scan() ArmAllDevices");
        m_bScanning = m_pDS->ArmAllDevices();
        // A sensor whose thread could not start fails the scan as a failed arming does.
        if (m_bScanning)
            m_bScanning = m_pDS->AcquireAllDevices();
    }
    logger()->Info("Leave CTWAIN_UI::Scan() m_bScanning={}", m_bScanning);
    return m_bScanning;
}

bool CTWAIN_UI::DoXferReady()
{
    ActionScope scope(*this);
    const bool bSent = m_pDS->DoXferReadyEvent();
    if (!bSent)
        sendHeldCloseRequestIfScanOver();
    return bSent;
}

void CTWAIN_UI::Save()
{
    ActionScope scope(*this);
    logger()->Info("Enter CTWAIN_UI::Save()");
    requestClose([this] { return m_pDS->DoCloseDSOkEvent(); });
    logger()->Info("Leave CTWAIN_UI::Save()");
}

void CTWAIN_UI::CancelConfiguration()
{
    ActionScope scope(*this);
    logger()->Info("Enter CTWAIN_UI::CancelConfiguration()");
    // The user accepted nothing: ask for the close, do not report it as accepted.
    requestClose([this] { return m_pDS->DoCloseDSRequestEvent(); });
    logger()->Info("Leave CTWAIN_UI::CancelConfiguration()");
}

void CTWAIN_UI::CancelAcquisition(bool bDoCloseRequestEvent)
{
    ActionScope scope(*this);
    logger()->Info("Enter CTWAIN_UI::CancelAcquisition() m_bScanning={} bDoCloseRequestEvent={}", m_bScanning,
                   bDoCloseRequestEvent);
    if (m_bScanning)
    {
        logger()->Info("CTWAIN_UI::CancelAcquisition() m_pDS->StopScanning();");
        m_pDS->StopScanning();
        m_bScanning = false;
    }
    if (bDoCloseRequestEvent)
    {
        const DS_State state = m_pDS->getCurrentState();
        if (state == dsState_XferReady || state == dsState_Xferring || m_pDS->HasExposureTaken())
        {
            // The application may send the close request only in state 5, and an exposure the cancel
            // kept is transferred first: sent now, the request would be refused, or would close the
            // source before the image. It goes out when the transfer has ended.
            logger()->Info("CTWAIN_UI::CancelAcquisition() close request held until state 5");
            m_bCloseRequestHeld = true;
            m_bCloseRequested = true;
        }
        else
        {
            logger()->Info("CTWAIN_UI::CancelAcquisition() m_pDS->DoCloseDSRequestEvent");
            requestClose([this] { return m_pDS->DoCloseDSRequestEvent(); });
        }
    }
    else
    {
        sendHeldCloseRequestIfScanOver();
    }
    logger()->Info("Leave CTWAIN_UI::CancelAcquisition()");
}

void CTWAIN_UI::sendHeldCloseRequestIfScanOver()
{
    if (m_pDS->getCurrentState() == dsState_Enabled)
        PostHeldCloseRequest();
}

template <typename Send> void CTWAIN_UI::requestClose(Send send)
{
    // Final from the start: the application may answer from inside the notification (a manager that
    // calls it back at once), and whatever the dialog handles meanwhile must already see it.
    m_bCloseRequested = true;
    if (!send())
        m_bCloseRequested = false;
}

unsigned int CTWAIN_UI::MessageBoxA(std::string, std::string, unsigned int)
{
    return 0;
}

bool CTWAIN_UI::processEvent(TW_EVENT*)
{
    return false;
}

void CTWAIN_UI::BeginTriplet(bool bEventProcessing)
{
    // Outside every bracket no dialog handler is on the stack: a teardown still waiting (after an
    // action that the host's own event loop ran) can finish before the triplet.
    if (!IsInCall() && HasDeferredTeardown())
        FinishDeferredTeardown();
    ++m_nTripletDepth;
    if (bEventProcessing)
        ++m_nEventTripletDepth;
}

void CTWAIN_UI::EndTriplet(bool bEventProcessing)
{
    --m_nTripletDepth;
    if (bEventProcessing)
        --m_nEventTripletDepth;
    if (!IsInCall() && HasDeferredTeardown())
        FinishDeferredTeardown();
}

void CTWAIN_UI::BeginLoop()
{
    ++m_nActionDepth;
}

void CTWAIN_UI::EndLoop()
{
    endAction();
}

void CTWAIN_UI::endAction()
{
    --m_nActionDepth;
    if (IsInCall() || !HasDeferredTeardown())
        return;
    // The action (or the loop) returns into the dialog's handler, which still runs on the dialog:
    // finish once the event loop is back, unless a triplet finishes it first.
    QMetaObject::invokeMethod(
        this,
        [this]
        {
            if (!IsInCall() && HasDeferredTeardown())
                FinishDeferredTeardown();
        },
        Qt::QueuedConnection);
}

bool CTWAIN_UI::HasDeferredTeardown() const
{
    return false;
}

void CTWAIN_UI::PostHeldCloseRequest()
{
    // An exposure that the cancel kept is still on its way to the application (read out, or waiting
    // for its transfer-ready): the request follows its transfer.
    if (!m_bCloseRequestHeld || m_bCloseRequestPosted || m_pDS->HasExposureTaken())
        return;
    // Sent from inside the application's own call (its MSG_ENDXFER), the request would reach an
    // application that answers from its callback while that call is still running: its disable and
    // close would run under it. The dialog's event processing sends it once the call has returned.
    // Posted to this object, the call is dropped with it.
    m_bCloseRequestPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { sendHeldCloseRequest(); }, Qt::QueuedConnection);
}

void CTWAIN_UI::sendHeldCloseRequest()
{
    m_bCloseRequestPosted = false;
    if (!m_bCloseRequestHeld || m_pDS->getCurrentState() != dsState_Enabled || m_pDS->HasExposureTaken())
        return;
    if (m_nTripletDepth > m_nEventTripletDepth)
    {
        // Processed inside a wait of one of the application's own calls: later.
        PostHeldCloseRequest();
        return;
    }
    ActionScope scope(*this);
    m_bCloseRequestHeld = false;
    logger()->Info("CTWAIN_UI::sendHeldCloseRequest m_pDS->DoCloseDSRequestEvent");
    m_pDS->DoCloseDSRequestEvent();
}

bool CTWAIN_UI::GetCapRangeFloat(TW_UINT16 cap, float& min, float& max, float& step)
{
    auto* pRange = containerOf<CTWAINContainerFix32Range>(m_pDS->findCapability(cap));
    if (pRange == nullptr)
        return false;
    pRange->GetMinMaxStep(min, max, step);
    return true;
}

float CTWAIN_UI::GetCapValueFloat(TW_UINT16 cap)
{
    CTWAINContainer* pContainer = m_pDS->findCapability(cap);
    float value = 0.0f;
    if (auto* pFix32 = containerOf<CTWAINContainerFix32>(pContainer))
    {
        if (pFix32->GetCurrent(value))
            return value;
    }
    else if (auto* pRange = containerOf<CTWAINContainerFix32Range>(pContainer))
    {
        if (pRange->GetCurrent(value))
            return value;
    }
    return 0.0f;
}

int CTWAIN_UI::GetCurrentCapIndex(TW_UINT16 cap)
{
    CTWAINContainer* pContainer = m_pDS->findCapability(cap);
    return pContainer != nullptr ? pContainer->GetCurrentIndex() : 0;
}

const std::vector<int>* CTWAIN_UI::GetValidCap(TW_UINT16 cap)
{
    CTWAINContainer* pContainer = m_pDS->findCapability(cap);
    // Each class through its own list: a boolean container is no integer container.
    if (auto* pInt = containerOf<CTWAINContainerInt>(pContainer))
        return &pInt->GetSupported();
    if (auto* pBool = containerOf<CTWAINContainerBool>(pContainer))
        return &pBool->GetSupported();
    return nullptr;
}

const std::vector<float>* CTWAIN_UI::GetValidCapFloat(TW_UINT16 cap)
{
    if (auto* pFix32 = containerOf<CTWAINContainerFix32>(m_pDS->findCapability(cap)))
        return &pFix32->GetSupported();
    return nullptr;
}

bool CTWAIN_UI::tripletSucceeded(TW_INT16 twrc)
{
    m_pDS->setConditionCode(TWCC_SUCCESS);
    return twrc == TWRC_SUCCESS || twrc == TWRC_CHECKSTATUS;
}

bool CTWAIN_UI::ResetAllCaps()
{
    TW_CAPABILITY capability{};
    capability.Cap = CAP_SUPPORTEDCAPS;
    capability.ConType = TWON_DONTCARE16;
    capability.hContainer = nullptr;
    return tripletSucceeded(m_pDS->dat_capability(MSG_RESETALL, &capability));
}

template <typename Fill> bool CTWAIN_UI::sendOneValue(TW_UINT16 cap, TW_UINT32 size, Fill fill)
{
    TW_HANDLE hContainer = _DSM_Alloc(size);
    if (hContainer == nullptr)
        return false;
    auto* pOneValue = static_cast<TW_ONEVALUE*>(_DSM_LockMemory(hContainer));
    if (pOneValue == nullptr)
    {
        _DSM_Free(hContainer);
        return false;
    }
    fill(*pOneValue);
    _DSM_UnlockMemory(hContainer);

    TW_CAPABILITY capability{};
    capability.Cap = cap;
    capability.ConType = TWON_ONEVALUE;
    capability.hContainer = hContainer;
    const TW_INT16 twrc = m_pDS->dat_capability(MSG_SET, &capability);
    _DSM_Free(hContainer);
    return tripletSucceeded(twrc);
}

bool CTWAIN_UI::SetCapValueFloat(TW_UINT16 cap, float value)
{
    return sendOneValue(cap, 16,
                        [value](TW_ONEVALUE& oneValue)
                        {
                            oneValue.ItemType = TWTY_FIX32;
                            const TW_FIX32 fix32 = FloatToFIX32(value);
                            TW_UINT32 item = 0;
                            static_assert(sizeof(fix32) == sizeof(item), "TW_FIX32 fills the item");
                            std::memcpy(&item, &fix32, sizeof(item));
                            oneValue.Item = item;
                        });
}

bool CTWAIN_UI::SetCapValueInt(TW_UINT16 cap, int value)
{
    CTWAINContainer* pContainer = m_pDS->findCapability(cap);
    if (pContainer == nullptr)
        return false;
    const TW_UINT16 itemType = pContainer->GetItemType();
    return sendOneValue(cap, sizeof(TW_ONEVALUE),
                        [itemType, value](TW_ONEVALUE& oneValue)
                        {
                            oneValue.ItemType = itemType;
                            oneValue.Item = static_cast<TW_UINT32>(value);
                        });
}

std::string CTWAIN_UI::LastScanError() const
{
    return m_pDS != nullptr ? m_pDS->LastScanError() : std::string();
}

bool CTWAIN_UI::IsAcquisitionPending() const
{
    return m_pDS != nullptr && m_pDS->IsAcquisitionPending();
}

bool CTWAIN_UI::HasExposureTaken() const
{
    return m_pDS != nullptr && m_pDS->HasExposureTaken();
}

DialogNotifications* CTWAIN_UI::Notifications() const
{
    return m_pDS != nullptr ? &m_pDS->Notifications() : nullptr;
}
