// The system beep that the sensors sound for temperature events.
#include "source/SystemBeep.h"

#include "source/IDesktopAlerts.h"
#include "source/UserInterfaceRegistry.h"

// Set by constant initialisation to null, so Beep sounds the desktop's beep until a test installs
// its own sound.
SystemBeep::Sound SystemBeep::m_pfnSound = nullptr;

void SystemBeep::Beep()
{
    // An installed sound replaces the desktop's beep completely: the registered alerts are not
    // asked then.
    if (m_pfnSound != nullptr)
    {
        m_pfnSound();
        return;
    }
    if (IDesktopAlerts* pAlerts = UserInterfaceRegistry::DesktopAlerts())
        pAlerts->Beep();
}

SystemBeep::Sound SystemBeep::SetSound(Sound pfnSound)
{
    const Sound pfnPrevious = m_pfnSound;
    m_pfnSound = pfnSound;
    return pfnPrevious;
}
