// Whether a desktop to show windows on can be reached: the Linux form of "the interactive desktop".
#pragma once

namespace platform
{

// True when the platform Qt would use can actually open its display. Qt aborts the whole host
// process when QApplication's constructor cannot connect, so this tries a connection first:
// - QT_QPA_PLATFORM "xcb": an X11 connection to DISPLAY must open (libxcb, loaded at run time; a
//   DISPLAY naming a server that does not run counts as none);
// - "wayland" (or one of its variants): the compositor's socket must accept a connection;
// - unset: X11 as above, or in a Wayland session (XDG_SESSION_TYPE) either of the two, as Qt
//   chooses its platform from the session;
// - any other platform ("offscreen", "minimal", ...) needs no server and counts as a display.
// A list of platforms separated by ';' is tried in order, as Qt does.
// Connecting to a live server that never answers blocks here, as it would block Qt.
bool CanOpenDisplay();

} // namespace platform
