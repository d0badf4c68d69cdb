// The dialog's controller in the test process: the Qt version and library-path rules, what each
// display makes (application object, child widget, dialog), the capability helpers, and the
// dialog's actions outside state 5.
#include "ui/QT_UI.h"

#include "logging/Log.h"
#include "source/CTWAINDS_Quorvik.h"
#include "tests/ui/InitialisedSource.h"
#include "twain/CTWAINContainerInt.h"
#include "ui/MainForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace
{
// One row: the version string handed to IsHostQtVersionAccepted and whether it must be accepted; a
// null pointer is a row of its own.
struct VersionCase
{
    const char* pszVersion;
    bool bAccepted;
};

class QtVersionRule : public ::testing::TestWithParam<VersionCase>
{
};

// The rows show that only major and minor count: "5.13.99" is refused while "5.14", which has no
// patch, is accepted; "5", an empty string, text and null are all refused.
TEST_P(QtVersionRule, AcceptsFrom5_14WithoutLookingAtThePatch)
{
    // The message streams "(null)" in place of a null pointer, since streaming a null char* into
    // an ostream is undefined.
    EXPECT_EQ(SharedQtApplication::IsHostQtVersionAccepted(GetParam().pszVersion), GetParam().bAccepted)
        << (GetParam().pszVersion != nullptr ? GetParam().pszVersion : "(null)");
}

INSTANTIATE_TEST_SUITE_P(Versions, QtVersionRule,
                         ::testing::Values(VersionCase{"5.13.0", false}, VersionCase{"5.13.99", false},
                                           VersionCase{"5.14.0", true}, VersionCase{"5.14", true},
                                           VersionCase{"5.15.8", true}, VersionCase{"6.0.0", true},
                                           VersionCase{"6.7.2", true}, VersionCase{"4.99.99", false},
                                           VersionCase{"5", false}, VersionCase{"", false},
                                           VersionCase{"not a version", false}, VersionCase{nullptr, false}));

// One row: the module's path and the folder expected back; an empty folder means no library path
// is added.
struct PathCase
{
    const char* pszModulePath;
    const char* pszFolder;
};

class LibraryPathRule : public ::testing::TestWithParam<PathCase>
{
};

// Going by the rows, the folder is the module's own, accepted at or below a directory named
// exactly twain_32 or twain_64 in any case: "twain_640" and "my_twain_64" are refused, as are a
// relative path and a folder under plain "twain".
TEST_P(LibraryPathRule, AddsTheSourcesOwnFolderBelowTwain32Or64Only)
{
    EXPECT_EQ(SharedQtApplication::LibraryPathForModule(GetParam().pszModulePath).toStdString(),
              GetParam().pszFolder);
}

INSTANTIATE_TEST_SUITE_P(Paths, LibraryPathRule,
                         ::testing::Values(PathCase{"/opt/app/twain_64/quorviktwain.ds", "/opt/app/twain_64"},
                                           PathCase{"/opt/App/TWAIN_64/Quorvik/quorviktwain.ds",
                                                    "/opt/App/TWAIN_64/Quorvik"},
                                           PathCase{"/opt/twain_32/q/quorviktwain.ds", "/opt/twain_32/q"},
                                           PathCase{"/usr/lib/twain/quorvik/quorviktwain.ds", ""},
                                           PathCase{"/opt/twain_640/quorviktwain.ds", ""},
                                           PathCase{"/opt/my_twain_64/quorviktwain.ds", ""},
                                           PathCase{"twain_64/quorviktwain.ds", ""}, PathCase{"", ""}));

using qvtest::TestApplication;

// An initialised source, not opened; the dialog offscreen.
class Controller : public qvtest::InitialisedSource
{
protected:
    // Handed to every DisplayTWAINGUI call made by these tests.
    GuiParameters m_GuiParameters;
};

// The first five fields are the inputs of DisplayTWAINGUI; bApplication and bDialog are what the
// row expects to exist afterwards.
struct DisplayCase
{
    const char* pszName;
    TW_BOOL ShowUI;
    bool bSetup;
    bool bIndicators;
    bool bBogusParent; // a window id that names no window
    bool bApplication; // what is made
    bool bDialog;
};

class DisplayTable : public Controller, public ::testing::WithParamInterface<DisplayCase>
{
};

TEST_P(DisplayTable, MakesWhatTheRowSaysAndTearsItAllDown)
{
    const DisplayCase& row = GetParam();
    QT_UI ui(m_pSource.get());
    TW_USERINTERFACE data{};
    data.ShowUI = row.ShowUI;
    data.hParent = row.bBogusParent ? reinterpret_cast<TW_HANDLE>(std::uintptr_t{0x7ffffff1}) : nullptr;

    // Every row succeeds, even "nothing", which makes neither an application nor a dialog.
    ASSERT_EQ(ui.DisplayTWAINGUI(data, row.bSetup, row.bIndicators, &m_GuiParameters), TWRC_SUCCESS);
    EXPECT_EQ(QCoreApplication::instance() != nullptr, row.bApplication);
    // The controller owns the application exactly when it made one; no host application exists in
    // these rows.
    EXPECT_EQ(ui.OwnsQtApplication(), row.bApplication);
    ASSERT_EQ(ui.Dialog() != nullptr, row.bDialog);
    // Offscreen there is no X11 window to hang a child on: the dialog is shown without a parent.
    EXPECT_EQ(ui.ChildWindow(), nullptr);
    if (row.bDialog)
    {
        MainForm* pDialog = ui.Dialog();
        EXPECT_EQ(pDialog->objectName(), "MainForm");
        EXPECT_TRUE(pDialog->isVisible());
        EXPECT_FALSE(pDialog->isModal());
        EXPECT_EQ(pDialog->parentWidget(), nullptr);
        EXPECT_EQ(pDialog->windowTitle(), "Quorvik TWAIN DS");
        // The mode: setup shows Save, acquisition Scan.
        EXPECT_EQ(pDialog->findChild<QPushButton*>("pPushButton_Save")->isVisibleTo(pDialog), row.bSetup);
        EXPECT_EQ(pDialog->findChild<QPushButton*>("pPushButton_Scan")->isVisibleTo(pDialog), !row.bSetup);
    }
    EXPECT_EQ(ui.UserInterface().ShowUI, row.ShowUI); // the record as the application sent it

    // Destroying must leave no application behind, yet keep the setup flag and clear the stored
    // ShowUI.
    ui.DestroyTWAINGUI();
    EXPECT_EQ(ui.Dialog(), nullptr);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(ui.IsSetup(), row.bSetup); // kept from the last display
    EXPECT_EQ(ui.UserInterface().ShowUI, 0);
}

// Traced rows: indicators alone make the application but no dialog; setup makes the dialog even
// with ShowUI 0; a bogus parent changes neither result. The name generator turns pszName into the
// test name, so each name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Rows, DisplayTable,
    ::testing::Values(DisplayCase{"nothing", 0, false, false, false, false, false},
                      DisplayCase{"indicatorsOnly", 0, false, true, false, true, false},
                      DisplayCase{"indicatorsOnlyWithParent", 0, false, true, true, true, false},
                      DisplayCase{"dialog", 1, false, false, false, true, true},
                      DisplayCase{"dialogWithIndicators", 1, false, true, false, true, true},
                      DisplayCase{"dialogWithParent", 1, false, false, true, true, true},
                      DisplayCase{"setupWithoutShowUI", 0, true, false, false, true, true},
                      DisplayCase{"setup", 1, true, false, false, true, true},
                      DisplayCase{"setupWithParent", 1, true, false, true, true, true}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.pszName); });

