// The dialog's settings tab on a settings object of the test's own: what each box shows for the
// values of "processing.ini" and what the settings then hold, which setting each widget drives under
// simulated input, the banks and their menus (the file read back apart from Qt), the transfer
// count, setup's Save, Cancel and close, and pictures of the filled pages.
#include "ui/MainForm.h"

#include "settings/CSettings.h"
#include "source/CTWAINDS_Quorvik.h"
#include "tests/support/IniFile.h"
#include "tests/support/SettingsValues.h"
#include "tests/support/SignalConnections.h"
#include "tests/ui/InitialisedSource.h"
#include "ui/QT_UI.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// An initialised source (not opened) for the controller, and a settings object on a
// "processing.ini" that each test writes: the dialog is shown on that object, as the source shows it
// on its own.
class SettingsTab : public qvtest::InitialisedSource
{
protected:
    SettingsTab() : InitialisedSource(Screen::OfTheTest) {}

    void SetUp() override
    {
        InitialisedSource::SetUp();
        // gtest runs no test body after a skip or a fatal failure in SetUp, so returning here
        // leaves m_strIni empty without further harm.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each test gets its own "dialog" folder under the test's root. The processing.ini path is
        // fixed before any OpenDialog call.
        std::filesystem::create_directories(m_Folder.Root() + "/dialog");
        m_strIni = m_Folder.Root() + "/dialog/processing.ini";
    }
    void TearDown() override
    {
        // The order matters. The dialog goes first, then the settings object that m_GuiParameters
        // points to, and only then the base class's teardown, which owns the source that the QT_UI
        // was built on.
        CloseDialog();
        m_pSettings.reset();
        InitialisedSource::TearDown();
    }

    // The settings object on the file (with these contents, unless empty: a fresh machine), and the
    // dialog shown on it.
    MainForm* OpenDialog(const std::string& ini, bool bSetup = true)
    {
        // Empty contents write nothing. On a new folder the file does not exist yet. A file
        // written earlier in the same test keeps its contents.
        if (!ini.empty())
            qvtest::WriteTextFile(m_strIni, ini);
        m_pSettings = std::make_unique<CSettings>(QString::fromStdString(m_strIni));
        // m_GuiParameters keeps only a raw pointer to this object. m_pSettings must therefore
        // outlive every dialog shown on these parameters.
        m_GuiParameters.m_TwainParameters.SetSettings(m_pSettings.get());
        return ShowAgain(bSetup);
    }
    // The dialog of the next enabling, on the same settings object.
    MainForm* ShowAgain(bool bSetup = true)
    {
        // There is at most one QT_UI at a time. Closing first means the new dialog fills itself
        // from whatever the settings hold now, which is how the "next enabling" tests see saved or
        // restored values.
        CloseDialog();
        m_pUi = std::make_unique<QT_UI>(m_pSource.get());
        TW_USERINTERFACE data{};
        data.ShowUI = 1;
        // This is EXPECT, not ASSERT, because the function returns a pointer. A failed display
        // still returns Dialog(), which callers check with ASSERT_NE.
        EXPECT_EQ(m_pUi->DisplayTWAINGUI(data, bSetup, false, &m_GuiParameters), TWRC_SUCCESS);
        return m_pUi->Dialog();
    }
    void CloseDialog()
    {
        // After this, m_pUi is null, so a second call (for example TearDown after FileAfterwards)
        // does nothing.
        if (m_pUi)
            m_pUi->DestroyTWAINGUI();
        m_pUi.reset();
    }
    // The file as it is once the settings object that wrote it is gone.
    std::map<std::string, std::string> FileAfterwards()
    {
        // After this, m_pSettings is null. No test may call SettingValues(*m_pSettings) or reopen
        // the dialog after reading the file.
        CloseDialog();
        m_pSettings.reset();
        // The file is read by the test's own INI reader, not through QSettings. Keys come back as
        // "Group/Key", for example "Bank/CurrentProcessingtBank".
        return qvtest::ReadIniFile(m_strIni);
    }

    // Returns null before OpenDialog and after CloseDialog. Find then returns null as well.
    MainForm* Dialog() const { return m_pUi ? m_pUi->Dialog() : nullptr; }
    template <typename T> T* Find(const std::string& name) const
    {
        // findChild searches all descendants by object name. It returns null when no widget has
        // that name or the widget is not of type T.
        return Dialog() != nullptr ? Dialog()->findChild<T*>(QString::fromStdString(name)) : nullptr;
    }
    // Nothing is checked here. This needs a shown dialog that has a "pPushButton_Save" button.
    bool SaveEnabled() const { return Find<QPushButton>("pPushButton_Save")->isEnabled(); }
    // Runs posted events, such as work that a click or a close leaves for the event loop, before
    // the test reads the results.
    static void ProcessEvents() { QCoreApplication::processEvents(); }

    // Brings the widget's tab pages to the front, as a person would before using it.
    static void BringToFront(QWidget* pWidget)
    {
        // Walks from the widget up through all its ancestors. Every ancestor whose parent is a
        // QTabWidget's internal QStackedWidget is a tab page and is made current. Nested tabs,
        // such as the settings tab and then a processing page inside it, all come to the front, so
        // the widget is shown when the simulated input arrives.
        for (QWidget* pPage = pWidget; pPage != nullptr; pPage = pPage->parentWidget())
        {
            auto* pStack = qobject_cast<QStackedWidget*>(pPage->parentWidget());
            if (pStack != nullptr && qobject_cast<QTabWidget*>(pStack->parentWidget()) != nullptr)
                qobject_cast<QTabWidget*>(pStack->parentWidget())->setCurrentWidget(pPage);
        }
    }
    // A person's click or key on the widget.
    void Click(const std::string& name)
    {
        auto* pButton = Find<QAbstractButton>(name);
        ASSERT_NE(pButton, nullptr) << name;
        BringToFront(pButton);
        // The click lands six pixels from the left at mid-height, near where a check box draws its
        // indicator, rather than at the centre of a possibly wide widget.
        QTest::mouseClick(pButton, Qt::LeftButton, Qt::NoModifier, QPoint(6, pButton->height() / 2));
    }
    void Key(const std::string& name, Qt::Key key)
    {
        auto* pWidget = Find<QWidget>(name);
        ASSERT_NE(pWidget, nullptr) << name;
        BringToFront(pWidget);
        // Sends a press and a release to the widget after its pages are brought forward.
        QTest::keyClick(pWidget, key);
    }
    // The menu entry of a bank button with this text, triggered as a person picks it.
    QAction* MenuAction(const std::string& button, const QString& text) const
    {
        // The button must have a menu, because menu() is used unchecked. The match is against the
        // entry's exact text, with '&' doubled as the menu stores it. The first match wins, and
        // null means no such entry.
        for (QAction* pAction : Find<QPushButton>(button)->menu()->actions())
            if (pAction->text() == text)
                return pAction;
        return nullptr;
    }
    QStringList MenuTexts(const std::string& button) const
    {
        // Entry texts in menu order, exactly as the actions hold them.
        QStringList texts;
        for (QAction* pAction : Find<QPushButton>(button)->menu()->actions())
            texts << pAction->text();
        return texts;
    }
    static QStringList ComboTexts(const QComboBox* pCombo)
    {
        // Item texts in index order.
        QStringList texts;
        for (int i = 0; i < pCombo->count(); ++i)
            texts << pCombo->itemText(i);
        return texts;
    }

