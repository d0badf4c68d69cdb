// MainForm: the sensor tab (the open sensors and their acquisition parameters).
#include "ui/MainForm.h"

#include "logging/Log.h"
#include "source/GuiParameters.h"
#include "ui/DialogLoop.h"
#include "ui/FailureText.h"
#include "ui/QT_UI.h"
#include "ui_MainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVariant>

#include <cstddef>
#include <string>

namespace
{
using logs::logger;

struct ComboItem
{
    const char* pszText; // translated in the "MainForm" context
    int nValue;
};

const ComboItem kBinning[] = {{"No binning", 0}, {"Binning 2x2", 1}};
const ComboItem kTriggerMode[] = {{"XVIS_detection", 0}, {"TWI_request_detection", 1}};
const ComboItem kIntegrationMode[] = {
    {"TWI_adjustment", 0}, {"X detection duration", 1}, {"Max betwween TWI and X detection", 2}};
const ComboItem kGain[] = {{"x1.0", 0}, {"x1.14", 1}, {"x1.32", 2}, {"x1.59", 3},
                           {"x2.0", 4}, {"x2.67", 5}, {"x4.0", 6},  {"x8.0", 7}};
const ComboItem kChainOffsetSelection[] = {{"Computed_by_COC", 0}, {"Manual", 1}};
const ComboItem kDoseOptimization[] = {{"Low Dose", 0}, {"Extended Dose", 1}};
const int kXvisThresholds[] = {0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 250, 300, 400, 550, 800};

template <std::size_t N> void appendItems(QComboBox* pCombo, const ComboItem (&items)[N])
{
    for (const ComboItem& item : items)
        pCombo->insertItem(pCombo->count(), QIcon(), QCoreApplication::translate("MainForm", item.pszText),
                           QVariant(item.nValue));
}

// The SDK's names and serials are bytes of its own: shown as they are, never read as markup.
void setSdkText(QLabel* pLabel, const std::string& strText)
{
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setText(QString::fromLatin1(strText.data(), static_cast<int>(strText.size())));
}
} // namespace

void MainForm::UpdateParamFromDevice()
{
    if (m_pGuiParameters == nullptr)
        return;
    const std::size_t nDevices = m_pGuiParameters->m_vecDeviceParameters.size();
    if (nDevices < 1 || nDevices > 2)
        return;
    m_nSensorTabDevices = static_cast<int>(nDevices);

    ui->radioButtonSensor1->setChecked(true);
    ui->radioButtonSensor2->setEnabled(nDevices == 2);
    ui->radioButtonSize1->setEnabled(false);
    ui->radioButtonSize2->setEnabled(false);

    appendItems(ui->comboBoxBinning, kBinning);
    appendItems(ui->comboBoxTriggerMode, kTriggerMode);
    for (int nThreshold : kXvisThresholds)
        ui->comboBoxXvisDetectionThreshold->insertItem(
            ui->comboBoxXvisDetectionThreshold->count(), QIcon(),
            QCoreApplication::translate("MainForm", (std::to_string(nThreshold) + " mV").c_str()),
            QVariant(nThreshold));
    appendItems(ui->comboBoxIntegrationMode, kIntegrationMode);
    ui->spinBoxIntegrationTime->setRange(0, 29175);
    ui->spinBoxIntegrationTime->setSingleStep(1);
    appendItems(ui->comboBoxGain, kGain);
    appendItems(ui->comboBoxChainOffsetSelection, kChainOffsetSelection);
    ui->spinBoxManualChainOffset->setRange(-250, 249);
    ui->spinBoxManualChainOffset->setSingleStep(1);
    appendItems(ui->comboBoxDoseOptimization, kDoseOptimization);

    // Connected after the items, so that filling the boxes runs no slot.
    connect(ui->radioButtonSensor1, &QRadioButton::toggled, this, &MainForm::OnRadioButtonDeviceToggled);
    connect(ui->radioButtonSensor2, &QRadioButton::toggled, this, &MainForm::OnRadioButtonDeviceToggled);
    const auto indexChanged = qOverload<int>(&QComboBox::currentIndexChanged);
    connect(ui->comboBoxBinning, indexChanged, this, &MainForm::OnBinning);
    connect(ui->comboBoxTriggerMode, indexChanged, this, &MainForm::OnTriggerMode);
    connect(ui->comboBoxXvisDetectionThreshold, indexChanged, this, &MainForm::OnXvisDetectionThreshold);
    connect(ui->checkBoxAutoRearm, &QCheckBox::stateChanged, this, &MainForm::OnAutoRearm);
    connect(ui->comboBoxIntegrationMode, indexChanged, this, &MainForm::OnIntegrationMode);
    connect(ui->comboBoxGain, indexChanged, this, &MainForm::OnGain);
    connect(ui->spinBoxIntegrationTime, qOverload<int>(&QSpinBox::valueChanged), this,
            &MainForm::OnIntegrationTime);
    connect(ui->spinBoxManualChainOffset, qOverload<int>(&QSpinBox::valueChanged), this,
            &MainForm::OnManualChainOffset);
    // The index the signal passes is the item's value.
    connect(ui->comboBoxChainOffsetSelection, indexChanged, this, &MainForm::OnChainOffsetSelection);
    connect(ui->comboBoxDoseOptimization, indexChanged, this, &MainForm::OnDoseOptimization);
    connect(ui->pushButtonApply, &QPushButton::clicked, this, &MainForm::OnButtonApplyParams);
    connect(ui->pushButtonCancel, &QPushButton::clicked, this, &MainForm::OnButtonCancelsParams);

    for (int i = 0; i < m_nSensorTabDevices; ++i)
        m_DeviceParameters[i] =
            m_pGuiParameters->m_vecDeviceParameters[static_cast<std::size_t>(i)].GetParameters();
    OnDeviceChanged(ShownDeviceIndex());
}

