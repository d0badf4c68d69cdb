// Enabling with the dialog, through our manager and the built data source: what each enabling
// makes and answers, enable/disable cycles in hosts with and without Qt, the dialog's close and
// cancel requests, and triplets from a second thread.
#include "tests/support/DialogThroughManager.h"

#include <QAbstractButton>
#include <QPushButton>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
using qvtest::EnabledState;

struct EnableCase
{
    const char* pszName;
    TW_UINT16 MSG;
    TW_BOOL ShowUI;
    bool bBogusParent; // a window id that names no window
    bool bDialog;      // a dialog (and so a Qt application) is made
    bool bSetupMode;
    EnabledState after;
};

class EnableTable : public qvtest::DialogThroughManager, public ::testing::WithParamInterface<EnableCase>
{
};

TEST_P(EnableTable, AnswersMakesAndLeavesWhatTheRowSays)
{
    const EnableCase& row = GetParam();
    const TW_HANDLE hParent =
        row.bBogusParent ? reinterpret_cast<TW_HANDLE>(std::uintptr_t{0x7ffffff1}) : nullptr;

    ASSERT_EQ(UserInterface(row.MSG, row.ShowUI, hParent), TWRC_SUCCESS);
    EXPECT_EQ(QCoreApplication::instance() != nullptr, row.bDialog);
    QWidget* pDialog = FindDialog();
    ASSERT_EQ(pDialog != nullptr, row.bDialog);
    if (pDialog != nullptr)
    {
        EXPECT_TRUE(pDialog->isVisible());
        // Offscreen there is no X11 window to hang a child on: no parent at all.
        EXPECT_EQ(pDialog->parentWidget(), nullptr);
        EXPECT_EQ(FindInDialog<QPushButton>("pPushButton_Save")->isVisibleTo(pDialog), row.bSetupMode);
        EXPECT_EQ(FindInDialog<QPushButton>("pPushButton_Scan")->isVisibleTo(pDialog), !row.bSetupMode);
    }
    EXPECT_EQ(State(), row.after);

    if (row.after == EnabledState::XferReady)
    {
        TW_PENDINGXFERS xfers{};
        ASSERT_EQ(m_Manager.Call(m_App, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &xfers), TWRC_SUCCESS);
    }
    ASSERT_EQ(Disable(), TWRC_SUCCESS);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(State(), EnabledState::NotEnabled);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EnableTable,
    ::testing::Values(
        // Without the dialog the source arms at once and tells the application an image is ready,
        // without Qt. (CAP_INDICATORS offers FALSE only, so the indicators never bring Qt up here;
        // the controller's own table has them.)
        EnableCase{"noDialog", MSG_ENABLEDS, 0, false, false, false, EnabledState::XferReady},
        EnableCase{"noDialogBadParent", MSG_ENABLEDS, 0, true, false, false, EnabledState::XferReady},
        EnableCase{"dialog", MSG_ENABLEDS, 1, false, true, false, EnabledState::Enabled},
        EnableCase{"dialogBadParent", MSG_ENABLEDS, 1, true, true, false, EnabledState::Enabled},
        // Enable-for-setup always shows the dialog, in its setup mode.
        EnableCase{"setupNoShowUI", MSG_ENABLEDSUIONLY, 0, false, true, true, EnabledState::Enabled},
        EnableCase{"setup", MSG_ENABLEDSUIONLY, 1, false, true, true, EnabledState::Enabled},
        EnableCase{"setupBadParent", MSG_ENABLEDSUIONLY, 1, true, true, true, EnabledState::Enabled}),
    [](const ::testing::TestParamInfo<EnableCase>& info) { return std::string(info.param.pszName); });

using DialogCycles = qvtest::DialogThroughManager;

