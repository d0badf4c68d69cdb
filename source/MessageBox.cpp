// MessageBox: the one function through which the sensor code shows its error and warning boxes.
#include "source/MessageBox.h"

#include "logging/Log.h"
#include "platform/Display.h"

#include <QApplication>
#include <QMessageBox>

#include <iostream>
#include <memory>

MessageBox::Hook MessageBox::m_Hook;

namespace
{
// QApplication keeps a reference to its argument count for its whole life.
int g_nBoxApplicationArgc = 0;
} // namespace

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

    // A host that runs only a core application (no widgets) cannot show a box either.
    QCoreApplication* pExisting = QCoreApplication::instance();
    QApplication* pApplication = qobject_cast<QApplication*>(pExisting);
    std::unique_ptr<QApplication> pOwnApplication;
    if (pExisting == nullptr && platform::CanOpenDisplay())
    {
        pOwnApplication = std::make_unique<QApplication>(g_nBoxApplicationArgc, nullptr);
        QCoreApplication::setAttribute(Qt::AA_PluginApplication);
        pApplication = pOwnApplication.get();
    }
    if (pApplication == nullptr)
    {
        const std::string strLine = strTitle.toStdString() + ": " + strText.toLocal8Bit().toStdString();
        logs::Log::getInstance()->Error("MessageBox::Show no display for the box: {}", strLine);
        std::cerr << strLine << std::endl;
        return;
    }

    QMessageBox box(eIcon, strTitle, strText, QMessageBox::Ok);
    box.exec();

    if (pOwnApplication)
        QCoreApplication::exit(0);
}
