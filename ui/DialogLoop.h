// DialogLoop: a loop that a handler of the main dialog runs, and whether the dialog outlived it.
#pragma once

#include <QPointer>

class MainForm;
class QDialog;
class QT_UI;

// Every loop that a handler of MainForm runs goes through one of these: a box's modal loop (exec)
// and the event processing while Apply cancels a scan. The host's events run inside such a loop (its
// timers and callbacks, from GLib's loop or its own Qt application's), and the host may disable,
// close or unload the source there. While it exists the object is registered with its dialog, and
// counts as an action of the dialog's controller (CTWAIN_UI::BeginLoop): a disable inside the loop
// only retires the dialog and closes the box that the loop runs, so no box of the source is left on
// the screen, and a close leaves the source object to the entry point; both are deleted once the
// loop has returned. The source's own Qt application goes only once Qt's code of the loop has
// returned as well (SharedQtApplication). Afterwards the handler asks IsDialogAttached and, when it
// is false, returns at once, touching neither the dialog nor its controller nor the sensors.
//
// A loop also holds the library loaded (HoldLibraryWhileHostRuns): a host, or a manager at
// MSG_CLOSEDS, may unload it from inside the loop, and the loop returns into this library's code.
// The hold goes at the next DS_Entry, or from the host's loop once nothing of the source is left to
// tear down, and an unload then ends the sources left open as any unload does.
//
// Threads: the dialog's thread (the application's) only.
//
// Ownership: lives on the handler's stack, for the length of the handler's use of the loop. A box
// given to Exec belongs to the loop from then on and is deleted once its loop has returned, unless
// its parent took it along. The dialog and its controller are watched, never owned.
class DialogLoop
{
public:
    // Registers with the dialog, remembers its controller and counts as its action; holds the library.
    explicit DialogLoop(MainForm& dialog);
    // Unregisters from the dialog and ends the action, where they still exist.
    ~DialogLoop();
    DialogLoop(const DialogLoop&) = delete;
    DialogLoop& operator=(const DialogLoop&) = delete;

    // Runs the box's modal loop, then deletes the box. Its result; QDialog::Rejected when a teardown
    // closed it, when it went with its parent, or when no loop may run any more.
    int Exec(QDialog* pBox);
    // Processes the pending events of the dialog's thread once, when the Qt application is the
    // source's own (a host's application runs them in its own loop).
    void ProcessEvents();
    // The dialog exists, is not retired, and its controller exists: the handler may go on.
    bool IsDialogAttached() const;

    // For the dialog's teardown: closes the box that runs now (its loop returns once control gets
    // back to it) and lets no further loop start.
    void Close();

private:
    bool attached() const; // IsDialogAttached without its log line

    QPointer<MainForm> m_pDialog;
    QPointer<QT_UI> m_pController;
    QPointer<QDialog> m_pBox;         // the box whose loop runs now
    bool m_bClosed = false;           // the dialog's teardown has closed this loop
    mutable bool m_bToldGone = false; // the log has been told that the dialog went
};
