// MessageBox: the one function through which the sensor code shows its error and warning boxes.
#include "source/MessageBox.h"

#include "logging/Log.h"
#include "source/IDialogController.h"

#include <QApplication>
#include <QMessageBox>

#include <iostream>

MessageBox::Hook MessageBox::m_Hook;

void MessageBox::SetHook(Hook hook)
{
    m_Hook = std::move(hook);
}

void MessageBox::Show(_tErrorType eKind, const QString& strText)
{
    QString strTitle;
    QMessageBox::Icon eIcon = QMessageBox::NoIcon;
    switch (eKind)
    {
    case _tErrorType::Warning:
        strTitle = QStringLiteral("Warning");
        eIcon = QMessageBox::Warning;
        break;
    case _tErrorType::Error:
        strTitle = QStringLiteral("Error");
        eIcon = QMessageBox::Critical;
        break;
    default:
        return;
    }

    if (m_Hook)
    {
        m_Hook(eKind, strTitle, strText);
        return;
    }

    // The same application as the dialog's: the host's, or a share of the source's own (none where
    // no display can be opened, or in a host that runs only a core application).
    bool bHostUsesQt = false;
    QApplication* pApplication = CreateQtApplicationIfNeeded(bHostUsesQt);
    if (pApplication == nullptr)
    {
        const std::string strLine = strTitle.toStdString() + ": " + strText.toLocal8Bit().toStdString();
        logs::Log::getInstance()->Error("MessageBox::Show no display for the box: {}", strLine);
        std::cerr << strLine << std::endl;
        return;
    }

    {
        QMessageBox box(eIcon, strTitle, strText, QMessageBox::Ok);
        box.exec();
    }
    if (!bHostUsesQt)
        ReleaseQtApplication(pApplication);
}
