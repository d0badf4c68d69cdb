// The dialog's settings through our manager and the built data source: the transfer count that the
// dialog shows and the count the next scan then takes, with settings.ini's switch for the count's
// group on and off; setup's Save, Cancel and close, seen in the next enabling's dialog and in the
// pixels of the next scan; pictures of the filled processing pages.
#include "tests/support/DialogEndToEnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using qvtest::Pixels;

// One sensor that exposes as soon as it is armed.
class DialogSettings : public qvtest::DialogEndToEndTest
{
protected:
    std::string Scenario() const override { return "sensor id=001AB2FF size=150x200 type=6 exposure=0\n"; }

    // processing.ini, and settings.ini with the switch that shows the count's group; read when the
    // first application opens the source.
    void WriteSettingsFiles(const std::string& processing, bool bAllowGuiXferCountChange)
    {
        std::filesystem::create_directories(m_Folder.AppFolder() + "processing_parameters");
        std::filesystem::create_directories(m_Folder.AppFolder() + "settings");
        qvtest::WriteTextFile(m_Folder.AppFolder() + "processing_parameters/processing.ini", processing);
        qvtest::WriteTextFile(m_Folder.AppFolder() + "settings/settings.ini",
                              std::string("[General]\nAllowGuiXferCountChange=") +
                                  (bAllowGuiXferCountChange ? "true" : "false") + "\n");
    }

    // The widget's tab pages brought to the front, then the key, as a person would.
    static void Key(const char* pszName, Qt::Key key)
    {
        QWidget* pWidget = Find<QWidget>(pszName);
        ASSERT_NE(pWidget, nullptr) << pszName;
        for (QWidget* pPage = pWidget; pPage != nullptr; pPage = pPage->parentWidget())
        {
            auto* pStack = qobject_cast<QStackedWidget*>(pPage->parentWidget());
            if (pStack != nullptr && qobject_cast<QTabWidget*>(pStack->parentWidget()) != nullptr)
                qobject_cast<QTabWidget*>(pStack->parentWidget())->setCurrentWidget(pPage);
        }
        QTest::keyClick(pWidget, key);
    }
};

// ---- The transfer count -----------------------------------------------------------------------

enum class CountInput
{
    None,
    StepUp,        // the count box one up
    CheckInfinite, // the Infinite box clicked
};

struct CountCase
{
    const char* pszName;
    bool bAllowGuiXferCountChange;
    const char* pszImage; // processing.ini's [Image] lines
    CountInput input;
    const char* pszShown;   // lineEditXferCount: the count of the opening (it is not refreshed by edits)
    int nPendingAfterFirst; // the count the scan took, less the image transferred; 65535: no limit
};

class DialogSettingsCount : public DialogSettings, public ::testing::WithParamInterface<CountCase>
{
};

TEST_P(DialogSettingsCount, TheDialogShowsTheCountAndTheNextScanTakesIt)
{
    const CountCase& c = GetParam();
    WriteSettingsFiles(std::string("[%General]\nAutoScan=false\n[Image]\n") + c.pszImage,
                       c.bAllowGuiXferCountChange);
    const TW_UINT32 app = OpenApplication();
    ASSERT_EQ(UserInterface(app, MSG_ENABLEDS, 1), TWRC_SUCCESS)
        << "condition " << m_Manager.ConditionCode(app);
    ASSERT_NE(Dialog(), nullptr);
    // On the Settings page, which is not in front: shown or hidden for when it is.
    EXPECT_EQ(Find<QWidget>("groupBox_XferCount")->isHidden(), !c.bAllowGuiXferCountChange);
    EXPECT_EQ(Find<QLineEdit>("lineEditXferCount")->text().toStdString(), c.pszShown);
    if (c.input == CountInput::StepUp)
        Key("spinBoxXferCount", Qt::Key_Up);
    else if (c.input == CountInput::CheckInfinite)
        Find<QAbstractButton>("checkBoxInfiniteImages")->click();

    Find<QPushButton>("pPushButton_Scan")->click();
    ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_XFERREADY) > 0; }));
    Pixels pixels;
    ASSERT_EQ(Native(app, pixels), TWRC_XFERDONE);
    TW_PENDINGXFERS xfers{};
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, c.nPendingAfterFirst);
}

