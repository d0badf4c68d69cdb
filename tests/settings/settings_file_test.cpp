// The "settings.ini" reader: defaults, the INI syntax it accepts, and the flat-field location's bounds.
#include "settings/ReadSettingsFile.h"

#include "logging/Log.h"
#include "settings/CTwainAppFolder.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class SettingsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log file starts empty, so the counts taken from Log() see only this test's lines.
        qvtest::WriteTextFile(m_env.LogPath(), "");
        // The application folder must exist, since Write() puts settings.ini under it.
        ASSERT_TRUE(CTwainAppFolder::Create());
    }
    void Write(const std::string& text)
    {
        qvtest::WriteTextFile(m_env.AppFolder() + "settings/settings.ini", text);
    }
    std::string Log() const
    {
        // The log is flushed first, or lines still buffered would be missing from the text read
        // back.
        logs::Log::getInstance()->Flush();
        return qvtest::ReadTextFile(m_env.LogPath());
    }
    static std::size_t Count(const std::string& text, const std::string& part)
    {
        std::size_t count = 0;
        // The search restarts one character after each match, so overlapping matches count. For
        // example, "aa" in "aaa" counts 2.
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    qvtest::TempHome m_env;
};
} // namespace

TEST_F(SettingsFile, WithoutTheFileEverySwitchKeepsItsValue)
{
    EXPECT_FALSE(gbSaveImagesToFile);
    EXPECT_FALSE(gbAllowGuiXferCountChange);
    EXPECT_FALSE(gbShift16bitMs);
    EXPECT_EQ(static_cast<int>(geFfcLocation), 0);
    ReadSettingsFile();
    EXPECT_FALSE(gbSaveImagesToFile);
    EXPECT_EQ(static_cast<int>(geFfcLocation), 0);
    EXPECT_EQ(Count(Log(), "ReadSettingsFile=>" + m_env.AppFolder() + "settings/settings.ini not found"), 1u);

    // All switches are set to true first, to show that a missing file leaves them as they are
    // rather than resetting them.
    gbSaveImagesToFile = gbAllowGuiXferCountChange = gbShift16bitMs = true;
    geFfcLocation = Sensa2FfcLocation1;
    ReadSettingsFile();
    EXPECT_TRUE(gbSaveImagesToFile);
    EXPECT_TRUE(gbAllowGuiXferCountChange);
    EXPECT_TRUE(gbShift16bitMs);
    EXPECT_EQ(static_cast<int>(geFfcLocation), 1);
}

TEST_F(SettingsFile, SectionsAndKeysIgnoreCaseAndBooleansTakeTheirWords)
{
    // Lowercase and uppercase section and key names, spaces around "=", and the words Yes, ON and
    // 1 must all read as true.
    Write("[debug]\nsaveimagestofile=Yes\n[GENERAL]\nAllowGuiXferCountChange = ON\n16bitImageMsbAlign=1\n");
    ReadSettingsFile();
    EXPECT_TRUE(gbSaveImagesToFile);
    EXPECT_TRUE(gbAllowGuiXferCountChange);
    EXPECT_TRUE(gbShift16bitMs);
    EXPECT_EQ(Count(Log(), "ReadSettingsFile=> SaveImagesToFile=1"), 1u);

    // A value that is no boolean word, or a missing key, reads as false, also over an earlier true.
    Write("[General]\n16bitImageMsbAlign=2\n[Debug]\nSaveImagesToFile=off\n");
    ReadSettingsFile();
    EXPECT_FALSE(gbShift16bitMs);
    EXPECT_FALSE(gbSaveImagesToFile);
    // AllowGuiXferCountChange is absent from this file, so the earlier true becomes false.
    EXPECT_FALSE(gbAllowGuiXferCountChange);
}

TEST_F(SettingsFile, AKeyGivenTwiceTakesItsLastValueAndIsLogged)
{
    // Sections and keys match without regard to case, so these are one key each.
    Write("[General]\n16bitImageMsbAlign=true\n16bitImageMsbAlign=true\n16bitimagemsbalign=true\n"
          "FfcBankIndex=0\nAllowGuiXferCountChange=yes\n[general]\nFfcBankIndex=1\n"
          "AllowGuiXferCountChange=no\n");
    ReadSettingsFile();
    EXPECT_TRUE(gbShift16bitMs);
    // The last FfcBankIndex, 1, comes from the second section spelled [general], which counts as
    // the same section.
    EXPECT_EQ(static_cast<int>(geFfcLocation), 1);
    EXPECT_FALSE(gbAllowGuiXferCountChange);

    const std::string log = Log();
    // One warning is logged at each repeat. It names the section and key as they are spelled where
    // the repeat stands, so the two repeats give two different lines.
    EXPECT_EQ(Count(log, "[warning]ReadSettingsFile=> General/16bitImageMsbAlign is given more than once: "
                         "the last value counts"),
              1u)
        << log;
    EXPECT_EQ(Count(log, "[warning]ReadSettingsFile=> General/16bitimagemsbalign is given more than once"),
              1u);
    EXPECT_EQ(Count(log, "[warning]ReadSettingsFile=> general/FfcBankIndex is given more than once"), 1u);
    EXPECT_EQ(
        Count(log, "[warning]ReadSettingsFile=> general/AllowGuiXferCountChange is given more than once"),
        1u);
}

TEST_F(SettingsFile, AMalformedLineDoesNotStopTheReading)
{
    // The line without "=" is skipped, and the key after it is still read.
    Write("[General]\nthis line has no equals sign\nAllowGuiXferCountChange=true\n");
    ReadSettingsFile();
    EXPECT_TRUE(gbAllowGuiXferCountChange);
}

TEST_F(SettingsFile, FlatFieldLocationIsZeroOrOne)
{
    // Hex 0x1 reads as 1. The values 2, -1 and 4294967297 (2^32 + 1, which would give 1 if cut to
    // 32 bits) are bounded to 0. A non-number or no line leaves the value it had.
    struct Case
    {
        const char* line; // the FfcBankIndex line, or "" for none
        int before;
        int expected;
    } cases[] = {
        {"FfcBankIndex=1", 0, 1},   {"FfcBankIndex=0", 1, 0},
        {"FfcBankIndex=0x1", 0, 1}, {"FfcBankIndex=2", 1, 0},
        {"FfcBankIndex=-1", 1, 0},  {"FfcBankIndex=4294967297", 1, 0},
        {"FfcBankIndex=one", 1, 1}, {"", 1, 1},
    };
    for (const Case& c : cases)
    {
        Write(std::string("[General]\n") + c.line + "\n");
        // The starting value is set for each case, so the cases that keep it are told apart from
        // those that overwrite it.
        geFfcLocation = static_cast<tSensa2FfcLocation>(c.before);
        ReadSettingsFile();
        EXPECT_EQ(static_cast<int>(geFfcLocation), c.expected) << "'" << c.line << "' from " << c.before;
    }
    // The value is logged as read, before it is bounded.
    const std::string log = Log();
    // The out-of-range values are checked in the log as written in the file, each logged once.
    for (const char* logged : {"FfcBankIndex=2\r\n", "FfcBankIndex=-1\r\n", "FfcBankIndex=4294967297\r\n"})
        EXPECT_EQ(Count(log, std::string("CTWAINDS_Quorvik::ReadParameterInit=> ") + logged), 1u) << logged;
}
