// MainForm: the custom events that carry out its buttons' work and its source's notifications.
#include "ui/MainForm.h"

#include "logging/Log.h"
#include "settings/CSettings.h"
#include "ui/CustomEvents.h"
#include "ui/QT_UI.h"
#include "ui_MainForm.h"

#include <QCoreApplication>

#include <mutex>

namespace
{
using logs::logger;
} // namespace

// ---- Notifications ----------------------------------------------------------------------------

void MainForm::NotifyXRayCanBeSent(bool bCanBeSent)
{
    QCoreApplication::postEvent(this, new QEventXRayCanBeSent(bCanBeSent));
    QCoreApplication::processEvents();
}

void MainForm::NotifyXferReadyIfNeeded()
{
    // On an acquisition thread: its own event processing delivers nothing of the dialog's; the
    // application's thread handles the event later.
    {
        std::lock_guard<std::mutex> lock(m_MutexPosted);
        QCoreApplication::postEvent(this, new QEventDoXferReady(m_uScanTag.load()));
    }
    QCoreApplication::processEvents();
}

void MainForm::NotifyIncNbOfImagesAcquired()
{
    QCoreApplication::postEvent(this, new QEventIncNbOfImagesAcquired());
    QCoreApplication::processEvents();
}

void MainForm::NotifyEndLastTransfer()
{
    QCoreApplication::postEvent(this, new QEventEndLastTransfer());
    QCoreApplication::processEvents();
}

void MainForm::NotifyAcquisitionFailed(const std::string& strError)
{
    // On an acquisition thread, or inside the application's MSG_ENDXFER: the box it brings runs a
    // loop of its own, which the dialog's thread runs later, never inside the caller's call.
    std::lock_guard<std::mutex> lock(m_MutexPosted);
    QCoreApplication::postEvent(this, new QEventAcquisitionFailed(m_uScanTag.load(), strError));
}

void MainForm::ProcessAllEvents()
{
    QCoreApplication::processEvents();
}

// ---- The events -------------------------------------------------------------------------------

void MainForm::customEvent(QEvent* pEvent)
{
    // The event of an acquisition thread comes through Qt's queue, whose lock the tools that check
    // our threads cannot see: taking the lock it was posted under makes the hand-over plain.
    {
        std::lock_guard<std::mutex> lock(m_MutexPosted);
    }
    const int type = pEvent->type();
    logger()->Info("MainForm::customEvent pEvent->type()={}", type);
    if (m_bCancelling && deferUntilCancelled(pEvent))
        return;
    switch (type)
    {
    case QEventIncNbOfImagesAcquiredType:
        logger()->Info("MainForm::customEvent QEventIncNbOfImagesAcquiredType");
        SetNbImagesAcquired(false);
        break;
    case QEventXRayCanBeSentType:
    {
        const bool bFlag = static_cast<QEventXRayCanBeSent*>(pEvent)->XRayCanBeSent();
        logger()->Info("MainForm::customEvent QEventXRayCanBeSentType={}", bFlag);
        XRayReadyCanBeSent(bFlag);
        break;
    }
    case QEventButtonCancelClickedType:
        logger()->Info("MainForm::customEvent QEventButtonCancelClickedType");
        OnButtonCancelEvent();
        break;
    case QEventButtonScanClickedType:
        logger()->Info("MainForm::customEvent QEventButtonScanClickedType => m_pUI->Scan()");
        OnButtonScanEvent();
        break;
    case QEventButtonSaveClickedType:
        logger()->Info("MainForm::customEvent QEventButtonSaveClickedType");
        OnButtonSaveEvent();
        break;
    case QEventDoXferReadyType:
        logger()->Info("MainForm::customEvent QEventDoXferReadyType");
        OnDoXferReadyEvent(static_cast<QEventDoXferReady*>(pEvent)->ScanTag());
        break;
    case QEventEndLastTransferType:
        logger()->Info("MainForm::customEvent QEventEndLastTransferType");
        OnEndLastTransferEvent();
        break;
    case QEventAcquisitionFailedType:
    {
        logger()->Info("MainForm::customEvent QEventAcquisitionFailedType");
        const auto* pFailed = static_cast<QEventAcquisitionFailed*>(pEvent);
        OnAcquisitionFailedEvent(pFailed->ScanTag(), pFailed->ErrorText());
        break;
    }
    case QEventShowScanErrorsType:
    {
        logger()->Info("MainForm::customEvent QEventShowScanErrorsType");
        const auto* pErrors = static_cast<QEventShowScanErrors*>(pEvent);
        OnShowScanErrorsEvent(pErrors->ScanTag(), pErrors->ErrorText());
        break;
    }
    default:
        pEvent->ignore();
        logger()->Info("MainForm::customEvent LEAVE pEvent->type()={}", type);
        return;
    }
    pEvent->accept();
    logger()->Info("MainForm::customEvent LEAVE pEvent->type()={}", type);
}

