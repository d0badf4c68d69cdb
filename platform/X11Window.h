// X11 window queries: the Linux form of checking an application's window handle and its top-level.
#pragma once

#include <cstdint>

namespace platform
{

// Each call opens its own connection to the display named by DISPLAY and closes it again, so no
// toolkit's connection or error handler is involved. A window id is 32 bits on the wire.

// True when the window exists on that display. False for 0, without a display, or for an id that
// names no window (BadWindow).
bool X11WindowExists(std::uint64_t windowId);

// The top-level window that holds the given window: the highest ancestor that a window manager
// manages (it carries WM_STATE), else the ancestor just below the root. The window itself when it
// is top-level; 0 when it does not exist or no display can be reached.
std::uint64_t X11TopLevelOf(std::uint64_t windowId);

} // namespace platform
