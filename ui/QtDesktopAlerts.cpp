// QtDesktopAlerts: the sensor code's message boxes and beep on Qt Widgets.
#include "ui/QtDesktopAlerts.h"

#include "ui/SharedQtApplication.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>

bool QtDesktopAlerts::ShowBox(_tErrorType eKind, const QString& strTitle, const QString& strText)
{
    const QMessageBox::Icon eIcon =
        eKind == _tErrorType::Error ? QMessageBox::Critical : QMessageBox::Warning;
    // The same application as the dialog's: the host's, or a share of the source's own (none where
    // no display can be opened, or in a host that runs only a core application).
    bool bHostUsesQt = false;
    QApplication* pApplication = SharedQtApplication::CreateIfNeeded(bHostUsesQt);
    if (pApplication == nullptr)
        return false;
    // Given back once the box is gone.
    const SharedQtApplication::Share share(bHostUsesQt ? nullptr : pApplication);
    QMessageBox box(eIcon, strTitle, strText, QMessageBox::Ok);
    box.exec();
    return true;
}

void QtDesktopAlerts::Beep()
{
    // Without a GUI application Qt has no platform to sound it on, and would dereference a null one.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        QApplication::beep();
}