bool MainForm::deferUntilCancelled(QEvent* pEvent)
{
    // Handled inside the cancel, a transfer-ready would be sent from within it, and dropped as stale
    // it could lose the image of an exposure the cancel keeps: posted again, it comes once the cancel
    // has decided whether the scan goes on. Qt does not deliver an event posted during the delivery
    // of the posted events in the same round, so this never spins.
    QEvent* pAgain = nullptr;
    switch (static_cast<int>(pEvent->type())) // our own types lie outside the enumeration
    {
    case QEventDoXferReadyType:
        pAgain = new QEventDoXferReady(static_cast<QEventDoXferReady*>(pEvent)->ScanTag());
        break;
    case QEventAcquisitionFailedType:
    {
        const auto* pFailed = static_cast<QEventAcquisitionFailed*>(pEvent);
        pAgain = new QEventAcquisitionFailed(pFailed->ScanTag(), pFailed->ErrorText());
        break;
    }
    default:
        return false;
    }
    logger()->Info("MainForm::customEvent type {} during a cancel: handled once it is over", pEvent->type());
    QCoreApplication::postEvent(this, pAgain);
    pEvent->accept();
    return true;
}

// Each call into the source below may end in a notification that the application answers by
// disabling the source: the dialog is then retired (m_pUI null) but alive until the handler returns.
// A handler that runs a box does so last, through a DialogLoop: the dialog may even be deleted in the
// box's loop, and nothing after customEvent's switch touches it.
// Their log texts say customEvent, whose cases they are, on purpose.

void MainForm::OnButtonCancelEvent()
{
    if (m_bSetup)
    {
        RestoreSettingsAtOpen();
        if (m_pUI != nullptr)
            m_pUI->CancelConfiguration();
    }
    else
    {
        const bool bExposureKept = cancelScan(true);
        ui->pPushButton_Cancel->setEnabled(true);
        // A transfer under way ends through the source (the cancel makes it drop the pending ones),
        // which brings the settings back; so does the transfer of an exposure the cancel kept.
        if (m_pUI != nullptr && !m_bTransferInProgress && !bExposureKept)
            backToStandby();
    }
    popWaitCursor();
}

void MainForm::OnButtonScanEvent()
{
    if (closeRequested())
    {
        logger()->Info("MainForm::customEvent the application was asked to close the source: Scan ignored");
        backToStandby();
    }
    else if (m_eSensorState == tSensorState::Armed || m_bTransferInProgress)
    {
        // A second Scan while the first one runs: the sensors are armed already.
        logger()->Info("MainForm::customEvent a scan is running already: Scan ignored");
    }
    else
    {
        // "Armed" before the call: the whole road of the image may run inside it (a manager that
        // calls the application back at once), and its end shows "Standby" again.
        SetSensorState(tSensorState::Armed);
        if (!startScan() && m_pUI != nullptr)
        {
            // Nothing armed: the settings, Scan and About come back, so that the user can change a
            // setting or try again, and the box tells why.
            backToStandby();
            popWaitCursor();
            showScanError(m_pUI->LastScanError());
            return;
        }
    }
    popWaitCursor();
}

void MainForm::OnButtonSaveEvent()
{
    if (m_bSetup)
    {
        SaveSettings();
        // A sensor that refused its parameters (or whose file could not be written) has been shown
        // to the user: nothing is taken over, the dialog stays for another try or Cancel.
        const ApplyResult result = ApplyParams();
        if (result == ApplyResult::DialogGone)
            return;
        if (result != ApplyResult::Applied)
        {
            popWaitCursor();
            return;
        }
        // Taken over: a later Cancel or close of this dialog keeps them.
        if (CSettings* pSettings = Settings())
            m_SettingsAtOpen = SettingsSnapshot::Take(*pSettings);
    }
    if (m_pUI != nullptr)
        m_pUI->Save();
    popWaitCursor();
}

