// IDialogController: the source's view of its dialog controller, which ui/ makes.
#pragma once

#include "twain/twain.h"

#include <memory>

class GuiParameters;

// What the concrete source asks of its dialog controller (CTWAIN_UI, made concrete on Qt by QT_UI
// in ui/). The source includes no widget header and names nothing of ui/: it gets its controller
// from the factory that ui/ registers (UserInterfaceRegistry), reaches the dialog only through this
// interface and the notifications of DialogNotifications, and the controller calls back through
// IDialogSource.
//
// Re-entry: a notification that the source sends to the application may make the application call
// back into DS_Entry while a dialog handler, and maybe the Qt application that the source created,
// are still on the stack. The source brackets each triplet with BeginTriplet/EndTriplet, the
// controller brackets each dialog action; a dialog destroyed inside such a bracket is only hidden
// and detached, and deleted when the outermost bracket has returned.
//
// Threads: the application's thread only; the source refuses triplets from any other thread while
// the dialog's Qt objects exist (UiThread).
class IDialogController
{
public:
    virtual ~IDialogController() = default;

    // Shows the dialog (or, for indicators only, makes the Qt objects ready): TWRC_SUCCESS or
    // TWRC_FAILURE. On failure nothing of it is left.
    virtual TW_INT16 DisplayTWAINGUI(TW_USERINTERFACE Data, bool bSetup, bool bIndicators,
                                     GuiParameters* pGuiParameters) = 0;
    // Closes the dialog and releases the Qt objects; inside a bracket the deletion is deferred.
    virtual void DestroyTWAINGUI() = 0;
    // Lets the dialog process its events; true when the event was the source's (never, on Qt).
    virtual bool processEvent(TW_EVENT* pEvent) = 0;

    // Bracket of one triplet of the application; the outermost end deletes a deferred dialog.
    // `bEventProcessing`: the triplet is MSG_PROCESSEVENT, the time the application gives the
    // dialog's event loop, in which the dialog may speak to the application.
    virtual void BeginTriplet(bool bEventProcessing) = 0;
    virtual void EndTriplet(bool bEventProcessing) = 0;
    // A triplet or a dialog action of this source is on the stack.
    virtual bool IsInCall() const = 0;
    // A destroyed dialog waits for the outermost bracket to be deleted.
    virtual bool HasDeferredTeardown() const = 0;
    // The user asked, through the dialog, to close while a transfer was pending or an exposure was
    // still to be transferred: once the source is back in state 5 (the source calls this after each
    // triplet in that state) the request goes out from the dialog's own event processing, after the
    // application's call has returned, never from inside it.
    virtual void PostHeldCloseRequest() = 0;
};

// A controller together with the deletion of the library part that made it (ui/'s DestroyUI);
// null when no user interface is registered.
using DialogControllerPtr = std::unique_ptr<IDialogController, void (*)(IDialogController*)>;