    // Owned here, and replaced by each OpenDialog. The dialog reads and writes through it via
    // m_GuiParameters.
    std::unique_ptr<CSettings> m_pSettings;
    // Shared by every dialog of one test, so values carry over from one ShowAgain to the next.
    GuiParameters m_GuiParameters;
    // Null whenever no dialog is shown.
    std::unique_ptr<QT_UI> m_pUi;
    // Set in SetUp; empty if the base setup was skipped.
    std::string m_strIni;
};

// ---- What each box shows --------------------------------------------------------------------

struct BoxCase
{
    const char* pszName;
    // Every row's file gets a "[Processing]" header, so "" yields a file with only that header.
    // The factory values then apply.
    const char* pszIni; // the [Processing] lines; "" a fresh file
    const char* pszBox;
    // The range and single step the box must have. For an integer box they are compared against
    // its int values.
    double min, max, step;
    int decimals; // -1: an integer box (hidden, with its labels)
    // The range label beside the box, and the exact text it must show.
    const char* pszLabel;
    const char* pszLabelText;
    double shown; // the box's value, and what the settings hold afterwards
    const char* pszSetting;
};

class SettingsTabBoxes : public SettingsTab, public ::testing::WithParamInterface<BoxCase>
{
};

TEST_P(SettingsTabBoxes, ShowTheRangeAndTheValueThatTheSettingsThenHold)
{
    const BoxCase& c = GetParam();
    // The dialog opens in setup mode, which is OpenDialog's default.
    ASSERT_NE(OpenDialog(std::string("[Processing]\n") + c.pszIni), nullptr);
    QLabel* pLabel = Find<QLabel>(c.pszLabel);
    ASSERT_NE(pLabel, nullptr);
    EXPECT_EQ(pLabel->text().toStdString(), c.pszLabelText);
    // Integer boxes are checked as QSpinBox and must be hidden together with both of their labels.
    // Decimal boxes are checked as QDoubleSpinBox and must be shown.
    if (c.decimals < 0)
    {
        auto* pBox = Find<QSpinBox>(c.pszBox);
        ASSERT_NE(pBox, nullptr);
        EXPECT_EQ(pBox->minimum(), c.min);
        EXPECT_EQ(pBox->maximum(), c.max);
        EXPECT_EQ(pBox->singleStep(), c.step);
        EXPECT_EQ(pBox->value(), c.shown);
        EXPECT_TRUE(pBox->isHidden());
        EXPECT_TRUE(pLabel->isHidden());
        // The second label's name is the first label's name with "_2" appended.
        EXPECT_TRUE(Find<QLabel>(std::string(c.pszLabel) + "_2")->isHidden());
    }
    else
    {
        auto* pBox = Find<QDoubleSpinBox>(c.pszBox);
        ASSERT_NE(pBox, nullptr);
        EXPECT_DOUBLE_EQ(pBox->minimum(), c.min);
        EXPECT_DOUBLE_EQ(pBox->maximum(), c.max);
        EXPECT_DOUBLE_EQ(pBox->singleStep(), c.step);
        EXPECT_EQ(pBox->decimals(), c.decimals);
        EXPECT_DOUBLE_EQ(pBox->value(), c.shown);
        EXPECT_FALSE(pBox->isHidden());
    }
    // The settings then hold the value the box shows, not the stored one. For example, Gamma=20
    // leaves the settings at 10.
    EXPECT_DOUBLE_EQ(qvtest::SettingValues(*m_pSettings).at(c.pszSetting), c.shown);
    // Filling writes back without running a slot: nothing counts as changed.
    EXPECT_FALSE(SaveEnabled());
}