void MainForm::OnDeviceChanged(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_nSensorTabDevices)
        return;
    const GuiDeviceParameters& device =
        m_pGuiParameters->m_vecDeviceParameters[static_cast<std::size_t>(nIndex)];
    setSdkText(ui->labelDeviceName, device.GetDeviceName());
    setSdkText(ui->labelSerialNumber, device.GetSerialNumber());
    switch (device.GetDeviceType())
    {
    case tSensorType::Size2:
        ui->radioButtonSize2->setChecked(true);
        break;
    case tSensorType::Size1:
        ui->radioButtonSize1->setChecked(true);
        break;
    default:
        break; // an unknown size: the previous sensor's stays shown
    }
    RestoreSensorSettings(nIndex);
    m_bParamsEdited = false;
    UpdateParamButtons();
}

void MainForm::RestoreSensorSettings(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_nSensorTabDevices)
        return;
    // Each change of a widget runs its slot, which writes the shown value back into this copy: the
    // fields are read from it one at a time, never from an older snapshot.
    _tDeviceParameters& copy = m_DeviceParameters[nIndex];
    ui->checkBoxAutoRearm->setChecked(copy.AutoRearm != 0);
    SetComboBoxValue(copy.Binning, ui->comboBoxBinning);
    SetComboBoxValue(copy.TriggerMode, ui->comboBoxTriggerMode);
    SetComboBoxValue(copy.XvisDetectionThreshold, ui->comboBoxXvisDetectionThreshold);
    SetComboBoxValue(copy.IntegrationMode, ui->comboBoxIntegrationMode);
    ui->spinBoxIntegrationTime->setValue(copy.IntegrationTime);
    // A value outside the box's range is shown clamped, and the clamped value is the one applied,
    // also when the box already showed it (then no slot runs).
    copy.IntegrationTime = ui->spinBoxIntegrationTime->value();
    SetComboBoxValue(copy.Gain, ui->comboBoxGain);
    SetComboBoxValue(copy.ChainOffsetSelection, ui->comboBoxChainOffsetSelection);
    ui->spinBoxManualChainOffset->setValue(copy.ManualChainOffset);
    copy.ManualChainOffset = ui->spinBoxManualChainOffset->value();
    ui->spinBoxManualChainOffset->setEnabled(copy.ChainOffsetSelection == 1);
    SetComboBoxValue(copy.DoseOptimization, ui->comboBoxDoseOptimization);
}

