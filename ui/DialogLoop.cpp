// DialogLoop: a loop that a handler of the main dialog runs, and whether the dialog outlived it.
#include "ui/DialogLoop.h"

#include "logging/Log.h"
#include "source/DS_Entry.h"
#include "ui/MainForm.h"
#include "ui/QT_UI.h"

#include <QCoreApplication>
#include <QDialog>

namespace
{
using logs::logger;
} // namespace

DialogLoop::DialogLoop(MainForm& dialog) : m_pDialog(&dialog), m_pController(dialog.Controller())
{
    HoldLibraryWhileHostRuns();
    dialog.RegisterLoop(this);
    if (m_pController)
        m_pController->BeginLoop();
}

DialogLoop::~DialogLoop()
{
    if (m_pDialog)
        m_pDialog->UnregisterLoop(this);
    if (m_pController)
        m_pController->EndLoop();
}

int DialogLoop::Exec(QDialog* pBox)
{
    m_pBox = pBox;
    // A teardown that came first leaves nothing to ask: the box is not shown at all.
    const int nResult = m_bClosed || !attached() ? int(QDialog::Rejected) : pBox->exec();
    // Gone with its parent (the dialog), or still ours.
    delete m_pBox.data();
    m_pBox = nullptr;
    return nResult;
}

void DialogLoop::ProcessEvents()
{
    // A host's own application runs its events in its own loop: only the source's own needs this.
    if (!m_bClosed && attached() && m_pController->OwnsQtApplication())
        QCoreApplication::processEvents();
}

bool DialogLoop::attached() const
{
    return m_pDialog && m_pDialog->IsAttached() && m_pController;
}

bool DialogLoop::IsDialogAttached() const
{
    if (attached())
        return true;
    // While the source still exists its log does too; once it is closed, a line would start a new one.
    if (m_pController && !m_bToldGone)
        logger()->Info("DialogLoop::IsDialogAttached the dialog was closed meanwhile: its handler stops");
    m_bToldGone = true;
    return false;
}

void DialogLoop::Close()
{
    m_bClosed = true;
    if (m_pBox)
        m_pBox->done(QDialog::Rejected);
}
