// The reader of "settings.ini" (feature and debug switches) and the process-wide switches it sets.
#include "settings/ReadSettingsFile.h"

#include "logging/Log.h"
#include "platform/RegularFile.h"
#include "settings/CTwainAppFolder.h"

#include <ini.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
        logs::logger()->Warn("ReadSettingsFile=>{} skipped: {}", path, platform::FileKindText(kind));
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (kind == platform::FileKind::Absent || !file)
    {
        logs::logger()->Info("ReadSettingsFile=>{} not found", path);
        return std::nullopt;
    }
    // One byte more than the bound tells a file that grew since it was looked at.
    std::string text(kMaxFileBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxFileBytes)
    {
        logs::logger()->Warn("ReadSettingsFile=>{} skipped: {}", path,
                             platform::FileKindText(platform::FileKind::TooLarge));
        return std::nullopt;
    }
    return text;
}

// The keys of "settings.ini" with their values, looked up as INIReader does (section and key
// without regard to case), except that a key given twice keeps its last value: INIReader joins
// the values with a line end, which no switch reads as anything but its default.
class SettingsValues
{
public:
    explicit SettingsValues(const std::string& text)
    {
        // A positive result names a malformed line; every line the parser accepted still counts.
        ini_parse_string(text.c_str(), &SettingsValues::OnValue, this);
    }

    // "section/key" as first written, for every key that came more than once.
    const std::vector<std::string>& Duplicates() const { return m_Duplicates; }

    bool GetBoolean(const std::string& section, const std::string& key, bool bDefault) const
    {
        const std::string value = Lower(Get(section, key));
        if (value == "true" || value == "yes" || value == "on" || value == "1")
            return true;
        if (value == "false" || value == "no" || value == "off" || value == "0")
            return false;
        return bDefault;
    }

    // Decimal, "0x" hexadecimal or leading-zero octal; the default when no digit leads the text.
    long GetInteger(const std::string& section, const std::string& key, long nDefault) const
    {
        const std::string value = Get(section, key);
        char* end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 0);
        return end > value.c_str() ? n : nDefault;
    }

private:
    static std::string Lower(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    }

    static std::string KeyOf(const std::string& section, const std::string& key)
    {
        return Lower(section) + '=' + Lower(key);
    }

    std::string Get(const std::string& section, const std::string& key) const
    {
        const auto found = m_Values.find(KeyOf(section, key));
        return found != m_Values.end() ? found->second : std::string();
    }

    static int OnValue(void* user, const char* section, const char* key, const char* value)
    {
        auto* self = static_cast<SettingsValues*>(user);
        if (!self->m_Values.insert_or_assign(KeyOf(section, key), value).second)
            self->m_Duplicates.push_back(std::string(section) + '/' + key);
        return 1;
    }

    std::map<std::string, std::string> m_Values;
    std::vector<std::string> m_Duplicates;
};
} // namespace

void ReadSettingsFile()
{
    const std::string path = CTwainAppFolder::Get("settings", true) + "settings.ini";
    const std::optional<std::string> text = ReadFileText(path);
    if (!text)
        return;
    const SettingsValues reader(*text);
    for (const std::string& key : reader.Duplicates())
        logs::logger()->Warn("ReadSettingsFile=> {} is given more than once: the last value counts", key);

    gbSaveImagesToFile = reader.GetBoolean("Debug", "SaveImagesToFile", false);
    logs::logger()->Info("ReadSettingsFile=> SaveImagesToFile={}", static_cast<int>(gbSaveImagesToFile));
    gbAllowGuiXferCountChange = reader.GetBoolean("General", "AllowGuiXferCountChange", false);
    logs::logger()->Info("ReadSettingsFile=> AllowGuiXferCountChange={}",
                         static_cast<int>(gbAllowGuiXferCountChange));
    gbShift16bitMs = reader.GetBoolean("General", "16bitImageMsbAlign", false);
    logs::logger()->Info("ReadSettingsFile=> 16bitImageMsbAlign={}", static_cast<int>(gbShift16bitMs));

    const long location = reader.GetInteger("General", "FfcBankIndex", static_cast<long>(geFfcLocation));
    // ReadParameterInit is the old name of this reading: the log text keeps it on purpose.
    logs::logger()->Info("CTWAINDS_Quorvik::ReadParameterInit=> FfcBankIndex={}", location);
    // Compared unsigned, so negative values fall back to the first location as well.
    geFfcLocation = static_cast<unsigned long>(location) > 1 ? Sensa2FfcLocation0
                                                             : static_cast<tSensa2FfcLocation>(location);
}
