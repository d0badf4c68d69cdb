// The reader of "settings.ini" (feature and debug switches) and the process-wide switches it sets.
#include "settings/ReadSettingsFile.h"

#include "logging/Log.h"
#include "platform/RegularFile.h"
#include "settings/CTwainAppFolder.h"

#include <INIReader.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

bool gbSaveImagesToFile = false;
bool gbAllowGuiXferCountChange = false;
bool gbShift16bitMs = false;
tSensa2FfcLocation geFfcLocation = Sensa2FfcLocation0;

namespace
{
// "settings.ini" holds a handful of switches.
constexpr std::uint64_t kMaxFileBytes = 1024 * 1024;

// The whole file, when it is a regular file of at most kMaxFileBytes; a FIFO would block the
// reading for ever and a link to /dev/zero would never end. Skipped files are logged.
std::optional<std::string> ReadFileText(const std::string& path)
{
    const platform::FileKind kind = platform::RegularFileOfAtMost(path, kMaxFileBytes);
    if (kind == platform::FileKind::NotRegular || kind == platform::FileKind::TooLarge)
    {
        logs::Log::getInstance()->Warn("ReadSettingsFile=>{} skipped: {}", path,
                                       platform::FileKindText(kind));
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (kind == platform::FileKind::Absent || !file)
    {
        logs::Log::getInstance()->Info("ReadSettingsFile=>{} not found", path);
        return std::nullopt;
    }
    // One byte more than the bound tells a file that grew since it was looked at.
    std::string text(kMaxFileBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxFileBytes)
    {
        logs::Log::getInstance()->Warn("ReadSettingsFile=>{} skipped: {}", path,
                                       platform::FileKindText(platform::FileKind::TooLarge));
        return std::nullopt;
    }
    return text;
}
} // namespace

void ReadSettingsFile()
{
    const std::string path = CTwainAppFolder::Get("settings", true) + "settings.ini";
    const std::optional<std::string> text = ReadFileText(path);
    if (!text)
        return;
    // A positive ParseError names a malformed line; every line the parser accepted still counts.
    const INIReader reader(text->data(), text->size());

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
