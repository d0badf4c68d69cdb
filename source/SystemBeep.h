// The system beep that the sensors sound for temperature events.
#pragma once

// Sounds the beep of the Qt GUI application. Without a GUI application there is no platform to
// sound it on (Qt would dereference a null platform), so nothing is sounded. Tests replace the
// sound to see that it was asked for.
//
// Threads: Beep and SetSound run on the application's thread.
class SystemBeep
{
public:
    using Sound = void (*)();

    static void Beep();
    // Installs a sound in place of the application's beep (null: the application's again); gives
    // the previous one.
    static Sound SetSound(Sound pfnSound);

private:
    static Sound m_pfnSound;
};
