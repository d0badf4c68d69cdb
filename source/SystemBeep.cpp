// The system beep that the sensors sound for temperature events.
#include "source/SystemBeep.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

SystemBeep::Sound SystemBeep::m_pfnSound = nullptr;

void SystemBeep::Beep()
{
    if (m_pfnSound != nullptr)
    {
        m_pfnSound();
        return;
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        QApplication::beep();
}

SystemBeep::Sound SystemBeep::SetSound(Sound pfnSound)
{
    const Sound pfnPrevious = m_pfnSound;
    m_pfnSound = pfnSound;
    return pfnPrevious;
}