int MainForm::ShownDeviceIndex() const
{
    return ui->radioButtonSensor1->isChecked() ? 0 : 1;
}

void MainForm::SetShownParameter(std::int32_t _tDeviceParameters::*pField, int value)
{
    m_DeviceParameters[ShownDeviceIndex()].*pField = value;
    OnParametersChanged();
}

void MainForm::UpdateParamButtons()
{
    // A transfer reads the sensors' image and size: nothing may change them until it has ended.
    const bool bEnabled = m_bParamsEdited && !m_bTransferInProgress && !closeRequested();
    ui->pushButtonApply->setEnabled(bEnabled);
    ui->pushButtonCancel->setEnabled(bEnabled);
}

// ---- The value slots --------------------------------------------------------------------------

void MainForm::OnIntegrationMode()
{
    SetShownParameter(&_tDeviceParameters::IntegrationMode,
                      ui->comboBoxIntegrationMode->currentData().toInt());
}

void MainForm::OnIntegrationTime()
{
    SetShownParameter(&_tDeviceParameters::IntegrationTime, ui->spinBoxIntegrationTime->value());
}

void MainForm::OnBinning()
{
    SetShownParameter(&_tDeviceParameters::Binning, ui->comboBoxBinning->currentData().toInt());
}

void MainForm::OnTriggerMode()
{
    SetShownParameter(&_tDeviceParameters::TriggerMode, ui->comboBoxTriggerMode->currentData().toInt());
}

void MainForm::OnXvisDetectionThreshold()
{
    SetShownParameter(&_tDeviceParameters::XvisDetectionThreshold,
                      ui->comboBoxXvisDetectionThreshold->currentData().toInt());
}

void MainForm::OnChainOffsetSelection(int nIndex)
{
    // The item values are the indexes.
    ui->spinBoxManualChainOffset->setEnabled(nIndex == 1);
    SetShownParameter(&_tDeviceParameters::ChainOffsetSelection, nIndex);
}

void MainForm::OnManualChainOffset()
{
    SetShownParameter(&_tDeviceParameters::ManualChainOffset, ui->spinBoxManualChainOffset->value());
}

void MainForm::OnAutoRearm()
{
    SetShownParameter(&_tDeviceParameters::AutoRearm, ui->checkBoxAutoRearm->isChecked() ? 1 : 0);
}

void MainForm::OnGain()
{
    SetShownParameter(&_tDeviceParameters::Gain, ui->comboBoxGain->currentData().toInt());
}

void MainForm::OnDoseOptimization()
{
    SetShownParameter(&_tDeviceParameters::DoseOptimization,
                      ui->comboBoxDoseOptimization->currentData().toInt());
}

// ---- Apply and Cancel -------------------------------------------------------------------------

void MainForm::OnButtonApplyParams()
{
    ApplyParams();
}