// Each cycle of a host without Qt makes and deletes the source's own application.
TEST_F(DialogCycles, TwentyEnableDisableCyclesInAHostWithoutQt)
{
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        ASSERT_EQ(Enable(1), TWRC_SUCCESS) << "cycle " << cycle;
        ASSERT_NE(FindDialog(), nullptr) << "cycle " << cycle;
        for (int i = 0; i < 3; ++i)
            PumpSourceOnce();
        ASSERT_EQ(Disable(), TWRC_SUCCESS) << "cycle " << cycle;
        ASSERT_EQ(QCoreApplication::instance(), nullptr) << "cycle " << cycle;
        ASSERT_EQ(EnableForSetup(), TWRC_SUCCESS) << "cycle " << cycle;
        PumpSourceOnce();
        ASSERT_EQ(Disable(), TWRC_SUCCESS) << "cycle " << cycle;
    }
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(m_Manager.Dsm().RejectedCalls(), 0u);
}

TEST_F(DialogCycles, TwentyEnableDisableCyclesInAHostWithItsOwnQApplication)
{
    int argc = 0;
    QApplication host(argc, nullptr);
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        ASSERT_EQ(Enable(1), TWRC_SUCCESS) << "cycle " << cycle;
        ASSERT_NE(FindDialog(), nullptr) << "cycle " << cycle;
        for (int i = 0; i < 3; ++i)
        {
            PumpSourceOnce();
            QCoreApplication::processEvents(); // the host's own loop
        }
        ASSERT_EQ(Disable(), TWRC_SUCCESS) << "cycle " << cycle;
        ASSERT_EQ(QCoreApplication::instance(), &host) << "cycle " << cycle;
        ASSERT_EQ(TopLevelWidgetCount(), 0) << "cycle " << cycle;
    }
}

TEST_F(DialogCycles, AHostWithOnlyACoreApplicationIsRefusedWithoutAWidget)
{
    int argc = 0;
    QCoreApplication host(argc, nullptr);
    for (TW_UINT16 MSG : {MSG_ENABLEDS, MSG_ENABLEDSUIONLY})
    {
        EXPECT_EQ(UserInterface(MSG, 1), TWRC_FAILURE);
        EXPECT_EQ(m_LastConditionCode, TWCC_OPERATIONERROR);
        EXPECT_EQ(State(), EnabledState::NotEnabled);
        EXPECT_EQ(QCoreApplication::instance(), &host);
    }
    // Without the dialog the host's console application is no obstacle.
    EXPECT_EQ(Enable(0), TWRC_SUCCESS);
    EXPECT_EQ(State(), EnabledState::XferReady);
}

using DialogRequests = qvtest::DialogThroughManager;

TEST_F(DialogRequests, SetupCancelAsksForTheCloseWithoutAcceptingAnything)
{
    ASSERT_EQ(EnableForSetup(), TWRC_SUCCESS);
    auto* pCancel = FindInDialog<QPushButton>("pPushButton_Cancel");
    ASSERT_NE(pCancel, nullptr);
    pCancel->click();
    ASSERT_TRUE(PumpSourceUntil([&] { return !m_Received.empty(); }));
    EXPECT_TRUE(Received(MSG_CLOSEDSREQ));
    EXPECT_FALSE(Received(MSG_CLOSEDSOK));
    EXPECT_EQ(Disable(), TWRC_SUCCESS);
}

TEST_F(DialogRequests, SetupSaveReportsTheCloseAsAccepted)
{
    ASSERT_EQ(EnableForSetup(), TWRC_SUCCESS);
    // Save is enabled by the first change.
    FindInDialog<QAbstractButton>("checkBoxInfiniteImages")->click();
    FindInDialog<QPushButton>("pPushButton_Save")->click();
    ASSERT_TRUE(PumpSourceUntil([&] { return !m_Received.empty(); }));
    EXPECT_TRUE(Received(MSG_CLOSEDSOK));
    EXPECT_EQ(Disable(), TWRC_SUCCESS);
}

