// DialogLoop: a loop that a handler of the main dialog runs, and whether the dialog outlived it.
#pragma once

#include <QPointer>

class MainForm;
class QDialog;
class QT_UI;

// Every loop that a handler of MainForm runs goes through one of these: a box's modal loop (exec)
// and the event processing while Apply cancels a scan. The host's events run inside such a loop, and
// the host may disable, close or unload the source there. While it exists the object is registered
// with its dialog; the dialog's teardown (retired or deleted) closes the box that the loop runs, so
// no box of the source is left on the screen, and the loop returns once control gets back to it.
// Afterwards the handler asks IsDialogAttached and, when it is false, returns at once, touching
// neither the dialog nor its controller nor the sensors.
//
// The first loop pins the library for the process's life: a host may unload it from inside the
// loop (a manager unloads the source at MSG_CLOSEDS), and the loop returns into this library's code.
// A counted reference could not be given back safely from inside the library: the last unload
// would unmap the code that gives it back. The exit handler then tears down what is left at the
// process's exit.
//
// Threads: the dialog's thread (the application's) only.
//
// Ownership: lives on the handler's stack, for the length of the handler's use of the loop. A box
// given to Exec belongs to the loop from then on and is deleted once its loop has returned, unless
// its parent took it along. The dialog and its controller are watched, never owned.
class DialogLoop
{
public:
    // Registers with the dialog and remembers its controller.
    explicit DialogLoop(MainForm& dialog);
    // Unregisters from the dialog, when that still exists.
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
    // The library stays loaded from the first loop on.
    static void PinLibrary();
    bool attached() const; // IsDialogAttached without its log line

    QPointer<MainForm> m_pDialog;
    QPointer<QT_UI> m_pController;
    QPointer<QDialog> m_pBox;         // the box whose loop runs now
    bool m_bClosed = false;           // the dialog's teardown has closed this loop
    mutable bool m_bToldGone = false; // the log has been told that the dialog went
};
