// HostWindow: the host's X11 window as the dialog hangs on it.
#pragma once

#include "twain/twain.h"

#include <memory>

class QWidget;
class QWindow;

// What attaching to the window that the application passes (hParent) makes: a bare child widget,
// whose native window goes into the host's window and which parents the dialog, and the two
// foreign windows, the host's window itself and its top-level window (the dialog's transient parent,
// the one the window manager keeps the dialog above; it may be the host's window itself).
//
// Threads: the application's thread only, as every widget.
//
// Ownership: the object owns the child widget and the foreign windows (deleted in that order, the
// child before the window it sits in). The dialog that the child widget parents belongs to the
// controller, which deletes it before this object.
class HostWindow
{
public:
    // Makes the child widget, with its native window, and the foreign windows for the X11 window
    // hParent; logs and gives null where that cannot be (Qt not on X11, no such window).
    static std::unique_ptr<HostWindow> Attach(TW_HANDLE hParent);
    ~HostWindow();

    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // The dialog's parent.
    QWidget* ChildWidget() const { return m_pChildWidget.get(); }
    // The window to keep the dialog above.
    QWindow* TopLevel() const { return m_pTopLevel != nullptr ? m_pTopLevel.get() : m_pHostWindow.get(); }
    // Moves the child widget's native window into the host's window. Called once the dialog has its
    // own native window: Qt expects a transient parent's window to be a top-level one while the
    // dialog's is made.
    void Embed();
    // Lets go of every object without touching it (the process is ending, or the application they
    // belong to is gone, so they may not be deleted any more).
    void Forget();

private:
    HostWindow() = default;

    std::unique_ptr<QWidget> m_pChildWidget; // bare widget whose native window is a child of hParent
    std::unique_ptr<QWindow> m_pHostWindow;  // the foreign window hParent
    std::unique_ptr<QWindow> m_pTopLevel;    // the host's top-level window, when it is not hParent itself
};