// The label's "default=" part is the value shown at opening, not the factory value. GammaAbove
// therefore reads "default=10". Rounding follows the box's decimals: Gamma 1.5555 with 3 decimals
// becomes 1.556, HistoDark 0.555 with 2 decimals becomes 0.56, and Brightness -12.6 with 0
// decimals becomes -13. A non-number reads as 0 and is raised to the minimum, so Contrast becomes
// 0.1. "nan" ends at the maximum, so DisplayEnhancementCurve becomes 1. The file keys in the
// MeanMask rows are written as given in these rows.
const BoxCase kBoxCases[] = {
    // A fresh file: the factory values.
    {"HistoDark", "", "doubleSpinBoxHistoDark", 0, 50, 0.01, 2, "label_HistoStretchLowerTreshold",
     "[0 - 50] default=0", 0, "HistoStretchLowerTreshold"},
    {"HistoWhite", "", "doubleSpinBoxHistoWhite", 0, 50, 0.01, 2, "label_HistoStretchUpperTreshold",
     "[0 - 50] default=0", 0, "HistoStretchUpperTreshold"},
    {"MeanMaskBF", "", "spinBoxSharpnessSizeOfMeanMaskBF", 5, 800, 1, -1, "label_SharpnessSizeOfMeanMaskBF",
     "[5 - 800] default=30", 30, "SharpnessSizeOfMeanMaskBF"},
    {"MeanMaskHF", "", "spinBoxSharpnessSizeOfMeanMaskHF", 5, 800, 1, -1, "label_SharpnessSizeOfMeanMaskHF",
     "[5 - 800] default=30", 30, "SharpnessSizeOfMeanMaskHF"},
    {"SharpnessK", "", "doubleSpinBoxSharpnessK", 1, 30, 0.05, 2, "label_SharpnessK", "[1 - 30] default=4", 4,
     "SharpnessK"},
    {"SigmaBF", "", "doubleSpinBoxSharpnessSigmaOfGaussianMaskBF", 0.1, 3, 0.05, 2,
     "label_SharpnessSigmaOfGaussianMaskBF", "[0.1 - 3] default=0.55", 0.55,
     "SharpenessSigmaOfGaussianMaskBF"},
    {"SigmaHF", "", "doubleSpinBoxSharpnessSigmaOfGaussianMaskHF", 0.1, 3, 0.05, 2,
     "label_SharpnessSigmaOfGaussianMaskHF", "[0.1 - 3] default=0.8", 0.8, "SharpenessSigmaOfGaussianMaskHF"},
    {"Contrast", "", "doubleSpinBoxContrast", 0.1, 2, 0.05, 2, "label_Contrast", "[0.1 - 2] default=1.1", 1.1,
     "Contrast"},
    {"Brightness", "", "doubleSpinBoxBrightness", -32767, 32768, 1, 0, "label_Brightness",
     "[-32767 - 32768] default=0", 0, "Brightness"},
    {"DisplayCurve", "", "doubleSpinBoxDisplayCurve", 0, 1, 0.05, 2, "label_DisplayEnhancementCurve",
     "[0 - 1] default=0.45", 0.45, "DisplayEnhancementCurve"},
    {"DisplayTranslation", "", "doubleSpinBoxDisplayTranslation", 0, 1, 0.05, 2,
     "label_DisplayEnhancementTranslation", "[0 - 1] default=0.65", 0.65, "DisplayEnhancementTranslation"},
    {"DisplaySat", "", "doubleSpinBoxDisplaySat", 0, 1, 0.01, 2, "label_DisplayEnhancementSaturation",
     "[0 - 1] default=0", 0, "DisplayEnhancementSaturation"},
    {"Gamma", "", "doubleSpinBoxGamma", 0.1, 10, 0.01, 3, "label_DisplayGamma", "[0.1 - 10] default=1.5", 1.5,
     "Gamma"},
    // Stored values the box cannot show as they are: clamped, rounded, or not a number at all (which
    // the settings read as 0).
    {"GammaAbove", "Gamma=20\n", "doubleSpinBoxGamma", 0.1, 10, 0.01, 3, "label_DisplayGamma",
     "[0.1 - 10] default=10", 10, "Gamma"},
    {"GammaBelow", "Gamma=0.05\n", "doubleSpinBoxGamma", 0.1, 10, 0.01, 3, "label_DisplayGamma",
     "[0.1 - 10] default=0.1", 0.1, "Gamma"},
    {"GammaFourDecimals", "Gamma=1.5555\n", "doubleSpinBoxGamma", 0.1, 10, 0.01, 3, "label_DisplayGamma",
     "[0.1 - 10] default=1.556", 1.556, "Gamma"},
    {"SharpnessK1_15", "SharpnessK=1.15\n", "doubleSpinBoxSharpnessK", 1, 30, 0.05, 2, "label_SharpnessK",
     "[1 - 30] default=1.15", 1.15, "SharpnessK"},
    {"SharpnessK2_05", "SharpnessK=2.05\n", "doubleSpinBoxSharpnessK", 1, 30, 0.05, 2, "label_SharpnessK",
     "[1 - 30] default=2.05", 2.05, "SharpnessK"},
    {"HistoDarkThreeDecimals", "HistoStretchLowerTreshold=0.555\n", "doubleSpinBoxHistoDark", 0, 50, 0.01, 2,
     "label_HistoStretchLowerTreshold", "[0 - 50] default=0.56", 0.56, "HistoStretchLowerTreshold"},
    {"ContrastNotANumber", "Contrast=abc\n", "doubleSpinBoxContrast", 0.1, 2, 0.05, 2, "label_Contrast",
     "[0.1 - 2] default=0.1", 0.1, "Contrast"},
    {"BrightnessBelow", "Brightness=-40000\n", "doubleSpinBoxBrightness", -32767, 32768, 1, 0,
     "label_Brightness", "[-32767 - 32768] default=-32767", -32767, "Brightness"},
    {"BrightnessFraction", "Brightness=-12.6\n", "doubleSpinBoxBrightness", -32767, 32768, 1, 0,
     "label_Brightness", "[-32767 - 32768] default=-13", -13, "Brightness"},
    {"DisplayCurveNan", "DisplayEnhancementCurve=nan\n", "doubleSpinBoxDisplayCurve", 0, 1, 0.05, 2,
     "label_DisplayEnhancementCurve", "[0 - 1] default=1", 1, "DisplayEnhancementCurve"},
    {"MeanMaskAbove", "SharpnessSizeMeanOfMaskBF=900\n", "spinBoxSharpnessSizeOfMeanMaskBF", 5, 800, 1, -1,
     "label_SharpnessSizeOfMeanMaskBF", "[5 - 800] default=800", 800, "SharpnessSizeOfMeanMaskBF"},
    {"MeanMaskNotANumber", "SharpnessSizeMeanOfMaskHF=x\n", "spinBoxSharpnessSizeOfMeanMaskHF", 5, 800, 1, -1,
     "label_SharpnessSizeOfMeanMaskHF", "[5 - 800] default=5", 5, "SharpnessSizeOfMeanMaskHF"},
};

// Each row is named by its first field, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(Rows, SettingsTabBoxes, ::testing::ValuesIn(kBoxCases),
                         [](const ::testing::TestParamInfo<BoxCase>& info)
                         { return std::string(info.param.pszName); });

struct ComboCase
{
    const char* pszName;
    const char* pszIni;
    const char* pszCombo;
    const char* pszShown;
    // An index the combo lacks resets the setting to 0, the first item.
    int nSetting; // what the settings hold afterwards
    const char* pszSetting;
};

