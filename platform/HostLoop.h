// Calls that the host's main loop makes later: the Linux form of posting to the host's message queue.
#pragma once

namespace platform
{

// The host's loop is GLib's default main context: every GTK program runs it, and so does Qt's own event
// dispatcher on Linux, on the thread of the Qt application. A call comes only as the host runs that
// loop, on the thread that runs it, and never from inside the function that asked for it. Ids are
// GLib's source ids (never 0), not reused before GLib has handed out 2^32 of them. The host must run
// that loop on the thread that calls the source (GTK asks the same): the source's own Qt application,
// made on the calling thread, dispatches through the default context too, and Qt cannot share it with
// a loop on another thread.

// Asks the loop to call `call` once, at least delayMs from now, at the priority of the loop's ordinary
// events. The call's id, for CancelHostLoopCall.
unsigned int CallFromHostLoop(unsigned int delayMs, void (*call)());

// Gives a reference to a library (LoadLibraryByPath, ReferenceLoadedLibrary) back from the loop: the loop
// calls dlclose itself, so that no frame of any library is on the stack when the last reference goes and
// the library is unmapped. The call's id: CancelHostLoopCall takes it back, and the reference is then the
// caller's again.
unsigned int FreeLibraryFromHostLoop(void* library);

// Takes back a call that the loop has not made yet: true when it was taken back. False when it was made
// already, or when another thread runs the loop now (the call is not made after this, but it may be
// under way there). Never for a call that is being made on this thread (its id is then the caller's
// to forget).
bool CancelHostLoopCall(unsigned int id);

} // namespace platform
