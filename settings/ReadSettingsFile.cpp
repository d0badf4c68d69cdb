// The reader of "settings.ini" (feature and debug switches) and the process-wide switches it sets.
#include "settings/ReadSettingsFile.h"

#include "logging/Log.h"
#include "settings/CTwainAppFolder.h"

#include <INIReader.h>

#include <string>

bool gbSaveImagesToFile = false;
bool gbAllowGuiXferCountChange = false;
bool gbShift16bitMs = false;
tSensa2FfcLocation geFfcLocation = Sensa2FfcLocation0;

void ReadSettingsFile()
{
    const std::string path = CTwainAppFolder::Get("settings", true) + "settings.ini";
    const INIReader reader(path);
    // A positive ParseError names a malformed line; every line the parser accepted still counts.
    if (reader.ParseError() < 0)
    {
        logs::Log::getInstance()->Info("ReadSettingsFile=>{} not found", path);
        return;
    }

    gbSaveImagesToFile = reader.GetBoolean("Debug", "SaveImagesToFile", false);
    logs::Log::getInstance()->Info("ReadSettingsFile=> SaveImagesToFile={}",
                                   static_cast<int>(gbSaveImagesToFile));
    gbAllowGuiXferCountChange = reader.GetBoolean("General", "AllowGuiXferCountChange", false);
    logs::Log::getInstance()->Info("ReadSettingsFile=> AllowGuiXferCountChange={}",
                                   static_cast<int>(gbAllowGuiXferCountChange));
    gbShift16bitMs = reader.GetBoolean("General", "16bitImageMsbAlign", false);
    logs::Log::getInstance()->Info("ReadSettingsFile=> 16bitImageMsbAlign={}",
                                   static_cast<int>(gbShift16bitMs));

    const long location = reader.GetInteger("General", "FfcBankIndex", static_cast<long>(geFfcLocation));
    logs::Log::getInstance()->Info("CTWAINDS_Quorvik::ReadParameterInit=> FfcBankIndex={}", location);
    // Compared unsigned, so negative values fall back to the first location as well.
    geFfcLocation = static_cast<unsigned long>(location) > 1 ? Sensa2FfcLocation0
                                                             : static_cast<tSensa2FfcLocation>(location);
}