class SettingsTabCombos : public SettingsTab, public ::testing::WithParamInterface<ComboCase>
{
};

// Worked cases: Flip=5 has no item, so "Horizontal" is shown and Flip holds 0. Rotation=-1 and
// Rotation=abc both fall back to "0 Degree" and 0. Save stays disabled, because filling is no
// change.
TEST_P(SettingsTabCombos, SelectTheStoredItemOrKeepTheFirstOne)
{
    const ComboCase& c = GetParam();
    ASSERT_NE(OpenDialog(std::string("[Processing]\n") + c.pszIni), nullptr);
    EXPECT_EQ(Find<QComboBox>(c.pszCombo)->currentText().toStdString(), c.pszShown);
    EXPECT_EQ(qvtest::SettingValues(*m_pSettings).at(c.pszSetting), c.nSetting);
    EXPECT_FALSE(SaveEnabled());
}

const ComboCase kComboCases[] = {
    {"FlipVertical", "Flip=1\n", "comboBoxImageFlip", "Vertical", 1, "Flip"},
    {"FlipUnknown", "Flip=5\n", "comboBoxImageFlip", "Horizontal", 0, "Flip"},
    {"Rotation270", "Rotation=3\n", "comboBoxImageRotation", "270 Degree", 3, "Rotation"},
    {"RotationNegative", "Rotation=-1\n", "comboBoxImageRotation", "0 Degree", 0, "Rotation"},
    {"RotationNotANumber", "Rotation=abc\n", "comboBoxImageRotation", "0 Degree", 0, "Rotation"},
};

INSTANTIATE_TEST_SUITE_P(Rows, SettingsTabCombos, ::testing::ValuesIn(kComboCases),
                         [](const ::testing::TestParamInfo<ComboCase>& info)
                         { return std::string(info.param.pszName); });

TEST_F(SettingsTab, CombosCarryTheirValuesAsItemData)
{
    ASSERT_NE(OpenDialog(""), nullptr);
    auto* pFlip = Find<QComboBox>("comboBoxImageFlip");
    auto* pRotation = Find<QComboBox>("comboBoxImageRotation");
    EXPECT_EQ(ComboTexts(pFlip), (QStringList{"Horizontal", "Vertical"}));
    EXPECT_EQ(ComboTexts(pRotation), (QStringList{"0 Degree", "90 Degree", "180 Degree", "270 Degree"}));
    // Each rotation item carries its own index as data (0 to 3), and the flip combo's second item
    // carries 1. The stored value is the item's data, not its text.
    for (int i = 0; i < pRotation->count(); ++i)
        EXPECT_EQ(pRotation->itemData(i).toInt(), i);
    EXPECT_EQ(pFlip->itemData(1).toInt(), 1);
}

// ---- The transfer count ---------------------------------------------------------------------

struct CountCase
{
    const char* pszName;
    // The lines written under the "[Image]" header.
    const char* pszImage; // the [Image] lines
    int nShown;
    bool bInfinite;
    const char* pszAcquisition; // what lineEditXferCount shows
    int nSetting;               // the settings' count afterwards (their Infinite is bInfinite)
};

class SettingsTabCount : public SettingsTab, public ::testing::WithParamInterface<CountCase>
{
};

TEST_P(SettingsTabCount, ShowsTheCountThatTheSourceUses)
{
    const CountCase& c = GetParam();
    // Opened in acquisition mode (bSetup false). The "[%General]" group, QSettings' file name for
    // keys outside any group, turns AutoScan off.
    ASSERT_NE(OpenDialog(std::string("[%General]\nAutoScan=false\n[Image]\n") + c.pszImage, false), nullptr);
    EXPECT_EQ(Find<QSpinBox>("spinBoxXferCount")->value(), c.nShown);
    EXPECT_EQ(Find<QSpinBox>("spinBoxXferCount")->minimum(), 1);
    EXPECT_EQ(Find<QSpinBox>("spinBoxXferCount")->maximum(), 32767);
    EXPECT_EQ(Find<QCheckBox>("checkBoxInfiniteImages")->isChecked(), c.bInfinite);
    // The count box is disabled exactly when "Infinite" is checked.
    EXPECT_EQ(Find<QSpinBox>("spinBoxXferCount")->isEnabled(), !c.bInfinite);
    EXPECT_EQ(Find<QLineEdit>("lineEditXferCount")->text().toStdString(), c.pszAcquisition);
    EXPECT_EQ(m_pSettings->getXferCount(), c.nSetting);
    EXPECT_EQ(m_pSettings->getXferCountInfinite(), c.bInfinite);
}

// The range is 1 to 32767. Out-of-range or unreadable counts become 1, not the nearest limit: 0,
// -5, 40000 and "many" all give 1. -1 means infinite with count 1. An explicit XferCountInfinite
// keeps the stored count of 5.
const CountCase kCountCases[] = {
    {"One", "XferCount=1\n", 1, false, "1", 1},
    {"Max", "XferCount=32767\n", 32767, false, "32767", 32767},
    {"Zero", "XferCount=0\n", 1, false, "1", 1},
    {"MinusFive", "XferCount=-5\n", 1, false, "1", 1},
    {"MinusOneIsInfinite", "XferCount=-1\n", 1, true, "Infinite", 1},
    {"AboveTheBox", "XferCount=40000\n", 1, false, "1", 1},
    {"NotANumber", "XferCount=many\n", 1, false, "1", 1},
    {"InfiniteKeepsItsCount", "XferCount=5\nXferCountInfinite=true\n", 5, true, "Infinite", 5},
};

INSTANTIATE_TEST_SUITE_P(Rows, SettingsTabCount, ::testing::ValuesIn(kCountCases),
                         [](const ::testing::TestParamInfo<CountCase>& info)
                         { return std::string(info.param.pszName); });

// ---- Which setting each widget drives ---------------------------------------------------------

struct InputCase
{
    const char* pszWidget;
    bool bClick; // a click; else the key
    Qt::Key key; // Up on a spin box: one step; Down on a combo: the next item
    const char* pszSetting;
    // The expected value after one input from the factory state. For example, Gamma 1.5 + 0.01
    // gives 1.51, SharpnessK 4 + 0.05 gives 4.05, and a mean-mask size 30 + 1 gives 31. A check
    // box toggles its factory value, so AutoScan 1 becomes 0.
    double value; // the setting's value afterwards (factory values before)
};

