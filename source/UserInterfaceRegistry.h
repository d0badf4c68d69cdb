// UserInterfaceRegistry: where ui/ hands the source its dialog controller, its desktop alerts and the
// deletion of its Qt application.
#pragma once

#include "source/IDialogController.h"

class IDesktopAlerts;
class IDialogSource;

// The source and its dialog call each other; the one-way link between the two libraries (ui/ links
// the source, never the other way) is kept by inversion: ui/ registers its parts here when the
// library is loaded (a static object of ui/, before any triplet can arrive), and the source asks for
// them by this class only. A build of the source without ui/ (the sensor tests) registers nothing:
// its sources have no dialog controller, so enabling with the dialog fails with TWRC_FAILURE and
// TWCC_OPERATIONERROR, and the sensor code's boxes go to the log and the standard error stream.
//
// Threads: Register runs while the library is loaded, before any other thread of ours exists; the
// parts are only read afterwards. The registered values are plain pointers, set by constant
// initialisation to null, so the order of the libraries' static initialisers does not matter.
class UserInterfaceRegistry
{
public:
    using CreateController = IDialogController* (*)(IDialogSource* pSource);
    using DestroyController = void (*)(IDialogController* pController);

    // The Qt application that the source made itself, where the host has none of its own.
    enum class OwnQtApplication
    {
        None,  // there is none
        InUse, // a dialog or a box of the source still holds it
        Kept   // nothing holds it, but Qt's code was on the stack when the last holder let it go
    };
    // Deletes a kept application once Qt's code is off the stack; what is left afterwards.
    using DeleteKeptQtApplication = OwnQtApplication (*)();

    // Replaces what was registered; a null part leaves that part unregistered.
    static void Register(CreateController pfnCreate, DestroyController pfnDestroy, IDesktopAlerts* pAlerts,
                         DeleteKeptQtApplication pfnDeleteKept);

    // A new controller for the source, or null when none is registered or it could not be made.
    static DialogControllerPtr CreateDialogController(IDialogSource& source);
    // The registered alerts, or null.
    static IDesktopAlerts* DesktopAlerts();
    // Deletes the source's own Qt application if it is kept and Qt's code is off the stack now (see
    // DeleteKeptQtApplication); None when ui/ registered nothing.
    static OwnQtApplication DeleteKeptApplication();

private:
    static CreateController m_pfnCreate;
    static DestroyController m_pfnDestroy;
    static IDesktopAlerts* m_pAlerts;
    static DeleteKeptQtApplication m_pfnDeleteKept;
};
