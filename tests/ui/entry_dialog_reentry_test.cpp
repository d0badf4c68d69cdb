// Re-entry: the application answers a notification from inside the source's own call (our manager
// calls its callback synchronously, as the public Linux manager does for applications of protocol
// 2.1 and older) while the dialog's handler, and the Qt application the source made, are still on the
// stack. A nested disable hides the dialog and deletes it once the outermost call has returned; a
// nested close goes through, and the source object goes once the outermost call has returned.
#include "tests/support/DialogThroughManager.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using qvtest::EnabledState;

class DialogReentry : public qvtest::DialogThroughManager
{
protected:
    void SetUp() override
    {
        qvtest::DialogThroughManager::SetUp();
        if (IsSkipped())
            return;
        RegisterCallback();
        m_Manager.Dsm().SetNotificationDelivery(dsm::DataSourceManager::NotificationDelivery::Callback);
    }

    // The manager forgets the callback when the source is closed: registered for each opening.
    void RegisterCallback()
    {
        TW_CALLBACK2 callback{};
        callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&DialogReentry::onCallback);
        callback.RefCon = reinterpret_cast<TW_UINTPTR>(this);
        ASSERT_EQ(m_Manager.Call(m_App, DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &callback),
                  TWRC_SUCCESS)
            << m_Manager.LastError();
    }

    // What the application does inside the callback, for each notification.
    std::function<void(TW_UINT16 MSG)> m_React;
    std::vector<TW_UINT16> m_Nested; // return codes of the nested triplets, in order

    TW_UINT16 Nested(TW_UINT16 DAT, TW_UINT16 MSG, void* pData)
    {
        const TW_UINT16 rc = m_Manager.Call(m_App, DG_CONTROL, DAT, MSG, pData);
        m_Nested.push_back(rc);
        return rc;
    }
    // Disables from inside the callback, then closes.
    void DisableThenClose()
    {
        TW_USERINTERFACE ui{};
        Nested(DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        // Still there, hidden: deleted only when the outermost call returns.
        QWidget* pDialog = FindDialog();
        m_bDialogHiddenInside = pDialog != nullptr && !pDialog->isVisible();
        TW_IDENTITY source = *m_Manager.Dsm().OpenSourceIdentity(m_App);
        Nested(DAT_IDENTITY, MSG_CLOSEDS, &source);
        m_bDialogThereAfterTheClose = FindDialog() != nullptr;
    }
    bool m_bDialogHiddenInside = false;
    bool m_bDialogThereAfterTheClose = false; // the object still runs the call below the callback

private:
    static TW_UINT16 onCallback(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16 MSG,
                                TW_MEMREF pData)
    {
        auto* pTest = static_cast<DialogReentry*>(pData);
        pTest->m_Received.push_back(MSG);
        if (pTest->m_React)
            pTest->m_React(MSG);
        return TWRC_SUCCESS;
    }
};

// The window's close is handled inside MSG_PROCESSEVENT: its close request comes back as a disable
// and a close, both taken.
TEST_F(DialogReentry, ANestedDisableAndCloseFromTheCloseRequestDeferTheDeletions)
{
    m_React = [&](TW_UINT16 MSG)
    {
        if (MSG == MSG_CLOSEDSREQ)
            DisableThenClose();
    };
    ASSERT_EQ(Enable(1), TWRC_SUCCESS);
    QCoreApplication::postEvent(FindDialog(), new QCloseEvent());
    PumpSourceOnce();

    ASSERT_TRUE(Received(MSG_CLOSEDSREQ));
    ASSERT_EQ(m_Nested.size(), 2u);
    EXPECT_EQ(m_Nested[0], TWRC_SUCCESS);
    EXPECT_EQ(m_Nested[1], TWRC_SUCCESS);
    EXPECT_TRUE(m_bDialogHiddenInside);
    EXPECT_TRUE(m_bDialogThereAfterTheClose);
    // The outermost call has returned: dialog, application and source are gone.
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_FALSE(m_Manager.Dsm().IsSourceOpen(m_App));
    // Opened again, the source works.
    Open(m_App);
    ASSERT_EQ(Enable(1), TWRC_SUCCESS);
    EXPECT_NE(FindDialog(), nullptr);
    EXPECT_EQ(Disable(), TWRC_SUCCESS);
}

