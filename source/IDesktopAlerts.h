// IDesktopAlerts: the sensor code's message boxes and beep as the desktop shows and sounds them.
#pragma once

#include "source/MessageBox.h"

#include <QString>

// Implemented on Qt Widgets by ui/ (QtDesktopAlerts) and registered with UserInterfaceRegistry, so
// that the sensor code (MessageBox, SystemBeep) reaches the desktop without a widget header of its
// own. Without a registered implementation the boxes go to the log and the standard error stream and
// the beep is not sounded.
//
// Threads: the application's thread only (a box is modal and runs a nested event loop there).
//
// Ownership: the implementation is a static object of the library; nothing deletes it through this
// interface.
class IDesktopAlerts
{
public:
    // Shows a modal box with one Ok button and returns once it is closed: a warning icon for
    // Warning, a critical one for Error. False when no Qt application can be had to show it in (no
    // display, a host's core application, a call from another thread): nothing was shown then.
    virtual bool ShowBox(_tErrorType eKind, const QString& strTitle, const QString& strText) = 0;
    // Sounds the desktop's beep; nothing without a GUI application to sound it on.
    virtual void Beep() = 0;

protected:
    ~IDesktopAlerts() = default;
};