MainForm::ApplyResult MainForm::ApplyParams()
{
    // Its texts say OnButtonApplyParams, the Apply button's slot, on purpose.
    if (m_pUI == nullptr)
        return ApplyResult::NotApplied; // retired: the source is being disabled
    if (m_bTransferInProgress)
    {
        logger()->Warn("MainForm::OnButtonApplyParams refused: a transfer is under way");
        return ApplyResult::NotApplied;
    }
    if (m_bApplying)
    {
        logger()->Warn("MainForm::OnButtonApplyParams refused: an Apply is under way");
        return ApplyResult::NotApplied;
    }
    if (closeRequested())
    {
        logger()->Warn(
            "MainForm::OnButtonApplyParams refused: the application was asked to close the source");
        return ApplyResult::NotApplied;
    }
    // A sensor that was exposed reads its image out or holds it: new parameters would change it
    // under that image, and re-arming would collide with it. The edits wait for the scan's end.
    if (m_pUI->HasExposureTaken())
    {
        logger()->Warn("MainForm::OnButtonApplyParams refused: an exposure is still to be transferred");
        return ApplyResult::NotApplied;
    }
    // Set by hand, not by a guard object: where the dialog went inside a loop, nothing of it may be
    // written on the way out.
    m_bApplying = true;

    // A sensor whose parameters change while it is armed would deliver an image of the new size
    // into a scan that expects the old one: whatever is armed is stopped first and armed again
    // afterwards. Only what was armed is restarted, so a scan that the dialog held back (Auto Scan
    // with a flat-field download refused) is not started here.
    const bool bStopScan = !m_bSetup && m_eSensorState == tSensorState::Armed;
    if (bStopScan)
    {
        logger()->Info("MainForm::OnButtonApplyParams => CancelAcquisition");
        pushWaitCursor();
        // The cancel, and the processing after it, run the host's events: the application may
        // disable the source meanwhile. "Standby" only afterwards: a Scan click handled in there
        // is still refused as one whose scan runs.
        DialogLoop loop(*this);
        const bool bExposureKept = cancelScan(false);
        loop.ProcessEvents();
        if (!loop.IsDialogAttached())
            return ApplyResult::DialogGone;
        if (bExposureKept)
        {
            // Exposed during the cancel: the scan goes on for that image, the edits stay pending.
            logger()->Warn("MainForm::OnButtonApplyParams refused: a sensor was exposed meanwhile");
            popWaitCursor();
            m_bApplying = false;
            return ApplyResult::NotApplied;
        }
        SetSensorState(tSensorState::Standby);
    }

    bool bSetFailed = false;
    bool bSaveFailed = false;
    std::string strNotSaved; // each file not written: its path and why, one a line
    for (int i = 0; i < m_nSensorTabDevices; ++i)
    {
        GuiDeviceParameters& device = m_pGuiParameters->m_vecDeviceParameters[static_cast<std::size_t>(i)];
        if (!device.SetParameters(m_DeviceParameters[i]))
        {
            // The sensor keeps its parameters: its file keeps those too, or the next enabling would
            // load parameters the sensor refused.
            bSetFailed = true;
            continue;
        }
        if (!device.SaveParameters(m_DeviceParameters[i]))
        {
            bSaveFailed = true;
            strNotSaved += (strNotSaved.empty() ? "" : "\n") + device.GetFileError();
        }
    }

    const bool bFailed = bSetFailed || bSaveFailed;
    if (bFailed)
    {
        // A file's path is the source's text: plain text, never markup.
        auto* pBox = new QMessageBox(
            QMessageBox::Critical, QCoreApplication::translate("MainForm", "Error"),
            FailureText(QCoreApplication::translate("MainForm", bSetFailed ? "Error writing parameters"
                                                                           : "Error saving parameters"),
                        strNotSaved),
            QMessageBox::Ok, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        pBox->setTextFormat(Qt::PlainText);
        DialogLoop loop(*this);
        loop.Exec(pBox);
        if (!loop.IsDialogAttached())
            return ApplyResult::DialogGone;
        // The page shows what is in force.
        DropParameterEdits();
    }
    m_bParamsEdited = false;
    UpdateParamButtons();

    bool bRearmFailed = false;
    if (bStopScan)
    {
        logger()->Info("MainForm::OnButtonApplyParams => Scan()");
        popWaitCursor();
        // The arming notifies the dialog, which processes events: a second Apply among them is
        // still refused.
        bRearmFailed = !startScan();
        if (!bRearmFailed)
            SetSensorState(tSensorState::Armed);
    }
    m_bApplying = false;
    if (bRearmFailed && m_pUI != nullptr)
    {
        // The same way back as every other, and the reason in a box.
        backToStandby();
        if (!showScanError(m_pUI->LastScanError()))
            return ApplyResult::DialogGone;
    }
    return bFailed ? ApplyResult::NotApplied : ApplyResult::Applied;
}

void MainForm::OnButtonCancelsParams()
{
    if (m_bTransferInProgress || m_nSensorTabDevices == 0)
        return;
    DropParameterEdits();
    m_bParamsEdited = false;
    UpdateParamButtons();
}

void MainForm::DropParameterEdits()
{
    for (int i = 0; i < m_nSensorTabDevices; ++i)
        m_DeviceParameters[i] =
            m_pGuiParameters->m_vecDeviceParameters[static_cast<std::size_t>(i)].GetParameters();
    RestoreSensorSettings(ShownDeviceIndex());
}
