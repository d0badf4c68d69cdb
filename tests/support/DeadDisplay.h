// An X11 display name that no server answers on this machine.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qvtest
{

// ":87", or the next number from there on whose socket exists neither in /tmp/.X11-unix nor
// among the abstract sockets (where X servers on Linux listen too).
inline std::string DeadDisplay()
{
    std::stringstream sockets;
    sockets << std::ifstream("/proc/net/unix").rdbuf();
    const std::string listening = sockets.str();
    for (int number = 87;; ++number)
    {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (!std::filesystem::exists(socket) && listening.find("@" + socket + "\n") == std::string::npos)
            return ":" + std::to_string(number);
    }
}

} // namespace qvtest