const CountCase kCountCases[] = {
    {"HiddenStoredThree", false, "XferCount=3\n", CountInput::None, "3", 2},
    {"HiddenStoredMinusOne", false, "XferCount=-1\n", CountInput::None, "Infinite", 65535},
    {"HiddenStoredAboveTheBox", false, "XferCount=40000\n", CountInput::None, "1", 0},
    {"ShownSteppedUp", true, "XferCount=1\n", CountInput::StepUp, "1", 1},
    {"ShownInfiniteChecked", true, "XferCount=2\n", CountInput::CheckInfinite, "2", 65535},
};

INSTANTIATE_TEST_SUITE_P(Rows, DialogSettingsCount, ::testing::ValuesIn(kCountCases),
                         [](const ::testing::TestParamInfo<CountCase>& info)
                         { return std::string(info.param.pszName); });

// ---- Setup's endings --------------------------------------------------------------------------

enum class Ending
{
    Save,
    Cancel,
    Close
};

class DialogSettingsSetup : public DialogSettings, public ::testing::WithParamInterface<Ending>
{
};

// A quarter turn chosen in setup: the next setup dialog and the next scan have it after Save, and
// not after Cancel or a close.
TEST_P(DialogSettingsSetup, OnlySaveHandsTheChangeToTheNextEnabling)
{
    const Ending ending = GetParam();
    const bool bSaved = ending == Ending::Save;
    WriteSettingsFiles("[%General]\nAutoScan=false\n", false);
    std::vector<qvtest::RawImage> raws = qvtest::TakeExposures(m_Sim, Scenario(), 1);
    ASSERT_EQ(raws.size(), 1u);
    const TW_UINT32 app = OpenApplication();

    ASSERT_EQ(UserInterface(app, MSG_ENABLEDSUIONLY, 1), TWRC_SUCCESS);
    ASSERT_NE(Dialog(), nullptr);
    Key("comboBoxImageRotation", Qt::Key_Down);
    ASSERT_EQ(Find<QComboBox>("comboBoxImageRotation")->currentText(), "90 Degree");
    switch (ending)
    {
    case Ending::Save:
        Find<QPushButton>("pPushButton_Save")->click();
        break;
    case Ending::Cancel:
        Find<QPushButton>("pPushButton_Cancel")->click();
        break;
    case Ending::Close:
        Dialog()->close();
        break;
    }
    // Only Save accepts: Cancel and the close ask the application for the close.
    ASSERT_TRUE(
        PumpOpenedUntil([&] { return CountReceived(app, bSaved ? MSG_CLOSEDSOK : MSG_CLOSEDSREQ) > 0; }));
    ASSERT_EQ(UserInterface(app, MSG_DISABLEDS, 0), TWRC_SUCCESS);

    ASSERT_EQ(UserInterface(app, MSG_ENABLEDSUIONLY, 1), TWRC_SUCCESS);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Find<QComboBox>("comboBoxImageRotation")->currentText(), bSaved ? "90 Degree" : "0 Degree");
    EXPECT_FALSE(Find<QPushButton>("pPushButton_Save")->isEnabled());
    if (bSaved)
    {
        // The pages as the source fills them.
        Find<QTabWidget>("tabWidgetSettings")->setCurrentWidget(Find<QWidget>("tabSettings"));
        auto* pPages = Find<QTabWidget>("tabWidgetProcessing");
        for (int page = 0; page < pPages->count(); ++page)
        {
            pPages->setCurrentIndex(page);
            PumpOpened();
            qvtest::SaveScreenshot(Dialog(), qvtest::ScreenshotName(std::to_string(page) + "-" +
                                                                    pPages->tabText(page).toStdString()));
        }
    }
    ASSERT_EQ(UserInterface(app, MSG_DISABLEDS, 0), TWRC_SUCCESS);

    Pixels expected;
    {
        qvtest::Bridge bridge(m_Folder.ProcessingFolder());
        ASSERT_TRUE(bridge.IsLoaded());
        expected = qvtest::Expected(bridge, m_Sim, raws[0], 8, bSaved ? 1 : 0);
    }
    Enable(app);
    Pixels got;
    ASSERT_EQ(Native(app, got), TWRC_XFERDONE);
    EXPECT_EQ(got.width, bSaved ? 200 : 150);
    qvtest::ExpectSameImage(got, expected, "the next scan");
}

INSTANTIATE_TEST_SUITE_P(Endings, DialogSettingsSetup,
                         ::testing::Values(Ending::Save, Ending::Cancel, Ending::Close),
                         [](const ::testing::TestParamInfo<Ending>& info)
                         {
                             return std::string(info.param == Ending::Save     ? "Save"
                                                : info.param == Ending::Cancel ? "Cancel"
                                                                               : "Close");
                         });

} // namespace