TEST_F(DialogRequests, ClosingTheWindowAsksForTheCloseAndTheDialogStaysUntilDisabled)
{
    ASSERT_EQ(Enable(1), TWRC_SUCCESS);
    FindDialog()->close();
    ASSERT_TRUE(PumpSourceUntil([&] { return Received(MSG_CLOSEDSREQ); }));
    ASSERT_NE(FindDialog(), nullptr);
    EXPECT_EQ(Disable(), TWRC_SUCCESS);
    EXPECT_EQ(FindDialog(), nullptr);
}

// A close asked for during a transfer (state 6) is held and sent once the source is back in state 5.
TEST_F(DialogRequests, ACloseDuringATransferIsSentWhenTheTransferHasEnded)
{
    ASSERT_EQ(Enable(1), TWRC_SUCCESS);
    FindInDialog<QPushButton>("pPushButton_Scan")->click();
    ASSERT_TRUE(PumpSourceUntil([&] { return Received(MSG_XFERREADY); }));
    ASSERT_EQ(State(), EnabledState::XferReady);

    FindDialog()->close();
    for (int i = 0; i < 5; ++i)
        PumpSourceOnce();
    EXPECT_FALSE(Received(MSG_CLOSEDSREQ));

    // The scan was cancelled with the close: the transfer ends with no more to come.
    TW_PENDINGXFERS xfers{};
    ASSERT_EQ(m_Manager.Call(m_App, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 0);
    PumpSourceOnce();
    EXPECT_TRUE(Received(MSG_CLOSEDSREQ));
    EXPECT_EQ(State(), EnabledState::Enabled);
    EXPECT_EQ(Disable(), TWRC_SUCCESS);
}

using DialogThreads = qvtest::DialogThroughManager;

TEST_F(DialogThreads, ATripletFromAnotherThreadIsRefusedWhileTheDialogExists)
{
    ASSERT_EQ(Enable(1), TWRC_SUCCESS);
    TW_UINT16 rcDisable = 0;
    TW_UINT16 rcStatus = 0;
    TW_STATUS status{};
    std::thread other(
        [&]
        {
            TW_USERINTERFACE ui{};
            rcDisable = m_Manager.Call(m_App, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
            rcStatus = m_Manager.Call(m_App, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        });
    other.join();
    EXPECT_EQ(rcDisable, TWRC_FAILURE);
    EXPECT_EQ(rcStatus, TWRC_SUCCESS);
    EXPECT_EQ(status.ConditionCode, TWCC_SEQERROR);
    ASSERT_NE(FindDialog(), nullptr);
    EXPECT_TRUE(FindDialog()->isVisible());
    EXPECT_EQ(State(), EnabledState::Enabled);

    ASSERT_EQ(Disable(), TWRC_SUCCESS);
    // Without a dialog another thread is the application's business again.
    std::thread after([&] { rcStatus = m_Manager.Call(m_App, DG_CONTROL, DAT_STATUS, MSG_GET, &status); });
    after.join();
    EXPECT_EQ(rcStatus, TWRC_SUCCESS);
    EXPECT_EQ(status.ConditionCode, TWCC_SUCCESS);
}
} // namespace

namespace
{
// A host window on the X server, made without Qt as a host without Qt would: a top-level window
// and, inside it, the child window that the host hands the source as its parent.
class X11HostWindows
{
public:
    X11HostWindows()
    {
        m_pConnection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_pConnection) != 0)
            return;
        xcb_screen_t* pScreen = xcb_setup_roots_iterator(xcb_get_setup(m_pConnection)).data;
        m_TopLevel = make(pScreen->root, pScreen->root_visual, 640, 480);
        m_Child = make(m_TopLevel, pScreen->root_visual, 320, 240);
        xcb_map_window(m_pConnection, m_TopLevel);
        xcb_map_window(m_pConnection, m_Child);
        xcb_aux_sync();
    }
    ~X11HostWindows() { xcb_disconnect(m_pConnection); }

    bool IsUp() const { return m_Child != 0; }
    xcb_window_t TopLevel() const { return m_TopLevel; }
    xcb_window_t Child() const { return m_Child; }

    xcb_window_t ParentOf(xcb_window_t window)
    {
        xcb_query_tree_reply_t* pTree =
            xcb_query_tree_reply(m_pConnection, xcb_query_tree(m_pConnection, window), nullptr);
        const xcb_window_t parent = pTree != nullptr ? pTree->parent : 0;
        std::free(pTree);
        return parent;
    }
    int ChildCount(xcb_window_t window)
    {
        xcb_query_tree_reply_t* pTree =
            xcb_query_tree_reply(m_pConnection, xcb_query_tree(m_pConnection, window), nullptr);
        const int count = pTree != nullptr ? xcb_query_tree_children_length(pTree) : -1;
        std::free(pTree);
        return count;
    }
    xcb_window_t TransientFor(xcb_window_t window)
    {
        xcb_get_property_reply_t* pProperty = xcb_get_property_reply(
            m_pConnection,
            xcb_get_property(m_pConnection, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        xcb_window_t transientFor = 0;
        if (pProperty != nullptr && xcb_get_property_value_length(pProperty) == sizeof(xcb_window_t))
            transientFor = *static_cast<xcb_window_t*>(xcb_get_property_value(pProperty));
        std::free(pProperty);
        return transientFor;
    }
    bool IsViewable(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t* pAttributes = xcb_get_window_attributes_reply(
            m_pConnection, xcb_get_window_attributes(m_pConnection, window), nullptr);
        const bool bViewable = pAttributes != nullptr && pAttributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(pAttributes);
        return bViewable;
    }

private:
    xcb_window_t make(xcb_window_t parent, xcb_visualid_t visual, uint16_t width, uint16_t height)
    {
        const xcb_window_t window = xcb_generate_id(m_pConnection);
        xcb_create_window(m_pConnection, XCB_COPY_FROM_PARENT, window, parent, 0, 0, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, 0, nullptr);
        return window;
    }
    void xcb_aux_sync()
    {
        std::free(xcb_get_input_focus_reply(m_pConnection, xcb_get_input_focus(m_pConnection), nullptr));
    }

    xcb_connection_t* m_pConnection = nullptr;
    xcb_window_t m_TopLevel = 0;
    xcb_window_t m_Child = 0;
};

using DialogOnX11 = qvtest::DialogThroughManager;

TEST_F(DialogOnX11, TheChildWidgetHangsInTheHostWindowAndTheDialogStaysAboveTheHostsTopLevel)
{
    if (qvtest::ScreenOfTest() != qvtest::Screen::X11)
        GTEST_SKIP() << "an X11 parent needs the X server (QV_SCREEN=x11)";
    X11HostWindows host;
    ASSERT_TRUE(host.IsUp());
    const auto hParent = reinterpret_cast<TW_HANDLE>(std::uintptr_t{host.Child()});

    ASSERT_EQ(Enable(1, hParent), TWRC_SUCCESS);
    QWidget* pDialog = FindDialog();
    ASSERT_NE(pDialog, nullptr);
    QWidget* pChild = pDialog->parentWidget();
    ASSERT_NE(pChild, nullptr);
    EXPECT_EQ(host.ParentOf(static_cast<xcb_window_t>(pChild->winId())), host.Child());
    const auto dialogWindow = static_cast<xcb_window_t>(pDialog->winId());
    EXPECT_EQ(host.TransientFor(dialogWindow), host.TopLevel());
    EXPECT_TRUE(PumpSourceUntil([&] { return host.IsViewable(dialogWindow); }));
    qvtest::SaveScreenshot(pDialog, "DialogOnX11-parented");

    ASSERT_EQ(Disable(), TWRC_SUCCESS);
    EXPECT_EQ(host.ChildCount(host.Child()), 0); // the child widget's window went with it
}
} // namespace