class SettingsTabInput : public SettingsTab, public ::testing::WithParamInterface<InputCase>
{
};

TEST_P(SettingsTabInput, ReachesItsOwnSettingAndNoOther)
{
    const InputCase& c = GetParam();
    ASSERT_NE(OpenDialog(""), nullptr);
    // A snapshot of every setting at factory values, with only this row's setting replaced.
    std::map<std::string, double> expected = qvtest::SettingValues(*m_pSettings);
    // The input must change something. If a row's value equalled the factory value, a widget
    // connected to nothing would pass.
    ASSERT_NE(expected.at(c.pszSetting), c.value);
    expected[c.pszSetting] = c.value;
    if (c.bClick)
        Click(c.pszWidget);
    else
        Key(c.pszWidget, c.key);
    const std::map<std::string, double> values = qvtest::SettingValues(*m_pSettings);
    // Every setting is compared, not only the expected one, so a widget that also moves a second
    // setting fails.
    for (const auto& entry : expected)
        EXPECT_NEAR(values.at(entry.first), entry.second, 1e-12) << entry.first;
    // Real input counts as a change. This is the opposite of filling the dialog, which leaves Save
    // disabled.
    EXPECT_TRUE(SaveEnabled());
}

const InputCase kInputCases[] = {
    {"checkBoxAutoScan", true, Qt::Key_unknown, "AutoScan", 0},
    {"checkBoxInfiniteImages", true, Qt::Key_unknown, "XferCountInfinite", 1},
    {"spinBoxXferCount", false, Qt::Key_Up, "XferCount", 2},
    {"checkBoxHistogram", true, Qt::Key_unknown, "EnableHistoStretching", 1},
    {"checkBoxSharpness", true, Qt::Key_unknown, "EnableSharpnessEnhancement", 0},
    {"checkBoxContrast", true, Qt::Key_unknown, "EnableContrastEnhancement", 1},
    {"checkBoxDisplay", true, Qt::Key_unknown, "EnableDisplayEnhancement", 1},
    {"checkBoxInversion", true, Qt::Key_unknown, "EnableInvertImage", 0},
    {"checkBoxGammaCorrection", true, Qt::Key_unknown, "EnableGammaCorrection", 1},
    {"checkBoxImageFlip", true, Qt::Key_unknown, "EnableImageFlip", 1},
    {"checkBoxImageRotation", true, Qt::Key_unknown, "EnableImageRotation", 1},
    {"doubleSpinBoxHistoDark", false, Qt::Key_Up, "HistoStretchLowerTreshold", 0.01},
    {"doubleSpinBoxHistoWhite", false, Qt::Key_Up, "HistoStretchUpperTreshold", 0.01},
    {"spinBoxSharpnessSizeOfMeanMaskBF", false, Qt::Key_Up, "SharpnessSizeOfMeanMaskBF", 31},
    {"spinBoxSharpnessSizeOfMeanMaskHF", false, Qt::Key_Up, "SharpnessSizeOfMeanMaskHF", 31},
    {"doubleSpinBoxSharpnessK", false, Qt::Key_Up, "SharpnessK", 4.05},
    {"doubleSpinBoxSharpnessSigmaOfGaussianMaskBF", false, Qt::Key_Up, "SharpenessSigmaOfGaussianMaskBF",
     0.6},
    {"doubleSpinBoxSharpnessSigmaOfGaussianMaskHF", false, Qt::Key_Up, "SharpenessSigmaOfGaussianMaskHF",
     0.85},
    {"doubleSpinBoxContrast", false, Qt::Key_Up, "Contrast", 1.15},
    {"doubleSpinBoxBrightness", false, Qt::Key_Up, "Brightness", 1},
    {"doubleSpinBoxDisplayCurve", false, Qt::Key_Up, "DisplayEnhancementCurve", 0.5},
    {"doubleSpinBoxDisplayTranslation", false, Qt::Key_Up, "DisplayEnhancementTranslation", 0.7},
    {"doubleSpinBoxDisplaySat", false, Qt::Key_Up, "DisplayEnhancementSaturation", 0.01},
    {"doubleSpinBoxGamma", false, Qt::Key_Up, "Gamma", 1.51},
    {"comboBoxImageFlip", false, Qt::Key_Down, "Flip", 1},
    {"comboBoxImageRotation", false, Qt::Key_Down, "Rotation", 1},
};

// Each row is named after its widget.
INSTANTIATE_TEST_SUITE_P(Widgets, SettingsTabInput, ::testing::ValuesIn(kInputCases),
                         [](const ::testing::TestParamInfo<InputCase>& info)
                         { return std::string(info.param.pszWidget); });

// ---- The connections ---------------------------------------------------------------------------

