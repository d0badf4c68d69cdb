// MainForm: construction, the two layouts, the buttons and closing.
#include "ui/MainForm.h"

#include "logging/Log.h"
#include "settings/CSettings.h"
#include "settings/ReadSettingsFile.h"
#include "source/DialogNotifications.h"
#include "source/DynamicLoadQuorvik.h"
#include "source/GuiParameters.h"
#include "ui/About.h"
#include "ui/CustomEvents.h"
#include "ui/DialogLoop.h"
#include "ui/QT_UI.h"
#include "ui_MainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>

namespace
{
using logs::logger;
} // namespace

MainForm::MainForm(QT_UI* pUI, GuiParameters* pGuiParameters, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui_MainForm>()), m_pUI(pUI), m_pGuiParameters(pGuiParameters),
      m_bSetup(pUI->IsSetup())
{
    ui->setupUi(this);
    setWindowTitle(
        QCoreApplication::translate("MainForm", (GetTwainName() + " TWAIN DS").toUtf8().constData()));

    // Filled before any widget signal is connected: filling runs none of the settings' slots.
    LoadSettings(true);
    UpdateParamFromDevice();

    ui->lineEditNbImagesAcquired->setEnabled(false);
    XRayReadyCanBeSent(false);
    ui->checkBoxAutoRearm->hide();

    if (m_bSetup)
    {
        DisplayConfigurationDlg();
    }
    else
    {
        bool bAllFfc = true;
        if (m_pGuiParameters != nullptr)
        {
            for (const GuiDeviceParameters& device : m_pGuiParameters->m_vecDeviceParameters)
            {
                if (!device.IsFfcAvailable())
                {
                    logger()->Info("MainForm::MainForm FFC not available for device {}",
                                   device.GetDeviceName());
                    bAllFfc = false;
                    break;
                }
            }
        }
        if (!bAllFfc)
        {
            // The download comes first; no automatic scan after it, whatever Auto Scan says.
            QTimer::singleShot(1, this, &MainForm::DownloadFfcFromFlash);
            DisplayAcquisitionDlg(true);
        }
        else
        {
            const bool bAutoScan = ui->checkBoxAutoScan->isChecked();
            DisplayAcquisitionDlg(!bAutoScan);
            if (bAutoScan)
                QTimer::singleShot(1, this, &MainForm::DoScan);
        }
    }

    SetNbImagesAcquired(true);
    ui->pPushButton_Help->hide();
    ui->lineEditSensorState->setEnabled(false);
    // The compact layout of a scan squeezes the field: it keeps room for the longer of its two words,
    // which would otherwise show cut ("med" for "Armed").
    const QFontMetrics metrics(ui->lineEditSensorState->font());
    const int textWidth =
        std::max(metrics.horizontalAdvance(QCoreApplication::translate("MainForm", "Standby")),
                 metrics.horizontalAdvance(QCoreApplication::translate("MainForm", "Armed")));
    ui->lineEditSensorState->setMinimumWidth(
        std::min(textWidth + 2 * metrics.averageCharWidth() + 8, ui->lineEditSensorState->maximumWidth()));

    connect(ui->pPushButton_Scan, &QPushButton::clicked, this, &MainForm::OnPushButton_Scan_clicked);
    connect(ui->pPushButton_Save, &QPushButton::clicked, this, &MainForm::OnPushButton_Save_clicked);
    connect(ui->pPushButton_Cancel, &QPushButton::clicked, this, &MainForm::OnPushButton_Cancel_clicked);
    connect(ui->pPushButton_Help, &QPushButton::clicked, this, &MainForm::OnPushButton_Help_clicked);
    connect(ui->pPushButton_About, &QPushButton::clicked, this, &MainForm::OnPushButton_About_clicked);
    connect(ui->checkBoxAutoScan, &QCheckBox::stateChanged, this, &MainForm::OnAutoScan);
    connect(ui->checkBoxInfiniteImages, &QCheckBox::stateChanged, this, &MainForm::OnEnableInfiniteImages);
    connect(ui->spinBoxXferCount, qOverload<int>(&QSpinBox::valueChanged), this, &MainForm::OnXferCount);
    ConnectSettingsTab();

    ui->comboBoxCurrentBank->setEnabled(false);
    ui->groupBox_XferCount->setVisible(gbAllowGuiXferCountChange);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // Last: from here on the source's notifications reach this dialog.
    m_pNotifications = m_pUI->Notifications();
    if (m_pNotifications != nullptr)
        m_pNotifications->SetReceiver(this);
}

