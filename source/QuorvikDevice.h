// One open sensor of the SDK; for now its static access to the source's application folders.
#pragma once

#include <string>

class QuorvikDevice
{
public:
    // Recomputes the application folder; true when it is known. Creates nothing.
    static bool CreateTwainAppFolder();
    // Recomputes the application folder and makes its data sub-folders ("sensors_ffc",
    // "sensors_parameters", "processing_parameters"); true when all exist. Run by the process-wide set-up.
    static bool CreateDefaultTwainAppFolders();
    // The application folder followed by `sub` and, when `bSlash`, one '/'. A name that would leave
    // the application folder ("..", or absolute) gives "" and logs an error.
    static std::string GetTwainAppFolder(const std::string& sub, bool bSlash);
};