// Each widget and menu entry of the buttons and the settings is connected to the dialog exactly
// once (a connection made twice runs its slot twice), with the signal whose argument its slot
// reads; without a sensor, nothing of the sensor tab is.
TEST_F(SettingsTab, EachWidgetReachesTheDialogThroughOneConnection)
{
    // Three user bank names give the Load and Save menus their "One", "Two" and "Three" entries
    // listed below.
    ASSERT_NE(OpenDialog("[Bank]\nUserBankName1=One\nUserBankName2=Two\nUserBankName3=Three\n"), nullptr);
    std::map<std::string, int> expected;
    for (const char* pszButton : {"pPushButton_Scan", "pPushButton_Save", "pPushButton_Cancel",
                                  "pPushButton_Help", "pPushButton_About"})
        expected[std::string(pszButton) + ".clicked(bool)"] = 1;
    for (const char* pszBox :
         {"checkBoxAutoScan", "checkBoxInfiniteImages", "checkBoxHistogram", "checkBoxSharpness",
          "checkBoxContrast", "checkBoxDisplay", "checkBoxInversion", "checkBoxGammaCorrection",
          "checkBoxImageFlip", "checkBoxImageRotation"})
        expected[std::string(pszBox) + ".stateChanged(int)"] = 1;
    for (const char* pszBox :
         {"spinBoxXferCount", "spinBoxSharpnessSizeOfMeanMaskBF", "spinBoxSharpnessSizeOfMeanMaskHF"})
        expected[std::string(pszBox) + ".valueChanged(int)"] = 1;
    for (const char* pszBox :
         {"doubleSpinBoxHistoDark", "doubleSpinBoxHistoWhite", "doubleSpinBoxSharpnessK",
          "doubleSpinBoxSharpnessSigmaOfGaussianMaskBF", "doubleSpinBoxSharpnessSigmaOfGaussianMaskHF",
          "doubleSpinBoxContrast", "doubleSpinBoxBrightness", "doubleSpinBoxDisplayCurve",
          "doubleSpinBoxDisplayTranslation", "doubleSpinBoxDisplaySat", "doubleSpinBoxGamma"})
        expected[std::string(pszBox) + ".valueChanged(double)"] = 1;
    for (const char* pszCombo : {"comboBoxImageFlip", "comboBoxImageRotation"})
        expected[std::string(pszCombo) + ".currentIndexChanged(int)"] = 1;
    for (const char* pszEntry :
         {"Load Factory", "Load One", "Load Two", "Load Three", "Save One", "Save Two", "Save Three"})
        expected[std::string("action \"") + pszEntry + "\".triggered(bool)"] = 1;

    // The two maps must be equal. A missing connection, a duplicated one (count 2) or a widget not
    // listed, such as one of the sensor tab's, makes them differ.
    EXPECT_EQ(qvtest::TakeConnections(Dialog(), Dialog()), expected);
}

// A widget that still signals while the dialog is being deleted, when only QWidget's part of it is
// left, reaches none of the dialog's slots.
class ChangesBoxWhenDeleted : public QWidget
{
public:
    // The dialog becomes its parent and owns it. The widget is destroyed along with the dialog's
    // other children.
    ChangesBoxWhenDeleted(QWidget* pParent, QDoubleSpinBox* pBox) : QWidget(pParent), m_pBox(pBox) {}
    // Steps the box by one step from inside the destructor. This is the signal that must find no
    // live slot.
    ~ChangesBoxWhenDeleted() override { m_pBox->setValue(m_pBox->value() + m_pBox->singleStep()); }

private:
    QDoubleSpinBox* m_pBox; // a sibling's child: lowered below it, this goes first
};

TEST_F(SettingsTab, AWidgetSignallingWhileTheDialogIsDeletedRunsNoSlot)
{
    ASSERT_NE(OpenDialog(""), nullptr);
    auto* pGamma = Find<QDoubleSpinBox>("doubleSpinBoxGamma");
    ASSERT_NE(pGamma, nullptr);
    // The children go in their order: lowered, the helper is the first of them.
    (new ChangesBoxWhenDeleted(Dialog(), pGamma))->lower();
    CloseDialog();
    // Gamma stays at the factory value of 1.5. The step made during destruction did not reach the
    // settings.
    EXPECT_DOUBLE_EQ(m_pSettings->getGamma(), 1.5);
}

// ---- Banks and presets ------------------------------------------------------------------------

// The factory bank and three user banks that differ in the gamma, the inversion and the rotation;
// user bank names with '&', empty, and long.
const std::string kLongName(300, 'L');
// Bank 0 (the factory bank) uses unsuffixed keys, and user banks 1 to 3 use "_1" to "_3". Bank 3's
// Gamma=20 lies outside the box's 0.1 to 10 range. The names are "R&D", empty, and 300 'L's, and
// bank 0 is current.
std::string BanksIni()
{
    return "[Bank]\nCurrentProcessingtBank=0\nUserBankName1=R&D\nUserBankName2=\nUserBankName3=" + kLongName +
           "\n[Processing]\nGamma=1.5\nEnableInvertImage=true\nRotation=0\n"
           "Gamma_1=2.25\nEnableInvertImage_1=false\nRotation_1=1\n"
           "Gamma_2=3.5\nEnableInvertImage_2=true\nRotation_2=2\n"
           "Gamma_3=20\nEnableInvertImage_3=false\nRotation_3=3\n";
}

TEST_F(SettingsTab, TheMenusAndTheBankComboNameTheBanksAsTheFileHasThem)
{
    ASSERT_NE(OpenDialog(BanksIni()), nullptr);
    const QString longName = QString::fromStdString(kLongName);
    // '&' marks a menu entry's shortcut: the entry doubles it, so that it reads "Load R&D".
    EXPECT_EQ(MenuTexts("pushButtonLoadBank"),
              (QStringList{"Load Factory", "Load R&&D", "Load ", "Load " + longName}));
    EXPECT_EQ(MenuTexts("pushButtonSaveBank"), (QStringList{"Save R&&D", "Save ", "Save " + longName}));
    auto* pBanks = Find<QComboBox>("comboBoxCurrentBank");
    // The bank combo shows the names as stored, with a single '&', and its first item is
    // "Factory".
    EXPECT_EQ(ComboTexts(pBanks), (QStringList{"Factory", "R&D", "", longName}));
    EXPECT_EQ(pBanks->currentIndex(), 0);
    // Disabled: the combo only reports the current bank and is not chosen from directly.
    EXPECT_FALSE(pBanks->isEnabled());
    // A long name does not stretch the dialog to its length.
    EXPECT_LT(pBanks->sizeHint().width(), pBanks->fontMetrics().horizontalAdvance(longName) / 4);
}

struct LoadCase
{
    int nBank;
    std::string menu;
    // Bank 3's stored 20 is shown and held as 10.
    double gamma; // shown and held; bank 3's 20 is clamped
    bool bInvert;
    // The rotation combo's text for the bank's stored Rotation index.
    const char* pszRotation;
};

class SettingsTabLoad : public SettingsTab, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(SettingsTabLoad, LoadingABankShowsAndHoldsItsValuesAndRecordsIt)
{
    const LoadCase& c = GetParam();
    ASSERT_NE(OpenDialog(BanksIni()), nullptr);
    // The menu text must be given with '&' doubled, for example "Load R&&D".
    QAction* pAction = MenuAction("pushButtonLoadBank", QString::fromStdString(c.menu));
    ASSERT_NE(pAction, nullptr);
    // trigger() emits triggered, as when a person picks the entry.
    pAction->trigger();