MainForm::~MainForm()
{
    logger()->Info("Enter MainForm::~MainForm");
    // A box still open in a handler's loop goes with the dialog; its loop returns afterwards.
    closeLoops();
    if (m_pNotifications != nullptr)
        m_pNotifications->RemoveReceiver(this);
    m_pNotifications = nullptr;
    // The clicks whose work is still queued are dropped with the dialog: so are their cursors.
    popAllWaitCursors();
    // The widgets are deleted by QWidget's destructor, after this one: a signal one of them sends on
    // the way would reach a slot of a dialog that is gone, since a typed connection, unlike a string
    // one, does not check that its receiver is still whole.
    for (QObject* pChild : findChildren<QObject*>())
        pChild->disconnect(this);
}

void MainForm::Retire()
{
    if (m_pNotifications != nullptr)
        m_pNotifications->RemoveReceiver(this);
    m_pNotifications = nullptr;
    m_pUI = nullptr;
    // No box of a source that is being disabled stays on the screen.
    closeLoops();
    hide();
    // Any button's work still queued must not reach the source.
    QCoreApplication::removePostedEvents(this);
    popAllWaitCursors();
}

void MainForm::RegisterLoop(DialogLoop* pLoop)
{
    m_vecLoops.push_back(pLoop);
}

void MainForm::UnregisterLoop(DialogLoop* pLoop)
{
    m_vecLoops.erase(std::remove(m_vecLoops.begin(), m_vecLoops.end(), pLoop), m_vecLoops.end());
}

void MainForm::closeLoops()
{
    // Closing a box changes nothing of the list: its loop returns only once control gets back to it.
    for (DialogLoop* pLoop : m_vecLoops)
        pLoop->Close();
}

// ---- Layouts and displays ---------------------------------------------------------------------

void MainForm::DisplayAcquisitionDlg(bool bShowScan)
{
    ui->tabWidgetSettings->show();
    ui->pPushButton_About->setEnabled(true);
    ui->pPushButton_Scan->setVisible(bShowScan);
    ui->pPushButton_Save->hide();
    SetSensorState(tSensorState::Standby);
    ui->groupBox_ImageAcquisition->show();
    UpdateAcquisitionXferCount();
    ui->lineEditXferCount->setEnabled(false);
    ui->pushButtonApply->show();
    ui->pushButtonCancel->show();
    SetNbImagesAcquired(true);
    adjustSize();
}

void MainForm::DisplayConfigurationDlg()
{
    ui->tabWidgetSettings->show();
    ui->pPushButton_About->setEnabled(true);
    ui->groupBox_ImageAcquisition->hide();
    ui->pPushButton_Scan->hide();
    ui->pPushButton_Save->show();
    ui->pPushButton_Save->setEnabled(false);
    ui->pushButtonApply->hide();
    ui->pushButtonCancel->hide();
    adjustSize();
}

void MainForm::UpdateCtrlsOnXferReadyOrScanClick()
{
    ui->tabWidgetSettings->hide();
    ui->pPushButton_Scan->hide();
    ui->pPushButton_About->hide();
    adjustSize();
}

void MainForm::UpdateCtrlsOnEndLastTransfer()
{
    ui->tabWidgetSettings->show();
    ui->pPushButton_Scan->setVisible(!ui->checkBoxAutoScan->isChecked());
    ui->pPushButton_About->show();
    adjustSize();
}

void MainForm::SetSensorState(tSensorState eState)
{
    switch (eState)
    {
    case tSensorState::Standby:
        ui->lineEditSensorState->setText(QCoreApplication::translate("MainForm", "Standby"));
        break;
    case tSensorState::Armed:
        ui->lineEditSensorState->setText(QCoreApplication::translate("MainForm", "Armed"));
        break;
    default:
        return;
    }
    m_eSensorState = eState;
}