void MainForm::OnDoXferReadyEvent(unsigned int uScanTag)
{
    if (uScanTag != m_uScanTag.load())
    {
        logger()->Info("MainForm::customEvent QEventDoXferReadyType of a cancelled scan: dropped");
        return;
    }
    if (m_bTransferInProgress)
    {
        // The sensors re-armed between two transfers of this scan: the application already knows.
        logger()->Info("MainForm::customEvent QEventDoXferReadyType during the transfers: nothing to tell");
        return;
    }
    if (m_pUI == nullptr)
        return;
    UpdateCtrlsOnXferReadyOrScanClick();
    // Set before the call: the application may transfer every image from inside it (a manager that
    // calls it back at once), and the end of the last transfer, handled there, clears it.
    SetTransferInProgress(true);
    if (!m_pUI->DoXferReady())
    {
        // The application refused the image (or the source was not ready for it): no transfer will
        // end this scan, so it ends here.
        SetTransferInProgress(false);
        if (m_pUI != nullptr)
        {
            backToStandby();
            showScanErrorsLater();
        }
    }
}

void MainForm::OnEndLastTransferEvent()
{
    SetTransferInProgress(false);
    backToStandby();
    // Inside the source's end of transfer: the box comes later, once that call has returned.
    showScanErrorsLater();
}

void MainForm::OnAcquisitionFailedEvent(unsigned int uScanTag, const std::string& strError)
{
    if (uScanTag != m_uScanTag.load())
    {
        logger()->Info("MainForm::customEvent QEventAcquisitionFailedType of a cancelled scan: dropped");
        return;
    }
    // One sensor's failure is not the scan's while another sensor may still deliver: its text waits
    // for the end of the scan, which shows every one kept.
    m_vecScanErrors.push_back(strError);
    if (m_bTransferInProgress)
    {
        // The application waits for the image, or ends the transfer: the source answers it (with the
        // image of another sensor, or the failure), and the end of the series brings the dialog back.
        logger()->Info(
            "MainForm::customEvent QEventAcquisitionFailedType during a transfer: shown at its end");
        return;
    }
    if (m_pUI == nullptr)
        return;
    if (m_pUI->IsAcquisitionPending())
    {
        logger()->Info(
            "MainForm::customEvent QEventAcquisitionFailedType while another sensor still waits: the scan "
            "goes on");
        return;
    }
    // No sensor is left waiting: the scan ends in Standby, with what every failed sensor said.
    const std::string strErrors = takeScanErrors();
    cancelScan(false);
    if (m_pUI == nullptr)
        return;
    backToStandby();
    showScanError(strErrors);
}

void MainForm::OnShowScanErrorsEvent(unsigned int uScanTag, const std::string& strErrors)
{
    // A cancel or a new scan since: the user has moved on, and the log keeps the errors.
    if (m_bCancelling || uScanTag != m_uScanTag.load() || m_pUI == nullptr)
    {
        logger()->Info("MainForm::customEvent QEventShowScanErrorsType of a cancelled scan: dropped");
        return;
    }
    showScanError(strErrors);
}

std::string MainForm::takeScanErrors()
{
    std::string strErrors;
    for (const std::string& strError : m_vecScanErrors)
    {
        if (strError.empty())
            continue;
        if (!strErrors.empty())
            strErrors += '\n';
        strErrors += strError;
    }
    m_vecScanErrors.clear();
    return strErrors;
}

void MainForm::showScanErrorsLater()
{
    if (m_vecScanErrors.empty())
        return;
    QCoreApplication::postEvent(this, new QEventShowScanErrors(m_uScanTag.load(), takeScanErrors()));
}

void MainForm::SetTransferInProgress(bool bInProgress)
{
    m_bTransferInProgress = bInProgress;
    // The sensor tab's Apply and Cancel wait for the transfer's end.
    UpdateParamButtons();
}