    EXPECT_DOUBLE_EQ(Find<QDoubleSpinBox>("doubleSpinBoxGamma")->value(), c.gamma);
    EXPECT_DOUBLE_EQ(m_pSettings->getGamma(), c.gamma);
    EXPECT_EQ(Find<QCheckBox>("checkBoxInversion")->isChecked(), c.bInvert);
    EXPECT_EQ(m_pSettings->getEnableInvertImage(), c.bInvert);
    EXPECT_EQ(Find<QComboBox>("comboBoxImageRotation")->currentText().toStdString(), c.pszRotation);
    EXPECT_EQ(Find<QComboBox>("comboBoxCurrentBank")->currentIndex(), c.nBank);
    // The range labels keep the values of the dialog's opening.
    EXPECT_EQ(Find<QLabel>("label_DisplayGamma")->text(), "[0.1 - 10] default=1.5");
    // Loading the bank shown already changes nothing; another bank is a change to save.
    EXPECT_EQ(SaveEnabled(), c.nBank != 0);
    // The current bank is written to the file, and read back once the settings object is gone.
    EXPECT_EQ(FileAfterwards()["Bank/CurrentProcessingtBank"], std::to_string(c.nBank));
}

// Worked rows: bank 1 has Gamma_1=2.25, inversion false and Rotation_1=1 ("90 Degree"). Bank 3's
// Gamma_3=20 is clamped to 10.
INSTANTIATE_TEST_SUITE_P(Banks, SettingsTabLoad,
                         ::testing::Values(LoadCase{0, "Load Factory", 1.5, true, "0 Degree"},
                                           LoadCase{1, "Load R&&D", 2.25, false, "90 Degree"},
                                           LoadCase{2, "Load ", 3.5, true, "180 Degree"},
                                           LoadCase{3, "Load " + kLongName, 10, false, "270 Degree"}),
                         [](const ::testing::TestParamInfo<LoadCase>& info)
                         { return "Bank" + std::to_string(info.param.nBank); });

TEST_F(SettingsTab, SavingIntoUserBank2WritesThatBankAndRecordsIt)
{
    ASSERT_NE(OpenDialog(BanksIni()), nullptr);
    // Gamma goes from 1.5 to 1.51, and inversion from true to false. Rotation stays at the factory
    // bank's 0.
    Key("doubleSpinBoxGamma", Qt::Key_Up);
    Click("checkBoxInversion");
    // "Save " is bank 2's entry, because its name is empty.
    QAction* pAction = MenuAction("pushButtonSaveBank", "Save ");
    ASSERT_NE(pAction, nullptr);
    pAction->trigger();
    // Saving into a bank also makes it the current bank.
    EXPECT_EQ(Find<QComboBox>("comboBoxCurrentBank")->currentIndex(), 2);
    EXPECT_EQ(Find<QLabel>("label_DisplayGamma")->text(), "[0.1 - 10] default=1.5");

    std::map<std::string, std::string> file = FileAfterwards();
    EXPECT_EQ(file["Bank/CurrentProcessingtBank"], "2");
    EXPECT_EQ(file["Processing/Gamma_2"], "1.51");
    EXPECT_EQ(file["Processing/EnableInvertImage_2"], "false");
    // Rotation is saved as 0, the value shown from the factory bank.
    EXPECT_EQ(file["Processing/Rotation_2"], "0");
    // The factory bank, the other user banks and the names stay as they were.
    EXPECT_EQ(file["Processing/Gamma"], "1.5");
    EXPECT_EQ(file["Processing/Gamma_1"], "2.25");
    // "R&D" is stored with a single '&'. The doubling exists only in the menu text.
    EXPECT_EQ(file["Bank/UserBankName1"], "R&D");
    EXPECT_EQ(file["Bank/UserBankName2"], "");
    EXPECT_EQ(file["Bank/UserBankName3"], kLongName);
}

struct SaveCase
{
    int nBank;
    std::string menu;
};

class SettingsTabSave : public SettingsTab, public ::testing::WithParamInterface<SaveCase>
{
};

TEST_P(SettingsTabSave, EachSaveEntryWritesItsOwnBankOnly)
{
    const SaveCase& c = GetParam();
    ASSERT_NE(OpenDialog(BanksIni()), nullptr);
    Key("doubleSpinBoxGamma", Qt::Key_Up);
    QAction* pAction = MenuAction("pushButtonSaveBank", QString::fromStdString(c.menu));
    ASSERT_NE(pAction, nullptr);
    pAction->trigger();
    EXPECT_EQ(Find<QComboBox>("comboBoxCurrentBank")->currentIndex(), c.nBank);

    std::map<std::string, std::string> file = FileAfterwards();
    EXPECT_EQ(file["Bank/CurrentProcessingtBank"], std::to_string(c.nBank));
    // Indexed by bank number. Index 0 holds the factory gamma and the loop reads only 1 to 3. A
    // bank that was not saved into keeps its value, so bank 3 stays "20" in the file.
    const char* const pszGammaBefore[] = {"1.5", "2.25", "3.5", "20"};
    for (int nBank = 1; nBank <= 3; ++nBank)
        EXPECT_EQ(file["Processing/Gamma_" + std::to_string(nBank)],
                  nBank == c.nBank ? "1.51" : pszGammaBefore[nBank])
            << nBank;
}

INSTANTIATE_TEST_SUITE_P(Banks, SettingsTabSave,
                         ::testing::Values(SaveCase{1, "Save R&&D"}, SaveCase{2, "Save "},
                                           SaveCase{3, "Save " + kLongName}),
                         [](const ::testing::TestParamInfo<SaveCase>& info)
                         { return "Bank" + std::to_string(info.param.nBank); });

// ---- Setup's Save, Cancel and close -----------------------------------------------------------

enum class Ending
{
    Save,
    Cancel,
    Close,
    // The Save button is clicked, and then the window is closed.
    SaveThenClose
};

class SettingsTabSetupEnding : public SettingsTab, public ::testing::WithParamInterface<Ending>
{
protected:
    // True for the two endings that click Save.
    bool Keeps() const { return GetParam() == Ending::Save || GetParam() == Ending::SaveThenClose; }
};