// EnableLog comes before Log::Destroy so the log rebuilt on its next use writes into the test
// folder, where the search below reads it.
TEST_F(Controller, AHostQApplicationIsUsedAndLeftToTheHost)
{
    m_Folder.EnableLog();
    logs::Log::Destroy(); // built again on its next use, now writing
    int argc = 0;
    QApplication host(argc, nullptr);
    QT_UI ui(m_pSource.get());
    TW_USERINTERFACE data{};
    data.ShowUI = 1;
    ASSERT_EQ(ui.DisplayTWAINGUI(data, false, false, &m_GuiParameters), TWRC_SUCCESS);
    ASSERT_NE(ui.Dialog(), nullptr);
    EXPECT_FALSE(ui.OwnsQtApplication());
    // The log names the Qt this library was built with beside the host's.
    logs::Log::getInstance()->Flush();
    // The expected line joins the compile-time QT_VERSION_STR with the runtime qVersion(); the two
    // may differ when the host brings its own Qt.
    EXPECT_NE(qvtest::ReadTextFile(m_Folder.LogPath())
                  .find(std::string("QT_UI::CreateQtApplicationIfNeeded qApp qtcompiled=v") + QT_VERSION_STR +
                        " Qt application found:v" + qVersion()),
              std::string::npos);
    // Destroying removes the dialog but leaves the host's application in place, and no top-level
    // widget may survive.
    ui.DestroyTWAINGUI();
    EXPECT_EQ(QCoreApplication::instance(), &host);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

// A QCoreApplication cannot hold widgets, so the display fails and the host's object is left as it
// was.
TEST_F(Controller, AHostCoreApplicationWithoutWidgetsIsRefused)
{
    int argc = 0;
    QCoreApplication host(argc, nullptr);
    QT_UI ui(m_pSource.get());
    TW_USERINTERFACE data{};
    data.ShowUI = 1;
    EXPECT_EQ(ui.DisplayTWAINGUI(data, false, false, &m_GuiParameters), TWRC_FAILURE);
    EXPECT_EQ(ui.Dialog(), nullptr);
    EXPECT_EQ(QCoreApplication::instance(), &host);
}

// DisplayTWAINGUI is called from a thread other than the application's; it must fail and make no
// widget.
TEST_F(Controller, ADisplayOnAnotherThreadThanTheApplicationsIsRefused)
{
    int argc = 0;
    QApplication host(argc, nullptr);
    QT_UI ui(m_pSource.get());
    TW_USERINTERFACE data{};
    data.ShowUI = 1;
    // Starts at success so the check after join proves that the other thread set the failure.
    TW_INT16 twrc = TWRC_SUCCESS;
    std::thread other([&] { twrc = ui.DisplayTWAINGUI(data, false, false, &m_GuiParameters); });
    other.join();
    EXPECT_EQ(twrc, TWRC_FAILURE);
    EXPECT_EQ(ui.Dialog(), nullptr);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST_F(Controller, WithoutADisplayNoApplicationIsMadeAndTheDisplayFails)
{
    // With the platform variable removed the run loses the platform the other tests use, and the
    // controller makes no application at all.
    unsetenv("QT_QPA_PLATFORM");
    QT_UI ui(m_pSource.get());
    TW_USERINTERFACE data{};
    data.ShowUI = 1;
    EXPECT_EQ(ui.DisplayTWAINGUI(data, false, false, &m_GuiParameters), TWRC_FAILURE);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

// The second controller reports ownership even though the first made the application, so each
// share counts; the application stays until the last share is destroyed.
TEST_F(Controller, TheApplicationIsSharedAndGoesWithTheLastShare)
{
    CTWAINDS_Quorvik other(TestApplication());
    QT_UI first(m_pSource.get());
    QT_UI second(&other);
    TW_USERINTERFACE data{};
    data.ShowUI = 1;
    ASSERT_EQ(first.DisplayTWAINGUI(data, false, false, &m_GuiParameters), TWRC_SUCCESS);
    ASSERT_EQ(second.DisplayTWAINGUI(data, false, false, &m_GuiParameters), TWRC_SUCCESS);
    EXPECT_TRUE(second.OwnsQtApplication());

    first.DestroyTWAINGUI();
    // Still alive after the first share goes, because the second dialog still lives in it.
    ASSERT_NE(QCoreApplication::instance(), nullptr); // the second dialog still lives in it
    EXPECT_TRUE(second.Dialog()->isVisible());
    second.DestroyTWAINGUI();
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

// Each helper reads only its own container type: GetValidCap returns null for the float container
// of ICAP_XRESOLUTION, and GetValidCapFloat returns null for ICAP_PIXELTYPE.
TEST_F(Controller, CapabilityHelpersReadEachContainerThroughItsOwnClass)
{
    QT_UI ui(m_pSource.get());
    const std::vector<int>* pBool = ui.GetValidCap(CAP_UICONTROLLABLE);
    ASSERT_NE(pBool, nullptr);
    EXPECT_EQ(*pBool, std::vector<int>{1});
    const std::vector<int>* pInt = ui.GetValidCap(ICAP_XFERMECH);
    ASSERT_NE(pInt, nullptr);
    EXPECT_EQ(*pInt, (std::vector<int>{TWSX_FILE, TWSX_MEMORY, TWSX_NATIVE}));
    EXPECT_EQ(ui.GetValidCap(ICAP_XRESOLUTION), nullptr);
    EXPECT_EQ(ui.GetValidCapFloat(ICAP_PIXELTYPE), nullptr);
    const std::vector<float>* pFloat = ui.GetValidCapFloat(ICAP_XRESOLUTION);
    ASSERT_NE(pFloat, nullptr);
    ASSERT_EQ(pFloat->size(), 1u);
    EXPECT_FLOAT_EQ(ui.GetCapValueFloat(ICAP_XRESOLUTION), 1814.2857666015625f);
    // An unknown capability id yields 0.0f, not a failure.
    EXPECT_EQ(ui.GetCapValueFloat(0x8123), 0.0f);
    // Index 2 in the list {TWSX_FILE, TWSX_MEMORY, TWSX_NATIVE} is TWSX_NATIVE, the current value.
    EXPECT_EQ(ui.GetCurrentCapIndex(ICAP_XFERMECH), 2);
    float min = -1, max = -1, step = -1;
    // A one-value list is not a range: the call returns false and leaves its outputs untouched, so
    // min keeps -1.
    EXPECT_FALSE(ui.GetCapRangeFloat(ICAP_XRESOLUTION, min, max, step));
    EXPECT_EQ(min, -1);
}

TEST_F(Controller, CapabilitySetsGoThroughTheNegotiationAndLeaveNoCondition)
{
    // The negotiation takes sets in state 4.
    TW_IDENTITY app = TestApplication();
    // MSG_OPENDS moves the source from state 3 to state 4, where the negotiation accepts sets.
    ASSERT_EQ(m_pSource->DS_Entry(&app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &app), TWRC_SUCCESS);
    QT_UI ui(m_pSource.get());

    EXPECT_TRUE(ui.SetCapValueInt(CAP_XFERCOUNT, 5));
    int value = 0;
    ASSERT_TRUE(
        static_cast<CTWAINContainerInt*>(m_pSource->findCapability(CAP_XFERCOUNT))->GetCurrent(value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(ui.SetCapValueInt(0x8123, 1));        // no such capability
    // A refused set returns false but, as the next line checks, leaves the condition code at
    // TWCC_SUCCESS.
    EXPECT_FALSE(ui.SetCapValueInt(CAP_XFERCOUNT, 0)); // refused by the negotiation
    EXPECT_EQ(m_pSource->getConditionCode(), TWCC_SUCCESS);
    EXPECT_TRUE(ui.SetCapValueFloat(ICAP_XRESOLUTION, 1814.2857666015625f));

    // Resetting restores the defaults, so the 5 set above no longer holds.
    EXPECT_TRUE(ui.ResetAllCaps());
    ASSERT_TRUE(
        static_cast<CTWAINContainerInt*>(m_pSource->findCapability(CAP_XFERCOUNT))->GetCurrent(value));
    EXPECT_NE(value, 5);
    EXPECT_EQ(m_pSource->getConditionCode(), TWCC_SUCCESS);
}

// The source is initialised but never opened, so each action meets the wrong state; the condition
// code is reset between actions so each check sees only its own error.
TEST_F(Controller, DialogActionsOutsideState5SendNothingAndLeaveASequenceError)
{
    QT_UI ui(m_pSource.get());
    ui.Save();
    EXPECT_EQ(m_pSource->getConditionCode(), TWCC_SEQERROR);
    m_pSource->setConditionCode(TWCC_SUCCESS);
    ui.CancelConfiguration();
    EXPECT_EQ(m_pSource->getConditionCode(), TWCC_SEQERROR);
    m_pSource->setConditionCode(TWCC_SUCCESS);
    // Before any scan: nothing to stop, but the close is still asked for.
    ui.CancelAcquisition(true);
    EXPECT_FALSE(ui.IsScanning());
    EXPECT_EQ(m_pSource->getConditionCode(), TWCC_SEQERROR);
    // No transfer can be readied before any scan.
    EXPECT_FALSE(ui.DoXferReady());
}
} // namespace
