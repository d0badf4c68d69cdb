// Whether a desktop to show windows on can be reached: a connection to the display is tried.
#include "platform/Display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform
{
namespace
{

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Through libxcb, as Qt's own X11 platform connects.
bool CanConnectToX11()
{
    if (Environment("DISPLAY").empty())
        return false;
    // Never null: a failed connection is an object in an error state, freed the same way.
    xcb_connection_t* pConnection = xcb_connect(nullptr, nullptr);
    const bool bConnected = xcb_connection_has_error(pConnection) == 0;
    xcb_disconnect(pConnection);
    return bConnected;
}

// The compositor's socket as libwayland-client finds it: WAYLAND_SOCKET (an inherited connection),
// else WAYLAND_DISPLAY ("wayland-0" when unset), absolute or under XDG_RUNTIME_DIR.
bool CanConnectToWayland()
{
    if (!Environment("WAYLAND_SOCKET").empty())
        return true;
    std::string path = Environment("WAYLAND_DISPLAY");
    if (path.empty())
        path = "wayland-0";
    if (path.front() != '/')
    {
        const std::string runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        path = runtime + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool bConnected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return bConnected;
}

bool CanOpenPlatform(const std::string& platform)
{
    // Plugin options follow the name after a colon ("xcb:nograb").
    const std::string name = platform.substr(0, platform.find(':'));
    if (name == "xcb")
        return CanConnectToX11();
    if (name.rfind("wayland", 0) == 0)
        return CanConnectToWayland();
    return true;
}

} // namespace

bool CanOpenDisplay()
{
    const std::string platforms = Environment("QT_QPA_PLATFORM");
    // Without a choice Qt takes X11, or Wayland in a Wayland session (where X11 usually runs as
    // well, and Qt keeps to X11 on some desktops).
    if (platforms.empty())
        return CanConnectToX11() || (Environment("XDG_SESSION_TYPE") == "wayland" && CanConnectToWayland());
    for (std::size_t start = 0; start <= platforms.size();)
    {
        const std::size_t end = std::min(platforms.find(';', start), platforms.size());
        if (end > start && CanOpenPlatform(platforms.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace platform
