// MessageBox: the one function through which the sensor code shows its error and warning boxes.
#include "source/MessageBox.h"

#include "logging/Log.h"
#include "source/IDesktopAlerts.h"
#include "source/UserInterfaceRegistry.h"

#include <iostream>

// Starts empty, so every box goes to the screen until a test sets a hook.
MessageBox::Hook MessageBox::m_Hook;

void MessageBox::SetHook(Hook hook)
{
    m_Hook = std::move(hook);
}

void MessageBox::Show(_tErrorType eKind, const QString& strText)
{
    QString strTitle;
    switch (eKind)
    {
    case _tErrorType::Warning:
        strTitle = QStringLiteral("Warning");
        break;
    case _tErrorType::Error:
        strTitle = QStringLiteral("Error");
        break;
    // Any other value of the enum shows, logs and prints nothing.
    default:
        return;
    }

    // A set hook takes every box: nothing reaches the screen, the log or the standard error
    // stream.
    if (m_Hook)
    {
        m_Hook(eKind, strTitle, strText);
        return;
    }

    IDesktopAlerts* pAlerts = UserInterfaceRegistry::DesktopAlerts();
    if (pAlerts != nullptr && pAlerts->ShowBox(eKind, strTitle, strText))
        return;
    // Reached when ui/ registered no alerts or ShowBox answered false; an error box reads "Error:
    // <text>".
    const std::string strLine = strTitle.toStdString() + ": " + strText.toLocal8Bit().toStdString();
    logs::logger()->Error("MessageBox::Show no display for the box: {}", strLine);
    std::cerr << strLine << std::endl;
}
