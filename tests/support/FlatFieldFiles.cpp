// The sensors' flat-field files, written as the source would download them from the sensors' flash.
#include "tests/support/FlatFieldFiles.h"

#include "tests/support/Sensa2SimLibrary.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <string>

namespace qvtest
{

bool WriteFlatFieldFiles(const std::string& sdkLibrary, const std::string& appFolder)
{
    Sensa2SimLibrary sim(sdkLibrary);
    if (!sim.IsLoaded() || sim.Reset(nullptr) != 1 || sim.InitLib(0) != 1)
        return false;
    // A sensor may be plugged in only at a later search ("appear"): as many searches as the source's
    // enabling makes, the last one seeing every sensor.
    Sensa2_DEVICE_ENTRY entries[8] = {};
    std::int32_t found = 0;
    for (int search = 0; search < 6; ++search)
    {
        found = 8;
        if (sim.SearchDevices(entries, &found, 0x1FF) != 1)
            return false;
    }
    bool bWritten = true;
    for (std::int32_t i = 0; i < found && bWritten; ++i)
    {
        SENSA2_HANDLE hDevice = nullptr;
        if (sim.OpenDevice(entries[i], &hDevice, 0) != 1)
            return false;
        std::int32_t size = 0;
        std::string flash;
        bWritten = sim.GetFfcSize(hDevice, &size) == 1 && size > 16;
        if (bWritten)
        {
            flash.assign(static_cast<std::size_t>(size), '\0');
            bWritten = sim.DownloadFfc(hDevice, tSensa2FfcLocation::Location0, flash.data(), size) == 1;
        }
        sim.CloseDevice(hDevice);
        if (bWritten)
        {
            // The image carries the sensor's 4 identification bytes at 12, which name its file.
            char szSerial[9] = {};
            std::snprintf(szSerial, sizeof(szSerial), "%02X%02X%02X%02X",
                          static_cast<unsigned char>(flash[12]), static_cast<unsigned char>(flash[13]),
                          static_cast<unsigned char>(flash[14]), static_cast<unsigned char>(flash[15]));
            WriteTextFile(appFolder + "sensors_ffc/" + szSerial + ".FFC", flash);
        }
    }
    return sim.Reset(nullptr) == 1 && bWritten;
}

} // namespace qvtest
