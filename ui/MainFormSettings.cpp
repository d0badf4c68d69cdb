// MainForm: the settings tab (general settings, processing settings and presets).
#include "ui/MainForm.h"

#include "logging/Log.h"
#include "settings/CSettings.h"
#include "settings/XferCount.h"
#include "source/GuiParameters.h"
#include "ui/DialogLoop.h"
#include "ui/FailureText.h"
#include "ui_MainForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <vector>

namespace
{
using logs::logger;

QString Translated(const char* pszText)
{
    return QCoreApplication::translate("MainForm", pszText);
}

// The characters of a bank name the bank combo makes room for.
constexpr int kBankNameShownLength = 24;

// A menu entry shows '&' as the mark of its shortcut letter: a bank name's own '&' is doubled so the
// entry reads as the name does.
QString MenuText(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The slot that writes a row's widget into the settings object.
using SettingSlot = void (MainForm::*)();

// One processing parameter shown in a double spin box, in the order the tab fills them.
struct DoubleRow
{
    double (CSettings::*get)() const;
    void (CSettings::*set)(double);
    QDoubleSpinBox* Ui_MainForm::*box;
    QLabel* Ui_MainForm::*label;
    double min;
    double max;
    double step;
    int decimals;
    SettingSlot slot;
};

// The brightness runs from -32767 to 32768 in whole steps; the gamma shows 3 decimals while it steps
// by 0.01.
const DoubleRow kDoubleRows[] = {
    {&CSettings::getHistoStretchLowerTreshold, &CSettings::setHistoStretchLowerTreshold,
     &Ui_MainForm::doubleSpinBoxHistoDark, &Ui_MainForm::label_HistoStretchLowerTreshold, 0, 50, 0.01, 2,
     &MainForm::OnHistoDark},
    {&CSettings::getHistoStretchUpperTreshold, &CSettings::setHistoStretchUpperTreshold,
     &Ui_MainForm::doubleSpinBoxHistoWhite, &Ui_MainForm::label_HistoStretchUpperTreshold, 0, 50, 0.01, 2,
     &MainForm::OnHistoWhite},
    {&CSettings::getSharpnessK, &CSettings::setSharpnessK, &Ui_MainForm::doubleSpinBoxSharpnessK,
     &Ui_MainForm::label_SharpnessK, 1, 30, 0.05, 2, &MainForm::OnSharpnessK},
    {&CSettings::getSharpenessSigmaOfGaussianMaskBF, &CSettings::setSharpenessSigmaOfGaussianMaskBF,
     &Ui_MainForm::doubleSpinBoxSharpnessSigmaOfGaussianMaskBF,
     &Ui_MainForm::label_SharpnessSigmaOfGaussianMaskBF, 0.1, 3, 0.05, 2,
     &MainForm::OnSharpenessSigmaOfGaussianMaskBF},
    {&CSettings::getSharpenessSigmaOfGaussianMaskHF, &CSettings::setSharpenessSigmaOfGaussianMaskHF,
     &Ui_MainForm::doubleSpinBoxSharpnessSigmaOfGaussianMaskHF,
     &Ui_MainForm::label_SharpnessSigmaOfGaussianMaskHF, 0.1, 3, 0.05, 2,
     &MainForm::OnSharpenessSigmaOfGaussianMaskHF},
    {&CSettings::getContrast, &CSettings::setContrast, &Ui_MainForm::doubleSpinBoxContrast,
     &Ui_MainForm::label_Contrast, 0.1, 2, 0.05, 2, &MainForm::OnContrast},
    {&CSettings::getBrightness, &CSettings::setBrightness, &Ui_MainForm::doubleSpinBoxBrightness,
     &Ui_MainForm::label_Brightness, -32767, 32768, 1, 0, &MainForm::OnBrightness},
    {&CSettings::getDisplayEnhancementCurve, &CSettings::setDisplayEnhancementCurve,
     &Ui_MainForm::doubleSpinBoxDisplayCurve, &Ui_MainForm::label_DisplayEnhancementCurve, 0, 1, 0.05, 2,
     &MainForm::OnDisplayCurve},
    {&CSettings::getDisplayEnhancementTranslation, &CSettings::setDisplayEnhancementTranslation,
     &Ui_MainForm::doubleSpinBoxDisplayTranslation, &Ui_MainForm::label_DisplayEnhancementTranslation, 0, 1,
     0.05, 2, &MainForm::OnDisplayTranslation},
    {&CSettings::getDisplayEnhancementSaturation, &CSettings::setDisplayEnhancementSaturation,
     &Ui_MainForm::doubleSpinBoxDisplaySat, &Ui_MainForm::label_DisplayEnhancementSaturation, 0, 1, 0.01, 2,
     &MainForm::OnDisplaySat},
    {&CSettings::getGamma, &CSettings::setGamma, &Ui_MainForm::doubleSpinBoxGamma,
     &Ui_MainForm::label_DisplayGamma, 0.1, 10, 0.01, 3, &MainForm::OnGamma},
};

// The two mean-mask sizes: filled and kept like the others, but hidden with their labels.
struct IntRow
{
    int (CSettings::*get)() const;
    void (CSettings::*set)(int);
    QSpinBox* Ui_MainForm::*box;
    QLabel* Ui_MainForm::*label;
    QLabel* Ui_MainForm::*caption;
    SettingSlot slot;
};

const IntRow kIntRows[] = {
    {&CSettings::getSharpnessSizeOfMeanMaskBF, &CSettings::setSharpnessSizeOfMeanMaskBF,
     &Ui_MainForm::spinBoxSharpnessSizeOfMeanMaskBF, &Ui_MainForm::label_SharpnessSizeOfMeanMaskBF,
     &Ui_MainForm::label_SharpnessSizeOfMeanMaskBF_2, &MainForm::OnSharpnessSizeOfMeanMaskBF},
    {&CSettings::getSharpnessSizeOfMeanMaskHF, &CSettings::setSharpnessSizeOfMeanMaskHF,
     &Ui_MainForm::spinBoxSharpnessSizeOfMeanMaskHF, &Ui_MainForm::label_SharpnessSizeOfMeanMaskHF,
     &Ui_MainForm::label_SharpnessSizeOfMeanMaskHF_2, &MainForm::OnSharpnessSizeOfMeanMaskHF},
};
constexpr int kMeanMaskMin = 5;
constexpr int kMeanMaskMax = 800;

// The eight processing steps, in the order they run.
struct SwitchRow
{
    bool (CSettings::*get)() const;
    void (CSettings::*set)(bool);
    QCheckBox* Ui_MainForm::*box;
    SettingSlot slot;
};

const SwitchRow kSwitchRows[] = {
    {&CSettings::getEnableHistoStretching, &CSettings::setEnableHistoStretching,
     &Ui_MainForm::checkBoxHistogram, &MainForm::OnEnableHistogram},
    {&CSettings::getEnableSharpnessEnhancement, &CSettings::setEnableSharpnessEnhancement,
     &Ui_MainForm::checkBoxSharpness, &MainForm::OnEnableSharpness},
    {&CSettings::getEnableContrastEnhancement, &CSettings::setEnableContrastEnhancement,
     &Ui_MainForm::checkBoxContrast, &MainForm::OnEnableContrast},
    {&CSettings::getEnableDisplayEnhancement, &CSettings::setEnableDisplayEnhancement,
     &Ui_MainForm::checkBoxDisplay, &MainForm::OnEnableDisplay},
    {&CSettings::getEnableInvertImage, &CSettings::setEnableInvertImage, &Ui_MainForm::checkBoxInversion,
     &MainForm::OnEnableInversion},
    {&CSettings::getEnableGammaCorrection, &CSettings::setEnableGammaCorrection,
     &Ui_MainForm::checkBoxGammaCorrection, &MainForm::OnEnableGammaCorrection},
    {&CSettings::getEnableImageFlip, &CSettings::setEnableImageFlip, &Ui_MainForm::checkBoxImageFlip,
     &MainForm::OnEnableFlip},
    {&CSettings::getEnableImageRotation, &CSettings::setEnableImageRotation,
     &Ui_MainForm::checkBoxImageRotation, &MainForm::OnEnableRotation},
};

// The flip and rotation combos: each item's data is its index, the setting's value.
struct ComboRow
{
    int (CSettings::*get)() const;
    void (CSettings::*set)(int);
    QComboBox* Ui_MainForm::*box;
    const char* items[4]; // translated when shown; unused ones null
    SettingSlot slot;
};

const ComboRow kComboRows[] = {
    {&CSettings::getFlip,
     &CSettings::setFlip,
     &Ui_MainForm::comboBoxImageFlip,
     {"Horizontal", "Vertical"},
     &MainForm::OnImageFlip},
    {&CSettings::getRotation,
     &CSettings::setRotation,
     &Ui_MainForm::comboBoxImageRotation,
     {"0 Degree", "90 Degree", "180 Degree", "270 Degree"},
     &MainForm::OnImageRotation},
};

// What a row's widget shows, as its setting takes it.
bool WidgetValue(const QCheckBox* pBox)
{
    return pBox->isChecked();
}
double WidgetValue(const QDoubleSpinBox* pBox)
{
    return pBox->value();
}
int WidgetValue(const QSpinBox* pBox)
{
    return pBox->value();
}
int WidgetValue(const QComboBox* pCombo)
{
    return pCombo->currentData().toInt();
}

// Writes a row's widget into its setting.
template <typename Row> void WriteRow(const Row& row, const Ui_MainForm& form, CSettings& settings)
{
    (settings.*row.set)(WidgetValue(form.*row.box));
}

// Writes the widget of each row whose slot is `slot` (at most one row has it) into its setting.
template <typename Row, std::size_t N>
void WriteRowsOf(const Row (&rows)[N], SettingSlot slot, const Ui_MainForm& form, CSettings& settings)
{
    for (const Row& row : rows)
        if (row.slot == slot)
            WriteRow(row, form, settings);
}

// The parameter boxes in the tab's order: the two histogram rows, the two mean masks, then the rest.
template <typename DoubleAction, typename IntAction>
void ForEachParameterRow(DoubleAction onDouble, IntAction onInt)
{
    const DoubleRow* const pFirstAfterMasks = std::begin(kDoubleRows) + 2;
    std::for_each(std::begin(kDoubleRows), pFirstAfterMasks, onDouble);
    std::for_each(std::begin(kIntRows), std::end(kIntRows), onInt);
    std::for_each(pFirstAfterMasks, std::end(kDoubleRows), onDouble);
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
    for (const SwitchRow& row : kSwitchRows)
        (ui.get()->*row.box)->setChecked((pSettings->*row.get)());

    // Each box shows its setting clamped to its range and rounded to its decimals; that shown value
    // is written back, so the next scan uses what the user sees. On the first fill no slot is
    // connected yet, so this enables nothing; on a reload the slots run for the boxes that change.
    for (const DoubleRow& row : kDoubleRows)
    {
        QDoubleSpinBox* pBox = ui.get()->*row.box;
        if (bInitialize)
            InitializeDoubleSpinBox((pSettings->*row.get)(), row.min, row.max, row.step, row.decimals, pBox,
                                    ui.get()->*row.label);
        else
            pBox->setValue((pSettings->*row.get)());
        WriteRow(row, *ui, *pSettings);
    }
    for (const IntRow& row : kIntRows)
    {
        QSpinBox* pBox = ui.get()->*row.box;
        if (bInitialize)
        {
            InitializeIntSpinBox((pSettings->*row.get)(), kMeanMaskMin, kMeanMaskMax, 1, pBox,
                                 ui.get()->*row.label);
            pBox->hide();
            (ui.get()->*row.label)->hide();
            (ui.get()->*row.caption)->hide();
        }
        else
        {
            pBox->setValue((pSettings->*row.get)());
        }
        WriteRow(row, *ui, *pSettings);
    }

    // A stored flip or rotation that no item carries leaves the combo on the item it shows (the first
    // one on the first fill): that item's value is the one used.
    for (const ComboRow& row : kComboRows)
    {
        QComboBox* pCombo = ui.get()->*row.box;
        if (bInitialize)
        {
            QStringList texts;
            QList<int> values;
            for (int i = 0; i < static_cast<int>(std::size(row.items)) && row.items[i] != nullptr; ++i)
            {
                texts << Translated(row.items[i]);
                values << i;
            }
            InitializeComboBox((pSettings->*row.get)(), pCombo, texts, values);
        }
        else
        {
            SetComboBoxValue((pSettings->*row.get)(), pCombo);
        }
    }
    if (bInitialize)
    {
        QStringList bankNames{Translated("Factory")};
        for (int nBank = 1; nBank <= 3; ++nBank)
            bankNames << Translated(
                pSettings->LoadParameter(CSettings::UserBankNameKey(nBank)).toString().toUtf8().constData());
        // A bank name is the user's text, of any length: the combo does not grow the dialog past
        // the screen for it.
        ui->comboBoxCurrentBank->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        ui->comboBoxCurrentBank->setMinimumContentsLength(kBankNameShownLength);
        InitializeComboBox(pSettings->LoadParameter(CSettings::CurrentBankKey()).toInt(),
                           ui->comboBoxCurrentBank, bankNames, {0, 1, 2, 3});
    }
    for (const ComboRow& row : kComboRows)
        if ((ui.get()->*row.box)->count() > 0)
            WriteRow(row, *ui, *pSettings);

    // The count as the source takes it: -1 is Infinite (with a count of 1 behind it), and a count
    // outside the box's range is the source's 1, so the box and the settings say what a scan uses.
    logger()->Info("MainForm::LoadSettings i16XferCount={}", pSettings->getXferCount());
    const bool bUnlimited = IsXferCountUnlimited(*pSettings);
    pSettings->setXferCountInfinite(bUnlimited);
    pSettings->setXferCount(LimitedXferCount(pSettings->getXferCount()));
    if (bInitialize)
    {
        ui->spinBoxXferCount->setRange(1, kXferCountMax);
        ui->spinBoxXferCount->setSingleStep(1);
    }
    // Read back from the settings: on a reload the Infinite box's slot runs and writes its state.
    ui->checkBoxInfiniteImages->setChecked(bUnlimited);
    ui->spinBoxXferCount->setValue(pSettings->getXferCount());
    ui->spinBoxXferCount->setEnabled(!ui->checkBoxInfiniteImages->isChecked());

    // What the dialog showed when it opened is what a cancelled setup goes back to.
    if (bInitialize && m_bSetup)
        m_SettingsAtOpen = SettingsSnapshot::Take(*pSettings);
}

void MainForm::SaveSettings()
{
    CSettings* pSettings = Settings();
    if (pSettings != nullptr)
    {
        pSettings->setAutoScan(ui->checkBoxAutoScan->isChecked());
        const auto write = [&](const auto& row) { WriteRow(row, *ui, *pSettings); };
        std::for_each(std::begin(kSwitchRows), std::end(kSwitchRows), write);
        ForEachParameterRow(write, write);
        std::for_each(std::begin(kComboRows), std::end(kComboRows), write);
        pSettings->setXferCountInfinite(ui->checkBoxInfiniteImages->isChecked());
        pSettings->setXferCount(ui->spinBoxXferCount->value());
    }
    UpdateAcquisitionXferCount();
}

void MainForm::RestoreSettingsAtOpen()
{
    CSettings* pSettings = Settings();
    if (!m_bSetup || m_pUI == nullptr || pSettings == nullptr)
        return;
    m_SettingsAtOpen.RestoreTo(*pSettings);
    // The tab shows the values given back, without its slots running: they would write the same
    // values again and count as a change.
    std::vector<QWidget*> widgets{ui->checkBoxAutoScan, ui->checkBoxInfiniteImages, ui->spinBoxXferCount,
                                  ui->comboBoxCurrentBank};
    for (const SwitchRow& row : kSwitchRows)
        widgets.push_back(ui.get()->*row.box);
    for (const DoubleRow& row : kDoubleRows)
        widgets.push_back(ui.get()->*row.box);
    for (const IntRow& row : kIntRows)
        widgets.push_back(ui.get()->*row.box);
    for (const ComboRow& row : kComboRows)
        widgets.push_back(ui.get()->*row.box);
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(widgets.size());
    for (QWidget* pWidget : widgets)
        blockers.emplace_back(pWidget);
    LoadSettings(false);
    SetComboBoxValue(pSettings->LoadParameter(CSettings::CurrentBankKey()).toInt(), ui->comboBoxCurrentBank);
}

void MainForm::ConnectSettingsTab()
{
    for (const SwitchRow& row : kSwitchRows)
        connect(ui.get()->*row.box, &QCheckBox::stateChanged, this, row.slot);
    ForEachParameterRow(
        [this](const DoubleRow& row)
        { connect(ui.get()->*row.box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, row.slot); },
        [this](const IntRow& row)
        { connect(ui.get()->*row.box, qOverload<int>(&QSpinBox::valueChanged), this, row.slot); });
    for (const ComboRow& row : kComboRows)
        connect(ui.get()->*row.box, qOverload<int>(&QComboBox::currentIndexChanged), this, row.slot);

    // The bank names are read once, here; nothing renames a bank while the dialog is open.
    auto* pLoadMenu = new QMenu(this);
    connect(pLoadMenu->addAction(Translated("Load Factory")), &QAction::triggered, this,
            &MainForm::LoadFactoryBank);
    connect(pLoadMenu->addAction(MenuText(GetUserPresetName(true, 1))), &QAction::triggered, this,
            &MainForm::LoadPreset1);
    connect(pLoadMenu->addAction(MenuText(GetUserPresetName(true, 2))), &QAction::triggered, this,
            &MainForm::LoadPreset2);
    connect(pLoadMenu->addAction(MenuText(GetUserPresetName(true, 3))), &QAction::triggered, this,
            &MainForm::LoadPreset3);
    ui->pushButtonLoadBank->setMenu(pLoadMenu);
    // The factory bank cannot be saved into.
    auto* pSaveMenu = new QMenu(this);
    connect(pSaveMenu->addAction(MenuText(GetUserPresetName(false, 1))), &QAction::triggered, this,
            &MainForm::SavePreset1);
    connect(pSaveMenu->addAction(MenuText(GetUserPresetName(false, 2))), &QAction::triggered, this,
            &MainForm::SavePreset2);
    connect(pSaveMenu->addAction(MenuText(GetUserPresetName(false, 3))), &QAction::triggered, this,
            &MainForm::SavePreset3);
    ui->pushButtonSaveBank->setMenu(pSaveMenu);
}

// ---- Filling the boxes ------------------------------------------------------------------------

void MainForm::InitializeDoubleSpinBox(double value, double min, double max, double step, int decimals,
                                       QDoubleSpinBox* pBox, QLabel* pLabel)
{
    if (pBox == nullptr || pLabel == nullptr)
        return;
    // Decimals first: they round the range and the value the box keeps.
    pBox->setDecimals(decimals);
    pBox->setRange(min, max);
    pBox->setSingleStep(step);
    pBox->setValue(value);
    pLabel->setText(QStringLiteral("[%1 - %2] default=%3")
                        .arg(FormatDouble(min, pBox->decimals()), FormatDouble(max, pBox->decimals()),
                             FormatDouble(pBox->value(), pBox->decimals())));
}

void MainForm::InitializeIntSpinBox(int value, int min, int max, int step, QSpinBox* pBox, QLabel* pLabel)
{
    if (pBox == nullptr || pLabel == nullptr)
        return;
    pBox->setRange(min, max);
    pBox->setSingleStep(step);
    pBox->setValue(value);
    pLabel->setText(QStringLiteral("[%1 - %2] default=%3").arg(min).arg(max).arg(pBox->value()));
}

void MainForm::InitializeComboBox(int value, QComboBox* pCombo, const QStringList& texts,
                                  const QList<int>& values)
{
    if (pCombo == nullptr || texts.size() != values.size() || texts.isEmpty())
        return;
    for (int i = 0; i < texts.size(); ++i)
        pCombo->addItem(texts[i], values[i]);
    SetComboBoxValue(value, pCombo);
}

void MainForm::SetComboBoxValue(int value, QComboBox* combo)
{
    if (combo == nullptr)
        return;
    // Compared as int, whatever type of number an item carries.
    for (int index = 0; index < combo->count(); ++index)
    {
        if (combo->itemData(index).toInt() == value)
        {
            combo->setCurrentIndex(index);
            return;
        }
    }
}

QString MainForm::FormatDouble(double value, int decimals)
{
    // Rounded, not cut: the double nearest 1.15 lies just below it, and a cut would show 1.14.
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    return QStringLiteral("%1").arg(std::isfinite(rounded) ? rounded : value);
}

// ---- Presets ----------------------------------------------------------------------------------

QString MainForm::GetUserPresetName(bool bLoad, int nBank)
{
    CSettings* pSettings = Settings();
    if (nBank < 1 || nBank > 3 || pSettings == nullptr)
        return QString();
    return (bLoad ? QStringLiteral("Load ") : QStringLiteral("Save ")) +
           pSettings->LoadParameter(CSettings::UserBankNameKey(nBank)).toString();
}

void MainForm::LoadPreset(int nBank)
{
    CSettings* pSettings = Settings();
    if (pSettings == nullptr)
        return;
    logger()->Info("MainForm::LoadPreset nBank={}", nBank);
    pSettings->LoadBank(nBank);
    SetComboBoxValue(pSettings->LoadParameter(CSettings::CurrentBankKey()).toInt(), ui->comboBoxCurrentBank);
    // The slots run for every box that changes: in setup mode Save becomes enabled.
    LoadSettings(false);
}

void MainForm::SavePreset(int nBank)
{
    CSettings* pSettings = Settings();
    if (pSettings == nullptr)
        return;
    logger()->Info("MainForm::SavePreset nBank={}", nBank);
    // The settings object holds every change already: the widgets are not read again.
    pSettings->SaveBank(nBank);
    SetComboBoxValue(pSettings->LoadParameter(CSettings::CurrentBankKey()).toInt(), ui->comboBoxCurrentBank);
    if (pSettings->SaveError().empty())
        return;
    // Not in processing.ini (a user outside the group that may change the shared data): the settings
    // object keeps the values, and the box says why, for how long, and what to do. The bank's name
    // and the path are the file's text: plain text, never markup.
    auto* pBox = new QMessageBox(
        QMessageBox::Critical, Translated("Error"),
        FailureText(Translated("Error saving preset") + QLatin1Char(' ') +
                        pSettings->LoadParameter(CSettings::UserBankNameKey(nBank)).toString(),
                    pSettings->SaveError()) +
            QStringLiteral("\n") + Translated("The settings stay in use until the source is closed."),
        QMessageBox::Ok, this);
    pBox->setTextFormat(Qt::PlainText);
    DialogLoop loop(*this);
    loop.Exec(pBox);
}

void MainForm::LoadFactoryBank()
{
    LoadPreset(0);
}
void MainForm::LoadPreset1()
{
    LoadPreset(1);
}
void MainForm::LoadPreset2()
{
    LoadPreset(2);
}
void MainForm::LoadPreset3()
{
    LoadPreset(3);
}
void MainForm::SavePreset1()
{
    SavePreset(1);
}
void MainForm::SavePreset2()
{
    SavePreset(2);
}
void MainForm::SavePreset3()
{
    SavePreset(3);
}

// ---- The settings' slots: each writes its widget into the settings object ----------------------

template <typename T> void MainForm::WriteSetting(void (CSettings::*set)(T), T value)
{
    if (CSettings* pSettings = Settings())
        (pSettings->*set)(value);
    OnSettingsChanged();
}

void MainForm::WriteRowOf(void (MainForm::*slot)())
{
    if (CSettings* pSettings = Settings())
    {
        WriteRowsOf(kSwitchRows, slot, *ui, *pSettings);
        WriteRowsOf(kDoubleRows, slot, *ui, *pSettings);
        WriteRowsOf(kIntRows, slot, *ui, *pSettings);
        WriteRowsOf(kComboRows, slot, *ui, *pSettings);
    }
    OnSettingsChanged();
}

// The Scan button's visibility is decided when the dialog opens and at the end of the last transfer,
// not by OnAutoScan.
void MainForm::OnAutoScan()
{
    WriteSetting(&CSettings::setAutoScan, ui->checkBoxAutoScan->isChecked());
}
void MainForm::OnEnableInfiniteImages()
{
    WriteSetting(&CSettings::setXferCountInfinite, ui->checkBoxInfiniteImages->isChecked());
}
void MainForm::OnXferCount()
{
    WriteSetting(&CSettings::setXferCount, ui->spinBoxXferCount->value());
}

// The slots of the rows: each row above names its setting, its widget and its slot.
#define QV_ROW_SLOT(slot)                                                                                    \
    void MainForm::slot()                                                                                    \
    {                                                                                                        \
        WriteRowOf(&MainForm::slot);                                                                         \
    }

QV_ROW_SLOT(OnEnableHistogram)
QV_ROW_SLOT(OnEnableSharpness)
QV_ROW_SLOT(OnEnableContrast)
QV_ROW_SLOT(OnEnableDisplay)
QV_ROW_SLOT(OnEnableInversion)
QV_ROW_SLOT(OnEnableGammaCorrection)
QV_ROW_SLOT(OnEnableFlip)
QV_ROW_SLOT(OnEnableRotation)
QV_ROW_SLOT(OnHistoDark)
QV_ROW_SLOT(OnHistoWhite)
QV_ROW_SLOT(OnSharpnessSizeOfMeanMaskBF)
QV_ROW_SLOT(OnSharpnessSizeOfMeanMaskHF)
QV_ROW_SLOT(OnSharpnessK)
QV_ROW_SLOT(OnSharpenessSigmaOfGaussianMaskBF)
QV_ROW_SLOT(OnSharpenessSigmaOfGaussianMaskHF)
QV_ROW_SLOT(OnContrast)
QV_ROW_SLOT(OnBrightness)
QV_ROW_SLOT(OnDisplayCurve)
QV_ROW_SLOT(OnDisplayTranslation)
QV_ROW_SLOT(OnDisplaySat)
QV_ROW_SLOT(OnGamma)
QV_ROW_SLOT(OnImageFlip)
QV_ROW_SLOT(OnImageRotation)

#undef QV_ROW_SLOT