TEST_P(SettingsTabSetupEnding, CancelAndCloseGiveBackTheOpeningValuesSaveKeepsTheNewOnes)
{
    // Out-of-range values at the opening: what was shown then is what comes back.
    ASSERT_NE(OpenDialog(BanksIni() + "[Image]\nXferCount=40000\n"), nullptr);
    const std::map<std::string, double> atOpening = qvtest::SettingValues(*m_pSettings);

    Key("doubleSpinBoxGamma", Qt::Key_Up);
    Click("checkBoxInversion");
    Key("spinBoxXferCount", Qt::Key_Up);
    Key("comboBoxImageRotation", Qt::Key_Down);
    ASSERT_NE(MenuAction("pushButtonSaveBank", "Save "), nullptr);
    // Saving into bank 2 also records bank 2 as current, so Cancel has the recorded bank to give
    // back as well.
    MenuAction("pushButtonSaveBank", "Save ")->trigger();
    const std::map<std::string, double> changed = qvtest::SettingValues(*m_pSettings);
    // At least one value must differ, or a restore that did nothing would pass.
    ASSERT_NE(changed, atOpening);

    if (GetParam() == Ending::Save || GetParam() == Ending::SaveThenClose)
        Find<QPushButton>("pPushButton_Save")->click();
    else if (GetParam() == Ending::Cancel)
        Find<QPushButton>("pPushButton_Cancel")->click();
    // Runs the click's posted work before any close, so Save has taken effect when SaveThenClose
    // closes the window.
    ProcessEvents();
    if (GetParam() == Ending::Close || GetParam() == Ending::SaveThenClose)
        Dialog()->close();
    ProcessEvents();

    // Save and SaveThenClose keep the changed values. Cancel and Close return to the values at
    // opening.
    const std::map<std::string, double>& expected = Keeps() ? changed : atOpening;
    EXPECT_EQ(qvtest::SettingValues(*m_pSettings), expected);
    // The dialog shows what the settings hold, and so does the next one.
    for (int show = 0; show < 2; ++show)
    {
        EXPECT_DOUBLE_EQ(Find<QDoubleSpinBox>("doubleSpinBoxGamma")->value(), expected.at("Gamma")) << show;
        EXPECT_EQ(Find<QCheckBox>("checkBoxInversion")->isChecked(), expected.at("EnableInvertImage") != 0);
        EXPECT_EQ(Find<QSpinBox>("spinBoxXferCount")->value(), expected.at("XferCount"));
        EXPECT_EQ(Find<QComboBox>("comboBoxImageRotation")->currentIndex(), expected.at("Rotation"));
        EXPECT_EQ(Find<QComboBox>("comboBoxCurrentBank")->currentIndex(), Keeps() ? 2 : 0);
        ASSERT_NE(ShowAgain(), nullptr);
    }
    // A freshly filled dialog has nothing changed, so Save is disabled whatever the ending was.
    EXPECT_FALSE(SaveEnabled());

    // What was saved into the user bank stays; the recorded bank goes back with a cancel.
    std::map<std::string, std::string> file = FileAfterwards();
    // Gamma_2 in the file keeps 1.51 even after Cancel or Close: the write into the user bank is
    // not undone. Only the recorded current bank goes back to 0.
    EXPECT_EQ(file["Processing/Gamma_2"], "1.51");
    EXPECT_EQ(file["Bank/CurrentProcessingtBank"], Keeps() ? "2" : "0");
}

INSTANTIATE_TEST_SUITE_P(Endings, SettingsTabSetupEnding,
                         ::testing::Values(Ending::Save, Ending::Cancel, Ending::Close,
                                           Ending::SaveThenClose),
                         [](const ::testing::TestParamInfo<Ending>& info)
                         {
                             // Gives each parameter a readable test name.
                             switch (info.param)
                             {
                             case Ending::Save:
                                 return std::string("Save");
                             case Ending::Cancel:
                                 return std::string("Cancel");
                             case Ending::Close:
                                 return std::string("Close");
                             case Ending::SaveThenClose:
                                 return std::string("SaveThenClose");
                             }
                             // Reached only for a value outside the four enumerators.
                             return std::string();
                         });

// In acquisition mode a change is used by the next scan and stays: closing gives nothing back.
TEST_F(SettingsTab, AcquisitionModeKeepsChangesWhenClosed)
{
    // Opened in acquisition mode (bSetup false), so no Save or Cancel applies.
    ASSERT_NE(OpenDialog("[%General]\nAutoScan=false\n", false), nullptr);
    Key("doubleSpinBoxGamma", Qt::Key_Up);
    Dialog()->close();
    ProcessEvents();
    // The gamma step from 1.5 is still held after the close, as 1.51.
    EXPECT_DOUBLE_EQ(m_pSettings->getGamma(), 1.51);
}

// ---- Pictures ---------------------------------------------------------------------------------

TEST_F(SettingsTab, PicturesOfEveryFilledPage)
{
    ASSERT_NE(OpenDialog(BanksIni()), nullptr);
    auto* pTabs = Find<QTabWidget>("tabWidgetSettings");
    // The processing pages lie inside the settings tab, which must be current for them to be
    // drawn.
    pTabs->setCurrentWidget(Find<QWidget>("tabSettings"));
    auto* pProcessing = Find<QTabWidget>("tabWidgetProcessing");
    const std::string platform = QGuiApplication::platformName().toStdString();
    ASSERT_TRUE(QDir().mkpath(QV_SCREENSHOT_DIR));
    // One picture per processing page, with the whole dialog grabbed each time.
    for (int page = 0; page < pProcessing->count(); ++page)
    {
        pProcessing->setCurrentIndex(page);
        ProcessEvents();
        // The file name comes from the page index and the tab's text, with spaces and '/' turned
        // into '_'. A tab titled "A/B c" on page 1 gives "settings-tab-1-A_B_c".
        std::string name =
            "settings-tab-" + std::to_string(page) + "-" + pProcessing->tabText(page).toStdString();
        for (char& c : name)
            if (c == ' ' || c == '/')
                c = '_';
        const QString path =
            QString::fromStdString(std::string(QV_SCREENSHOT_DIR "/") + name + "_" + platform + ".png");
        EXPECT_TRUE(Dialog()->grab().save(path, "PNG")) << path.toStdString();
    }
}

} // namespace