void MainForm::SetNbImagesAcquired(bool bReset)
{
    unsigned int u32NbImages = 0;
    if (!bReset)
    {
        bool bOk = false;
        u32NbImages = ui->lineEditNbImagesAcquired->text().toUInt(&bOk);
        if (!bOk)
            u32NbImages = 0;
        ++u32NbImages;
    }
    logger()->Info("MainForm::SetNbImagesAcquired (bReset={}) u32NbImages={}", bReset, u32NbImages);
    ui->lineEditNbImagesAcquired->setText(QString::number(u32NbImages));
}

void MainForm::XRayReadyCanBeSent(bool bCanBeSent)
{
    logger()->Info("MainForm::XRayReadyCanBeSent={}", bCanBeSent);
    ui->labelXrayReady->setPixmap(QPixmap(bCanBeSent ? QStringLiteral(":/images/button_Green.png")
                                                     : QStringLiteral(":/images/button_Red.png")));
}

void MainForm::UpdateAcquisitionXferCount()
{
    if (ui->checkBoxInfiniteImages->isChecked())
        ui->lineEditXferCount->setText(QCoreApplication::translate("MainForm", "Infinite"));
    else
        ui->lineEditXferCount->setText(QString::number(ui->spinBoxXferCount->value()));
}

void MainForm::OnSettingsChanged()
{
    ui->spinBoxXferCount->setEnabled(!ui->checkBoxInfiniteImages->isChecked());
    if (m_bSetup)
        ui->pPushButton_Save->setEnabled(true);
}

void MainForm::OnParametersChanged()
{
    if (!m_bSetup)
    {
        m_bParamsEdited = true;
        UpdateParamButtons();
    }
    else
    {
        ui->pPushButton_Save->setEnabled(true);
    }
}

void MainForm::OnRadioButtonDeviceToggled()
{
    OnDeviceChanged(ui->radioButtonSensor1->isChecked() ? 0 : 1);
}

// ---- Buttons ----------------------------------------------------------------------------------

void MainForm::OnPushButton_Scan_clicked()
{
    // The log keeps the slot's old name, on_pPushButton_Scan_clicked, on purpose.
    logger()->Info("Enter MainForm::on_pPushButton_Scan_clicked");
    pushWaitCursor();
    ui->tabWidgetSettings->hide();
    ui->pPushButton_Scan->hide();
    ui->pPushButton_About->hide();
    adjustSize();
    QCoreApplication::postEvent(this, new QEventButtonScanClicked());
    logger()->Info("Leave MainForm::on_pPushButton_Scan_clicked");
}

void MainForm::DoScan()
{
    if (m_pUI == nullptr || closeRequested())
    {
        logger()->Info("MainForm::DoScan the dialog is closing: no automatic scan");
        return;
    }
    // As the Scan button's work, but changing no other widget and setting no cursor.
    SetSensorState(tSensorState::Armed);
    if (!startScan() && m_pUI != nullptr)
    {
        backToStandby();
        showScanError(m_pUI->LastScanError());
    }
}

void MainForm::OnPushButton_Save_clicked()
{
    logger()->Info("Enter MainForm::OnPushButton_Save_clicked");
    pushWaitCursor();
    QCoreApplication::postEvent(this, new QEventButtonSaveClicked());
    logger()->Info("Leave MainForm::OnPushButton_Save_clicked");
}

void MainForm::OnPushButton_Cancel_clicked()
{
    // The log keeps the slot's old name, on_pPushButton_Cancel_clicked, on purpose.
    logger()->Info("Enter MainForm::on_pPushButton_Cancel_clicked");
    pushWaitCursor();
    ui->pPushButton_Cancel->setEnabled(false);
    QCoreApplication::postEvent(this, new QEventButtonCancelClicked());
    logger()->Info("Leave MainForm::on_pPushButton_Cancel_clicked");
}

void MainForm::OnPushButton_Help_clicked() {}

void MainForm::OnPushButton_About_clicked()
{
    DialogLoop loop(*this);
    loop.Exec(new About(nullptr));
}

void MainForm::pushWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++m_nWaitCursors;
}

void MainForm::popWaitCursor()
{
    if (m_nWaitCursors == 0)
        return;
    --m_nWaitCursors;
    QApplication::restoreOverrideCursor();
}

void MainForm::popAllWaitCursors()
{
    while (m_nWaitCursors > 0)
        popWaitCursor();
}

// ---- Scanning ---------------------------------------------------------------------------------

