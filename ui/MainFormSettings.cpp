// MainForm: the settings tab (general settings, processing settings and presets).
#include "ui/MainForm.h"

#include "logging/Log.h"
#include "settings/CSettings.h"
#include "source/GuiParameters.h"
#include "ui_MainForm.h"

namespace
{
logs::Log* logger()
{
    return logs::Log::getInstance();
}
} // namespace

CSettings* MainForm::Settings() const
{
    return m_pGuiParameters != nullptr ? m_pGuiParameters->m_TwainParameters.GetSettings() : nullptr;
}

void MainForm::LoadSettings(bool bInitialize)
{
    CSettings* pSettings = Settings();
    if (pSettings == nullptr)
        return;
    ui->checkBoxAutoScan->setChecked(pSettings->getAutoScan());
    logger()->Info("MainForm::LoadSettings AutoScan={}", ui->checkBoxAutoScan->isChecked());

    // TODO: the eight processing switches, the processing parameters with their ranges and labels,
    // the flip, rotation and bank combos.

    logger()->Info("MainForm::LoadSettings i16XferCount={}", pSettings->getXferCount());
    if (pSettings->getXferCount() == 0 || pSettings->getXferCount() < -1)
        pSettings->setXferCount(1);
    if (bInitialize)
    {
        ui->spinBoxXferCount->setRange(1, 32767);
        ui->spinBoxXferCount->setSingleStep(1);
    }
    ui->checkBoxInfiniteImages->setChecked(pSettings->getXferCountInfinite());
    ui->spinBoxXferCount->setValue(pSettings->getXferCount());
    ui->spinBoxXferCount->setEnabled(!ui->checkBoxInfiniteImages->isChecked());
}

void MainForm::OnAutoScan()
{
    // The Scan button's visibility is decided when the dialog opens and at the end of the last
    // transfer, not here.
    if (CSettings* pSettings = Settings())
        pSettings->setAutoScan(ui->checkBoxAutoScan->isChecked());
    OnSettingsChanged();
}

void MainForm::OnEnableInfiniteImages()
{
    if (CSettings* pSettings = Settings())
        pSettings->setXferCountInfinite(ui->checkBoxInfiniteImages->isChecked());
    OnSettingsChanged();
}

void MainForm::OnXferCount()
{
    if (CSettings* pSettings = Settings())
        pSettings->setXferCount(ui->spinBoxXferCount->value());
    OnSettingsChanged();
}

void MainForm::SaveSettings()
{
    // TODO: write every settings widget into the settings object (Auto Scan, the switches, the
    // parameters, flip and rotation, the transfer count).
    UpdateAcquisitionXferCount();
}