// Setup mode's Cancel and Save, each handled from its posted event inside MSG_PROCESSEVENT.
TEST_F(DialogReentry, ANestedDisableFromSetupCancelOrSave)
{
    for (const char* pszButton : {"pPushButton_Cancel", "pPushButton_Save"})
    {
        m_Nested.clear();
        m_React = [&](TW_UINT16 MSG)
        {
            if (MSG == MSG_CLOSEDSREQ || MSG == MSG_CLOSEDSOK)
                DisableThenClose();
        };
        if (!m_Manager.Dsm().IsSourceOpen(m_App))
        {
            Open(m_App);
            RegisterCallback();
        }
        ASSERT_EQ(EnableForSetup(), TWRC_SUCCESS) << pszButton;
        // Save is enabled by the first change.
        FindInDialog<QAbstractButton>("checkBoxInfiniteImages")->click();
        FindInDialog<QPushButton>(pszButton)->click();
        ASSERT_TRUE(PumpSourceUntil([&] { return !m_Nested.empty(); })) << pszButton;
        ASSERT_EQ(m_Nested.size(), 2u) << pszButton;
        EXPECT_EQ(m_Nested[0], TWRC_SUCCESS) << pszButton;
        EXPECT_EQ(m_Nested[1], TWRC_SUCCESS) << pszButton;
        EXPECT_EQ(QCoreApplication::instance(), nullptr) << pszButton;
        EXPECT_FALSE(m_Manager.Dsm().IsSourceOpen(m_App)) << pszButton;
    }
}

// The transfer-ready of a scan from the dialog: the application resets the transfers and disables
// from inside it, while the dialog's handler waits for DoXferReady to return.
TEST_F(DialogReentry, ANestedResetAndDisableFromTheTransferReady)
{
    m_React = [&](TW_UINT16 MSG)
    {
        if (MSG != MSG_XFERREADY)
            return;
        TW_PENDINGXFERS xfers{};
        Nested(DAT_PENDINGXFERS, MSG_RESET, &xfers);
        TW_USERINTERFACE ui{};
        Nested(DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    };
    ASSERT_EQ(Enable(1), TWRC_SUCCESS);
    FindInDialog<QPushButton>("pPushButton_Scan")->click();
    ASSERT_TRUE(PumpSourceUntil([&] { return m_Nested.size() == 2; }));
    EXPECT_EQ(m_Nested[0], TWRC_SUCCESS);
    EXPECT_EQ(m_Nested[1], TWRC_SUCCESS);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(State(), EnabledState::NotEnabled);
    // Enabled again afterwards, the dialog comes back.
    ASSERT_EQ(Enable(1), TWRC_SUCCESS);
    EXPECT_NE(FindDialog(), nullptr);
    EXPECT_EQ(Disable(), TWRC_SUCCESS);
}

// A host with its own Qt application runs the dialog from its own loop, outside any triplet: the
// nested disable still waits until the dialog's handler has returned.
TEST_F(DialogReentry, ANestedDisableFromTheHostsOwnEventLoop)
{
    int argc = 0;
    QApplication host(argc, nullptr);
    m_React = [&](TW_UINT16 MSG)
    {
        if (MSG == MSG_CLOSEDSREQ)
            DisableThenClose();
    };
    ASSERT_EQ(Enable(1), TWRC_SUCCESS);
    QCoreApplication::postEvent(FindDialog(), new QCloseEvent());
    QCoreApplication::processEvents(); // the host's loop delivers the close
    ASSERT_EQ(m_Nested.size(), 2u);
    EXPECT_EQ(m_Nested[0], TWRC_SUCCESS);
    EXPECT_EQ(m_Nested[1], TWRC_SUCCESS);
    EXPECT_TRUE(m_bDialogThereAfterTheClose);
    QCoreApplication::processEvents(); // and then the deferred deletions
    EXPECT_EQ(TopLevelWidgetCount(), 0);
    EXPECT_FALSE(m_Manager.Dsm().IsSourceOpen(m_App));
}
} // namespace