bool MainForm::startScan()
{
    if (m_pUI == nullptr)
        return false;
    // Whatever an earlier scan still has queued is stale from now on.
    m_uScanTag.fetch_add(1);
    m_vecScanErrors.clear();
    return m_pUI->Scan();
}

bool MainForm::cancelScan(bool bDoCloseRequestEvent)
{
    if (m_pUI == nullptr)
        return false;
    // The cancel processes the dialog's events while it waits for the acquisition threads: what the
    // scan posted meanwhile (a transfer-ready, a sensor's failure) waits until it is over
    // (customEvent), and is then handled or dropped as stale.
    m_bCancelling = true;
    m_pUI->CancelAcquisition(bDoCloseRequestEvent);
    m_bCancelling = false;
    if (m_pUI == nullptr)
        return false;
    // An exposure taken is the patient's: the cancel kept it, and the scan goes on until it is
    // transferred, its transfer-ready (posted already, or still to come) included.
    if (m_pUI->HasExposureTaken())
    {
        logger()->Info(
            "MainForm::cancelScan a sensor was exposed: its image is transferred before the scan ends");
        return true;
    }
    // Counted after the cancel, which has waited for the threads: what they posted carries an older
    // number.
    m_uScanTag.fetch_add(1);
    m_vecScanErrors.clear();
    return false;
}

void MainForm::backToStandby()
{
    if (m_bSetup)
        return;
    UpdateCtrlsOnEndLastTransfer();
    XRayReadyCanBeSent(false);
    SetSensorState(tSensorState::Standby);
    if (closeRequested())
        ui->pPushButton_Scan->setEnabled(false);
    UpdateParamButtons();
}

bool MainForm::closeRequested() const
{
    return m_pUI != nullptr && m_pUI->IsCloseRequested();
}

bool MainForm::showScanError(const std::string& strError)
{
    // The SDK's 8-bit text, with the sensor's name in it: Latin-1, as the sensor tab reads names.
    const QString text =
        strError.empty()
            ? QCoreApplication::translate("MainForm", "The scan was stopped by an error of the sensor.")
            : QString::fromLatin1(strError.data(), static_cast<int>(strError.size()));
    logger()->Error("MainForm::showScanError {}", text.toStdString());
    auto* pBox = new QMessageBox(QMessageBox::Critical, QCoreApplication::translate("MainForm", "Error"),
                                 text, QMessageBox::Ok, this);
    pBox->setTextFormat(Qt::PlainText);
    DialogLoop loop(*this);
    loop.Exec(pBox);
    return loop.IsDialogAttached();
}

// ---- Closing ----------------------------------------------------------------------------------

void MainForm::closeEvent(QCloseEvent* pEvent)
{
    logger()->Info("Enter MainForm::closeEvent");
    RestoreSettingsAtOpen();
    // The dialog stays until the source is disabled: ask the application for that.
    if (m_pUI != nullptr)
    {
        const bool bExposureKept = cancelScan(true);
        if (m_pUI != nullptr && !m_bTransferInProgress && !bExposureKept)
            backToStandby();
    }
    pEvent->ignore();
    logger()->Info("Leave MainForm::closeEvent");
}

void MainForm::reject()
{
    // Escape: the same way as the window's close button; the dialog stays shown.
    close();
}

void MainForm::hideEvent(QHideEvent* pEvent)
{
    QDialog::hideEvent(pEvent);
    // The window system hides a minimised window: that is told by changeEvent. A retired dialog is
    // hidden by its teardown, no close of the user's. Any other hiding (a host hiding our window)
    // is a close.
    if (pEvent->spontaneous() || m_pUI == nullptr || isMinimized())
        return;
    QCoreApplication::postEvent(this, new QCloseEvent());
}

void MainForm::changeEvent(QEvent* pEvent)
{
    QDialog::changeEvent(pEvent);
    if (pEvent->type() != QEvent::WindowStateChange || m_pUI == nullptr)
        return;
    // Qt tells a minimise twice (the widget's own state, then the window system's echo), both times
    // from an unminimised state: the dialog remembers that it took it already.
    if (!isMinimized())
    {
        m_bMinimised = false;
        return;
    }
    if (m_bMinimised)
        return;
    m_bMinimised = true;
    // Minimising is a close (one close request); the window itself stays, minimised, until the
    // source is disabled.
    QCoreApplication::postEvent(this, new QCloseEvent());
}
