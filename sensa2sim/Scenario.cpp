// The simulated hardware and call script that a scenario file describes.
#include "sensa2sim/Scenario.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <system_error>
#include <utility>

namespace sensa2sim
{
namespace
{
// Largest side accepted: keeps a mistyped size from asking for gigabytes per image.
constexpr long kMaxSide = 8192;
constexpr long kMinSide = 8;

// Thrown by every parsing helper and caught only in Parse, which puts the scenario name and the
// current line number before strMessage.
struct ParseError
{
    std::string strMessage;
};

// A rule's sensor, checked once every sensor line is read.
struct SensorReference
{
    int iLine = 0;
    std::string strDirective;
    // A value of -1 passes the check after the loop; only values at or above the sensor count are
    // rejected.
    std::int32_t i32Sensor = -1;
};

// False with the system's reason; a folder opens but fails at the first read.
bool ReadWholeFile(const std::string& strPath, std::string& strText, std::string& strReason)
{
    std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (pFile == nullptr)
    {
        strReason = std::generic_category().message(errno);
        return false;
    }
    char buffer[4096];
    std::size_t nRead = 0;
    while ((nRead = std::fread(buffer, 1, sizeof buffer, pFile)) > 0)
        strText.append(buffer, nRead);
    // errno is taken before fclose, which may change it; a read error after some data still fails,
    // and the text read so far stays appended to strText.
    const bool bFailed = std::ferror(pFile) != 0;
    const int iError = errno;
    std::fclose(pFile);
    if (bFailed)
    {
        strReason = std::generic_category().message(iError);
        return false;
    }
    return true;
}

// "key=value" and "key=\"value with blanks\"" pairs after the directive word.
std::vector<std::pair<std::string, std::string>> SplitPairs(const std::string& strLine, std::size_t nPos)
{
    std::vector<std::pair<std::string, std::string>> vecPairs;
    const std::size_t nLength = strLine.size();
    // Example: text="a \"b\" c" count=2 gives text → a "b" c and count → 2; a backslash keeps
    // whatever character follows it.
    while (true)
    {
        while (nPos < nLength && (strLine[nPos] == ' ' || strLine[nPos] == '\t'))
            ++nPos;
        if (nPos >= nLength)
            break;
        const std::size_t nKeyStart = nPos;
        while (nPos < nLength && strLine[nPos] != '=' && strLine[nPos] != ' ' && strLine[nPos] != '\t')
            ++nPos;
        // A key runs to '=' or a blank, so "count 2" or a bare word reaches no '=' and is
        // rejected.
        if (nPos >= nLength || strLine[nPos] != '=')
            throw ParseError{"expected key=value at \"" + strLine.substr(nKeyStart) + "\""};
        std::string strKey = strLine.substr(nKeyStart, nPos - nKeyStart);
        if (strKey.empty())
            throw ParseError{"missing key before '='"};
        ++nPos;
        std::string strValue;
        if (nPos < nLength && strLine[nPos] == '"')
        {
            ++nPos;
            bool bClosed = false;
            while (nPos < nLength)
            {
                const char c = strLine[nPos++];
                if (c == '"')
                {
                    bClosed = true;
                    break;
                }
                if (c == '\\' && nPos < nLength)
                    strValue += strLine[nPos++];
                else
                    strValue += c;
            }
            if (!bClosed)
                throw ParseError{"unterminated quoted value of " + strKey};
            // After the closing quote only a blank or the end of the line may follow, so text="a"b
            // is an error rather than a joined value.
            if (nPos < nLength && strLine[nPos] != ' ' && strLine[nPos] != '\t')
                throw ParseError{"blank expected after the quoted value of " + strKey};
        }
        else
        {
            // An unquoted value ends at the next blank and may be empty, as in "text=".
            while (nPos < nLength && strLine[nPos] != ' ' && strLine[nPos] != '\t')
                strValue += strLine[nPos++];
        }
        // Each key may appear at most once per line; ParseSensor's map relies on this to lose no
        // value.
        for (const auto& pair : vecPairs)
            if (pair.first == strKey)
                throw ParseError{"key " + strKey + " given twice"};
        vecPairs.emplace_back(std::move(strKey), std::move(strValue));
    }
    return vecPairs;
}

long ToInteger(const std::string& strKey, const std::string& strValue, long lMin, long lMax)
{
    char* pEnd = nullptr;
    // strtol sets errno only on overflow, so it is cleared first; a value beyond long leaves errno
    // set and is rejected before the bounds matter.
    errno = 0;
    const long lValue = std::strtol(strValue.c_str(), &pEnd, 10);
    // An empty value is rejected explicitly because strtol parses nothing there yet leaves pEnd on
    // the terminating NUL; "12a" stops at 'a' and fails the *pEnd test.
    if (strValue.empty() || *pEnd != '\0' || errno != 0 || lValue < lMin || lValue > lMax)
        throw ParseError{strKey + "=" + strValue + " is not a number from " + std::to_string(lMin) + " to " +
                         std::to_string(lMax)};
    return lValue;
}

bool ToBool(const std::string& strKey, const std::string& strValue)
{
    // Only these six lowercase spellings are accepted; "Yes" or "on" throws.
    if (strValue == "yes" || strValue == "true" || strValue == "1")
        return true;
    if (strValue == "no" || strValue == "false" || strValue == "0")
        return false;
    throw ParseError{strKey + "=" + strValue + " is not yes or no"};
}

void DefaultsForType(SensorSpec& sensor)
{
    // Overwrites name, width and height, so it must run before any key that sets them.
    switch (sensor.eType)
    {
    case tSensorType::Size2:
        sensor.strName = "SENSA2 Size2";
        sensor.u16Width = 1800; // 25.2 x 35 mm at 14 um
        sensor.u16Height = 2500;
        break;
    case tSensorType::Size1:
        sensor.strName = "SENSA2 Size1";
        sensor.u16Width = 1500; // 21 x 28 mm at 14 um
        sensor.u16Height = 2000;
        break;
    default:
        sensor.strName = "SENSA2";
        sensor.u16Width = 1500;
        sensor.u16Height = 2000;
        break;
    }
}

SensorSpec ParseSensor(const std::vector<std::pair<std::string, std::string>>& vecPairs, std::size_t nIndex)
{
    // The map iterates keys in alphabetical order, not line order; SplitPairs has already rejected
    // duplicates, so no value is lost.
    std::map<std::string, std::string> mapValues(vecPairs.begin(), vecPairs.end());
    SensorSpec sensor;
    // Identification "S2" 0x10 <n>: distinct for every sensor that does not name its own.
    sensor.identification = {0x53, 0x32, 0x10, static_cast<std::uint8_t>(nIndex + 1)};
    // type is read before the loop so its defaults are in place and the name and size keys in the
    // loop override them.
    if (mapValues.count("type"))
        sensor.eType = static_cast<tSensorType>(ToInteger("type", mapValues["type"], 0, 0x7FFFFFFF));
    DefaultsForType(sensor);
    for (const auto& [strKey, strValue] : mapValues)
    {
        if (strKey == "type")
            continue;
        if (strKey == "name")
        {
            // The name has to fit, with its NUL, into the device-info name array.
            if (strValue.empty() || strValue.size() >= sizeof(Sensa2_DEVICE_INFO::szName))
                throw ParseError{"name must have 1 to 63 characters"};
            sensor.strName = strValue;
        }
        else if (strKey == "id")
        {
            // The id must have exactly twice the identification size in hex digits; each pair then
            // converts on its own, e.g. "0A1BFF00" gives {0x0A, 0x1B, 0xFF, 0x00}.
            if (strValue.size() != 2 * SENSA2_IDENTIFICATION_SIZE ||
                strValue.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                throw ParseError{"id=" + strValue + " is not 8 hexadecimal digits"};
            for (std::size_t i = 0; i < sensor.identification.size(); ++i)
                sensor.identification[i] =
                    static_cast<std::uint8_t>(std::strtoul(strValue.substr(2 * i, 2).c_str(), nullptr, 16));
        }
        else if (strKey == "size")
        {
            // Splits at the first 'x': "1800x2500" gives width 1800 and height 2500; "x2500" fails
            // as an empty width, and both sides must lie from 8 to 8192, so they fit in 16 bits.
            const std::size_t nX = strValue.find('x');
            if (nX == std::string::npos)
                throw ParseError{"size=" + strValue + " is not WIDTHxHEIGHT"};
            sensor.u16Width =
                static_cast<std::uint16_t>(ToInteger("width", strValue.substr(0, nX), kMinSide, kMaxSide));
            sensor.u16Height =
                static_cast<std::uint16_t>(ToInteger("height", strValue.substr(nX + 1), kMinSide, kMaxSide));
        }
        else if (strKey == "exposure")
            sensor.i32ExposureDelayMs =
                strValue == "manual" ? -1 : static_cast<std::int32_t>(ToInteger(strKey, strValue, 0, 600000));
        else if (strKey == "plugged")
            sensor.bPlugged = ToBool(strKey, strValue);
        else if (strKey == "appear")
            sensor.i32AppearAtSearch = static_cast<std::int32_t>(ToInteger(strKey, strValue, 1, 1000000));
        else
            throw ParseError{"unknown sensor key " + strKey};
    }
    // A sensor that appears at a later search is not there before it.
    if (sensor.i32AppearAtSearch > 0)
        sensor.bPlugged = false;
    return sensor;
}

CallRule ParseRule(const std::string& strDirective,
                   const std::vector<std::pair<std::string, std::string>>& vecPairs)
{
    CallRule rule;
    // Tracks whether ms= appeared, since 0 is a valid delay and cannot mark a missing one.
    bool bDelaySet = false;
    for (const auto& [strKey, strValue] : vecPairs)
    {
        if (strKey == "function")
        {
            if (!CallScript::IsSdkFunction(strValue))
                throw ParseError{"unknown function " + strValue};
            // Refused here even though IsSdkFunction accepts it.
            if (strValue == "Sensa2_GetLastErrorText")
                throw ParseError{"Sensa2_GetLastErrorText cannot be scripted"};
            rule.strFunction = strValue;
        }
        else if (strKey == "sensor")
            rule.i32Sensor = static_cast<std::int32_t>(ToInteger(strKey, strValue, -1, 1000));
        else if (strKey == "count")
        {
            // Bounded from -1 to 1000000, and 0 is then refused, leaving -1 or 1 to 1000000.
            rule.i32Count = static_cast<std::int32_t>(ToInteger(strKey, strValue, -1, 1000000));
            if (rule.i32Count == 0)
                throw ParseError{"count must be -1 or above 0"};
        }
        else if (strKey == "text" && strDirective == "fail")
            rule.strText = strValue;
        else if (strKey == "ms" && strDirective == "delay")
        {
            rule.u32DelayMs = static_cast<std::uint32_t>(ToInteger(strKey, strValue, 0, 600000));
            bDelaySet = true;
        }
        else
            throw ParseError{"unknown " + strDirective + " key " + strKey};
    }
    // Keys are checked in line order first, so a key not allowed for this directive, such as ms=
    // on a fail line, is reported before a missing function=.
    if (rule.strFunction.empty())
        throw ParseError{strDirective + " needs function="};
    if (strDirective == "delay" && !bDelaySet)
        throw ParseError{"delay needs ms="};
    // An empty quoted text="" also gets this default text.
    if (strDirective == "fail" && rule.strText.empty())
        rule.strText = "simulated failure of " + rule.strFunction;
    return rule;
}
} // namespace

std::string SensorSpec::IdText() const
{
    // Each byte becomes two uppercase hex digits, high nibble first: 0xA7 gives "A7", so the text
    // has two characters per byte.
    static const char kDigits[] = "0123456789ABCDEF";
    std::string strText;
    for (const std::uint8_t u8Byte : identification)
    {
        strText += kDigits[u8Byte >> 4];
        strText += kDigits[u8Byte & 0x0F];
    }
    return strText;
}

Scenario Scenario::Default()
{
    Scenario scenario;
    SensorSpec sensor;
    // The same identification that ParseSensor gives sensor 0 when no id= is written, with the
    // default type's name and size.
    sensor.identification = {0x53, 0x32, 0x10, 0x01};
    DefaultsForType(sensor);
    scenario.vecSensors.push_back(sensor);
    return scenario;
}

bool Scenario::Parse(const std::string& strText, const std::string& strName, Scenario& scenario,
                     std::string& strError)
{
    // The output is cleared first so a failed parse leaves an empty scenario; the result is built
    // in parsed and moved in only after every check passes.
    scenario = Scenario();
    Scenario parsed;
    // Where each sensor line and each rule stand, for the checks that compare two lines.
    std::vector<int> vecSensorLines;
    std::vector<SensorReference> vecReferences;
    std::istringstream stream(strText);
    std::string strLine;
    int iLine = 0;
    try
    {
        while (std::getline(stream, strLine))
        {
            ++iLine;
            const std::size_t nHash = strLine.find('#');
            // A '#' inside a quoted value is text, so cut comments only outside quotes.
            std::size_t nCut = std::string::npos;
            bool bQuoted = false;
            // Scanned only when the line contains a '#'. A quote preceded by a backslash does not
            // toggle the state, so text="a#b" keeps its '#', while text=x # note loses everything
            // from its '#'.
            for (std::size_t i = 0; i < strLine.size() && nHash != std::string::npos; ++i)
            {
                if (strLine[i] == '"' && (i == 0 || strLine[i - 1] != '\\'))
                    bQuoted = !bQuoted;
                else if (strLine[i] == '#' && !bQuoted)
                {
                    nCut = i;
                    break;
                }
            }
            if (nCut != std::string::npos)
                strLine.erase(nCut);
            // The carriage return of a CRLF line is removed here; when a comment was cut, it has
            // already gone with the comment.
            if (!strLine.empty() && strLine.back() == '\r')
                strLine.pop_back();
            // Lines that are blank after the comment is removed are skipped but still counted in
            // iLine.
            const std::size_t nStart = strLine.find_first_not_of(" \t");
            if (nStart == std::string::npos)
                continue;
            // The directive is the first word; if it is the whole line, its pairs start at the
            // line's end and the list is empty.
            const std::size_t nEnd = strLine.find_first_of(" \t", nStart);
            const std::string strDirective = strLine.substr(nStart, nEnd - nStart);
            const auto vecPairs = SplitPairs(strLine, nEnd == std::string::npos ? strLine.size() : nEnd);
            if (strDirective == "sensor")
            {
                const std::size_t nIndex = parsed.vecSensors.size();
                // nIndex is the sensor's position before it is added, so its default
                // identification ends in nIndex + 1.
                SensorSpec sensor = ParseSensor(vecPairs, nIndex);
                // The later of two sensors with one id is the line in error, though its id may be a
                // default one that the line never wrote.
                for (std::size_t i = 0; i < nIndex; ++i)
                    if (parsed.vecSensors[i].identification == sensor.identification)
                        throw ParseError{"sensor " + std::to_string(nIndex) + " has the id " +
                                         sensor.IdText() + " of sensor " + std::to_string(i) + " (line " +
                                         std::to_string(vecSensorLines[i]) +
                                         "); give each sensor an id of its own"};
                parsed.vecSensors.push_back(sensor);
                // vecSensorLines stays parallel to vecSensors, giving the line number quoted in a
                // duplicate-id error.
                vecSensorLines.push_back(iLine);
            }
            else if (strDirective == "fail" || strDirective == "delay")
            {
                CallRule rule = ParseRule(strDirective, vecPairs);
                // Only the rule's line, directive and sensor are kept for the check after the
                // loop.
                vecReferences.push_back({iLine, strDirective, rule.i32Sensor});
                (strDirective == "fail" ? parsed.vecFailures : parsed.vecDelays).push_back(std::move(rule));
            }
            else
                throw ParseError{"unknown directive " + strDirective};
        }
        // A rule may come before the sensor it names, so the sensors are counted at the end.
        const std::size_t nSensors = parsed.vecSensors.size();
        for (const SensorReference& reference : vecReferences)
            if (reference.i32Sensor >= static_cast<std::int32_t>(nSensors))
            {
                // iLine is set to the rule's own line because, after the loop, it holds the number
                // of lines read.
                iLine = reference.iLine;
                // E.g. with two sensors, sensor=2 gives "... (it has 2; sensors count from 0)".
                throw ParseError{reference.strDirective + ": sensor=" + std::to_string(reference.i32Sensor) +
                                 " names no sensor of the scenario (it has " +
                                 (nSensors == 0 ? std::string("none") : std::to_string(nSensors)) +
                                 "; sensors count from 0)"};
            }
    }
    catch (const ParseError& error)
    {
        // Messages read "name:line: message"; an error thrown inside the loop carries the line
        // being read.
        strError = strName + ":" + std::to_string(iLine) + ": " + error.strMessage;
        return false;
    }
    scenario = std::move(parsed);
    return true;
}

bool Scenario::LoadFile(const std::string& strPath, Scenario& scenario, std::string& strError)
{
    // Cleared here too, so a read failure leaves an empty scenario.
    scenario = Scenario();
    std::string strText;
    std::string strReason;
    if (!ReadWholeFile(strPath, strText, strReason))
    {
        strError = "the scenario " + strPath + " cannot be read: " + strReason;
        return false;
    }
    // The path serves as the name, so errors read "path:line: message".
    return Parse(strText, strPath, scenario, strError);
}

} // namespace sensa2sim
