// Whether a desktop to show windows on can be reached: the Linux form of "the interactive desktop".
#pragma once

#include <cstdlib>

namespace platform
{

// True when Qt could open a display: DISPLAY or WAYLAND_DISPLAY is set, or QT_QPA_PLATFORM names a
// platform (offscreen, for example). Without one, constructing a QApplication aborts the host
// process, so the source must not construct one.
inline bool CanOpenDisplay()
{
    for (const char* pszName : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    {
        const char* pszValue = std::getenv(pszName);
        if (pszValue != nullptr && *pszValue != '\0')
            return true;
    }
    return false;
}

} // namespace platform
