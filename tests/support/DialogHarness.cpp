// The host program that tests of the source's windows play.
#include "tests/support/DialogHarness.h"

#include "tests/support/TempHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <cstdlib>
#include <stdexcept>

namespace qvtest
{
namespace
{
// Set by the constructor and cleared by the destructor; a second harness made while one exists
// throws logic_error before touching this flag, so the first harness keeps it.
bool g_bHarnessExists = false; // one harness at a time

// A copy in memory of its own: a text that the source built from a literal points into the source's
// module, which may be unloaded before the test reads the text.
QString ownCopy(const QString& text)
{
    // The constructor from a QChar pointer and a length copies the characters into a new buffer
    // instead of sharing the implicitly shared data of `text`.
    return QString(text.unicode(), text.size());
}

// Removes every '&', so "&Yes" and "Yes" compare equal.
QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Only these messages are recorded by the pump; any other TWRC_DSEVENT message that
// MSG_PROCESSEVENT returns is dropped.
bool isNotification(TW_UINT16 MSG)
{
    return MSG == MSG_XFERREADY || MSG == MSG_CLOSEDSREQ || MSG == MSG_CLOSEDSOK;
}
} // namespace

DialogHarness::DialogHarness(Screen screen)
{
    if (g_bHarnessExists)
        throw std::logic_error("only one DialogHarness may exist at a time");
    g_bHarnessExists = true;
    m_bHasScreen = UseScreen(screen);
    // The watcher looks at message boxes only; qobject_cast yields null for any other dialog, and
    // AnswerBox ignores null.
    m_pWatcher = std::make_unique<BoxWatcher>(BoxWatcher::Boxes::MessageBoxes);
    m_pWatcher->OnShown = [this](QDialog* pBox, int /*nBox*/)
    { AnswerBox(qobject_cast<QMessageBox*>(pBox)); };
    // Covers the application objects made later too, whether the test's own or the source's.
    m_pWatcher->WatchEveryApplication();
}

DialogHarness::~DialogHarness()
{
    // The boxes that disabling or closing may still show are answered: the watcher stays until then.
    if (m_pManager)
    {
        for (const OpenApplication& app : m_Applications)
        {
            if (app.bEnabled)
            {
                // Images still pending (state 6) are dropped first, a transfer under way (state 7)
                // ended before; in state 5 these only fail.
                TW_PENDINGXFERS pending{};
                // The && short-circuits: MSG_ENDXFER is tried only after MSG_RESET failed, and
                // MSG_RESET runs a second time only when MSG_ENDXFER succeeded; in state 6 the
                // first reset alone runs.
                if (m_pManager->Call(app.AppId, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending) !=
                        TWRC_SUCCESS &&
                    m_pManager->Call(app.AppId, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) ==
                        TWRC_SUCCESS)
                    m_pManager->Call(app.AppId, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
                TW_USERINTERFACE ui{};
                // Sent whatever the pending-transfer calls returned.
                m_pManager->Call(app.AppId, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
            }
            // Closed only while the manager still reports it open, so a source already closed is
            // not closed again.
            if (m_pManager->Dsm().IsSourceOpen(app.AppId))
                m_pManager->Dsm().CloseSource(app.AppId);
        }
    }
    m_pWatcher.reset();
    g_bHarnessExists = false;
    // These explicit resets unload the source before the host's application object is deleted, and
    // remove the folder last.
    m_pManager.reset();
    m_pHostApplication.reset();
    m_pFolder.reset();
}

bool DialogHarness::HasScreen() const
{
    return m_bHasScreen;
}

bool DialogHarness::LoadSource(const std::string& scenario)
{
    // A second load fails instead of replacing the manager that the opened applications use.
    if (m_pManager)
    {
        m_strLastError = "the source is already loaded";
        return false;
    }
    try
    {
        // The folder's constructor may throw; the exception becomes LastError here.
        m_pFolder = std::make_unique<InstalledAppFolder>();
    }
    catch (const std::exception& e)
    {
        m_strLastError = std::string("no application folder: ") + e.what();
        return false;
    }
    const std::string scenarioPath = m_pFolder->Root() + "/scenario.txt";
    WriteTextFile(scenarioPath, scenario);
    // Overwrites any scenario path set earlier in this process, before the source is loaded by the
    // call below.
    setenv("SENSA2_SIM_SCENARIO", scenarioPath.c_str(), 1);
    return LoadSource(*m_pFolder);
}

bool DialogHarness::LoadSource(const InstalledAppFolder& folder)
{
    if (m_pManager)
    {
        m_strLastError = "the source is already loaded";
        return false;
    }
    // Recorded before the manager is made, so Folder() answers even when loading fails.
    m_pFolderInUse = &folder;
    m_pManager = std::make_unique<ManagerWithBuiltSource>();
    if (!m_pManager->IsLoaded())
    {
        m_strLastError = m_pManager->LastError();
        return false;
    }
    return true;
}

ManagerWithBuiltSource& DialogHarness::Manager()
{
    if (!m_pManager)
        throw std::logic_error("DialogHarness::Manager before LoadSource");
    return *m_pManager;
}

const InstalledAppFolder& DialogHarness::Folder() const
{
    if (m_pFolderInUse == nullptr)
        throw std::logic_error("DialogHarness::Folder before LoadSource");
    return *m_pFolderInUse;
}

TW_UINT32 DialogHarness::OpenSource(const char* productName)
{
    if (!m_pManager)
    {
        m_strLastError = "no source loaded";
        return 0;
    }
    // The application is registered even when opening fails; it then stays out of m_Applications,
    // so the pump and the destructor ignore it.
    const TW_UINT32 appId = m_pManager->AddApplication(productName);
    const TW_UINT16 rc = m_pManager->Dsm().OpenSource(appId);
    if (rc != TWRC_SUCCESS)
    {
        m_strLastError = m_pManager->LastError() + " (condition code " +
                         std::to_string(m_pManager->ConditionCode(appId)) + ")";
        return 0;
    }
    // Starts as not enabled: the pump sends it no events until Enable or EnableForSetup succeeds.
    m_Applications.push_back(OpenApplication{appId, false});
    return appId;
}

TW_UINT16 DialogHarness::Enable(TW_UINT32 appId, bool bShowUI, TW_HANDLE hParent)
{
    return userInterface(appId, MSG_ENABLEDS, bShowUI, hParent);
}

TW_UINT16 DialogHarness::EnableForSetup(TW_UINT32 appId, TW_HANDLE hParent)
{
    // Setup mode always asks for the user interface.
    return userInterface(appId, MSG_ENABLEDSUIONLY, true, hParent);
}

TW_UINT16 DialogHarness::Disable(TW_UINT32 appId)
{
    return userInterface(appId, MSG_DISABLEDS, false, nullptr);
}

TW_UINT16 DialogHarness::userInterface(TW_UINT32 appId, TW_UINT16 MSG, bool bShowUI, TW_HANDLE hParent)
{
    OpenApplication* pApp = findApplication(appId);
    // An application this harness did not open fails without reaching the manager.
    if (pApp == nullptr)
    {
        m_strLastError = "the harness opened no source for application " + std::to_string(appId);
        return TWRC_FAILURE;
    }
    TW_USERINTERFACE ui{};
    ui.ShowUI = bShowUI ? 1 : 0;
    ui.ModalUI = 0;
    ui.hParent = hParent;
    // Enabled before the call: a callback may disable the source again from inside it.
    const bool bWasEnabled = pApp->bEnabled;
    // The flag is set before the call so that a pump or a Disable run from inside the callback
    // already treats the source as enabled.
    if (MSG != MSG_DISABLEDS)
        pApp->bEnabled = true;
    const TW_UINT16 rc = m_pManager->Call(appId, DG_CONTROL, DAT_USERINTERFACE, MSG, &ui);
    // Looked up again because a new entry pushed into m_Applications may reallocate the vector and
    // leave the old pointer dangling.
    pApp = findApplication(appId); // the callback may have opened another application meanwhile
    // Disabling clears the flag only on success; enabling keeps it on TWRC_SUCCESS or
    // TWRC_CHECKSTATUS and otherwise restores the earlier value, so a failed first MSG_ENABLEDS
    // leaves it false.
    if (MSG == MSG_DISABLEDS)
    {
        if (rc == TWRC_SUCCESS)
            pApp->bEnabled = false;
    }
    else if (rc != TWRC_SUCCESS && rc != TWRC_CHECKSTATUS)
        pApp->bEnabled = bWasEnabled;
    return rc;
}

DialogHarness::OpenApplication* DialogHarness::findApplication(TW_UINT32 appId)
{
    for (OpenApplication& app : m_Applications)
        if (app.AppId == appId)
            return &app;
    return nullptr;
}

std::string DialogHarness::LastError() const
{
    return m_strLastError;
}

QApplication& DialogHarness::MakeHostApplication()
{
    // Throws for any existing application object, the source's own included.
    if (QCoreApplication::instance() != nullptr)
        throw std::logic_error("a Qt application object exists already");
    // The application keeps references to both for its whole life.
    static char szName[] = "dialog-harness";
    static char* argv[] = {szName, nullptr};
    static int argc = 1;
    m_pHostApplication = std::make_unique<QApplication>(argc, argv);
    return *m_pHostApplication;
}

void DialogHarness::PumpHostOnce()
{
    // Boxes are answered first, so a box left open by an earlier round is cleared before the
    // sources run.
    AnswerShownBoxes();
    if (m_pManager)
    {
        dsm::DataSourceManager& dsm = m_pManager->Dsm();
        for (const OpenApplication& app : m_Applications)
        {
            // Only while enabled, as an application does: in another state the source would answer
            // a sequence error and so overwrite the condition code that a test wants to read.
            if (app.bEnabled)
            {
                TW_EVENT event{};
                // The event carries no native event; only a TWRC_DSEVENT answer carrying one of
                // the notification messages is recorded, with origin 0.
                if (m_pManager->Call(app.AppId, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) ==
                        TWRC_DSEVENT &&
                    isNotification(event.TWMessage))
                    m_Notifications.push_back({event.TWMessage, 0});
            }
            // The queue is drained for every opened application, enabled or not.
            while (auto note = dsm.TakeNotification(app.AppId))
                m_Notifications.push_back(*note);
        }
    }
    // Qt's events run here only when the test made the host application object.
    if (m_pHostApplication)
        QCoreApplication::processEvents();
}

bool DialogHarness::PumpHostUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    // Five milliseconds pass between rounds.
    return PumpRoundsUntil(
        condition, [this] { PumpHostOnce(); }, std::chrono::milliseconds(5), bound);
}

bool DialogHarness::CallBackFromInside(TW_UINT32 appId, std::function<TW_UINT16(TW_UINT16 MSG)> react)
{
    if (!m_pManager)
    {
        m_strLastError = "no source loaded";
        return false;
    }
    TW_CALLBACK2 callback{};
    // onCallback reads the harness back from pData, so it relies on the manager passing RefCon
    // there.
    callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&DialogHarness::onCallback);
    callback.RefCon = reinterpret_cast<TW_UINTPTR>(this);
    if (m_pManager->Call(appId, DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &callback) != TWRC_SUCCESS)
    {
        m_strLastError = m_pManager->LastError();
        return false;
    }
    // The call names no application, so delivery changes on the manager as a whole.
    m_pManager->Dsm().SetNotificationDelivery(dsm::DataSourceManager::NotificationDelivery::Callback);
    // Stored only after the registration succeeded; a later call replaces it.
    m_React = std::move(react);
    return true;
}

TW_UINT16 DialogHarness::onCallback(TW_IDENTITY* pOrigin, TW_IDENTITY* /*pDest*/, TW_UINT32 /*DG*/,
                                    TW_UINT16 /*DAT*/, TW_UINT16 MSG, TW_MEMREF pData)
{
    auto* pHarness = static_cast<DialogHarness*>(pData);
    pHarness->m_Notifications.push_back({MSG, pOrigin != nullptr ? pOrigin->Id : 0});
    // Without a reaction the source is answered TWRC_SUCCESS.
    return pHarness->m_React ? pHarness->m_React(MSG) : TW_UINT16(TWRC_SUCCESS);
}

const std::vector<dsm::DataSourceManager::Notification>& DialogHarness::Notifications() const
{
    return m_Notifications;
}

bool DialogHarness::Received(TW_UINT16 MSG) const
{
    for (const auto& note : m_Notifications)
        if (note.Message == MSG)
            return true;
    return false;
}

void DialogHarness::AnswerBoxesWith(const QString& buttonText)
{
    // Stored without '&' because the button texts are compared stripped as well.
    m_strAnswerButton = withoutMnemonic(buttonText);
}

void DialogHarness::AnswerShownBoxes()
{
    // Without a QApplication there are no widgets to search.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (auto* pBox = qobject_cast<QMessageBox*>(pWidget))
            AnswerBox(pBox);
}

void DialogHarness::AnswerBox(QMessageBox* pBox)
{
    // A box that is hidden has already been answered, or was closed some other way.
    if (pBox == nullptr || !pBox->isVisible())
        return;
    AnsweredBox answer;
    answer.Title = ownCopy(pBox->windowTitle());
    answer.Text = ownCopy(pBox->text());
    // Numbered by the boxes answered so far: the first box's picture is named "box-1".
    answer.Screenshot =
        SaveScreenshot(pBox, ScreenshotName("box-" + std::to_string(m_AnsweredBoxes.size() + 1)));

    const QList<QAbstractButton*> buttons = pBox->buttons();
    QAbstractButton* pButton = nullptr;
    if (!m_strAnswerButton.isEmpty())
    {
        // When several buttons match, the last one wins.
        for (QAbstractButton* pCandidate : buttons)
            if (withoutMnemonic(pCandidate->text()).compare(m_strAnswerButton, Qt::CaseInsensitive) == 0)
                pButton = pCandidate;
    }
    const bool bNamedFound = pButton != nullptr;
    // Fallback order: the default button, then the first with the accept or yes role, then the
    // first button. For example, a box with "No" (no default) and "Yes" (yes role) gets "Yes".
    if (pButton == nullptr)
        pButton = pBox->defaultButton();
    for (QAbstractButton* pCandidate : buttons)
    {
        const QMessageBox::ButtonRole role = pBox->buttonRole(pCandidate);
        if (pButton == nullptr && (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole))
            pButton = pCandidate;
    }
    if (pButton == nullptr && !buttons.isEmpty())
        pButton = buttons.front();
    // A named button that was not found leaves Button empty, even though a fallback button is
    // clicked.
    if (m_strAnswerButton.isEmpty() || bNamedFound)
        answer.Button = pButton != nullptr ? ownCopy(withoutMnemonic(pButton->text())) : QString();
    m_AnsweredBoxes.push_back(answer);

    // Clicking hides the box at once, so a box is never answered twice.
    if (pButton != nullptr)
        pButton->click();
    else
        pBox->done(0);
}

const std::vector<DialogHarness::AnsweredBox>& DialogHarness::AnsweredBoxes() const
{
    return m_AnsweredBoxes;
}

} // namespace qvtest
