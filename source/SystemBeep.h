// The system beep that the sensors sound for temperature events.
#pragma once

// Sounds the desktop's beep through the desktop alerts that ui/ registers (UserInterfaceRegistry):
// the Qt GUI application's beep. Without a GUI application there is no platform to sound it on (Qt
// would dereference a null platform), and without ui/ in the build there are no alerts: nothing is
// sounded then. Tests replace the sound to see that it was asked for.
//
// Threads: Beep and SetSound run on the application's thread.
class SystemBeep
{
public:
    using Sound = void (*)();

    static void Beep();
    // Installs a sound in place of the desktop's beep (null: the desktop's again); gives the
    // previous one.
    static Sound SetSound(Sound pfnSound);

private:
    static Sound m_pfnSound;
};
