// The application folder: its paths, the creation of its data sub-folders, and names that would leave it.
#include "source/QuorvikDevice.h"

#include "logging/Log.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(AppFolders, BeforeSetUpTheSubFolderIsARelativeName)
{
    EXPECT_EQ(QuorvikDevice::GetTwainAppFolder("settings", true), "settings/");
    EXPECT_EQ(QuorvikDevice::GetTwainAppFolder("processing/x64", false), "processing/x64");
}

TEST(AppFolders, PathsLieUnderTheCommonAppDataFolderWithOneSeparator)
{
    qvtest::TempHome env;
    // A common folder given with trailing slashes gets exactly one separator.
    setenv("QUORVIK_COMMON_APPDATA", (env.Root() + "//").c_str(), 1);
    ASSERT_TRUE(QuorvikDevice::CreateTwainAppFolder());
    EXPECT_EQ(QuorvikDevice::GetTwainAppFolder("settings", true), env.Root() + "/quorvik_twain/settings/");
    EXPECT_EQ(QuorvikDevice::GetTwainAppFolder("processing/x64", false),
              env.Root() + "/quorvik_twain/processing/x64");
    EXPECT_EQ(QuorvikDevice::GetTwainAppFolder("quorvik_sdk/x64", false),
              env.Root() + "/quorvik_twain/quorvik_sdk/x64");
    // Computing the folder creates nothing.
    EXPECT_FALSE(fs::exists(env.AppFolder()));

    // Each set-up computes the folder again from the current environment.
    setenv("QUORVIK_COMMON_APPDATA", (env.Root() + "/other").c_str(), 1);
    ASSERT_TRUE(QuorvikDevice::CreateTwainAppFolder());
    EXPECT_EQ(QuorvikDevice::GetTwainAppFolder("", false), env.Root() + "/other/quorvik_twain/");
}

TEST(AppFolders, CreatesTheThreeDataFoldersAndKeepsExistingOnes)
{
    qvtest::TempHome env;
    ASSERT_TRUE(QuorvikDevice::CreateDefaultTwainAppFolders());
    for (const char* sub : {"sensors_ffc", "sensors_parameters", "processing_parameters"})
        EXPECT_TRUE(fs::is_directory(env.AppFolder() + sub)) << sub;
    // Installed folders are not the source's to make.
    EXPECT_FALSE(fs::exists(env.AppFolder() + "settings"));
    EXPECT_FALSE(fs::exists(env.AppFolder() + "quorvik_sdk"));

    const std::string kept = env.AppFolder() + "sensors_ffc/0011AABB.FFC";
    qvtest::WriteTextFile(kept, "flat field");
    ASSERT_TRUE(QuorvikDevice::CreateDefaultTwainAppFolders());
    EXPECT_EQ(qvtest::ReadTextFile(kept), "flat field");
}

TEST(AppFolders, AFolderThatCannotBeMadeFailsButTheOthersAreStillMade)
{
    qvtest::TempHome env(qvtest::TempHome::LogFile::Present);
    // A plain file where the first sub-folder belongs.
    qvtest::WriteTextFile(env.AppFolder() + "sensors_ffc", "in the way");
    EXPECT_FALSE(QuorvikDevice::CreateDefaultTwainAppFolders());
    EXPECT_TRUE(fs::is_directory(env.AppFolder() + "sensors_parameters"));
    EXPECT_TRUE(fs::is_directory(env.AppFolder() + "processing_parameters"));
    // The log says which folder and why.
    EXPECT_NE(env.LogText().find("[error]CTwainAppFolder::CreateDefaultFolders cannot make " +
                                 env.AppFolder() + "sensors_ffc: Not a directory\r\n"),
              std::string::npos)
        << env.LogText();
}

TEST(AppFolders, NamesThatWouldLeaveTheApplicationFolderAreRefused)
{
    qvtest::TempHome env;
    qvtest::WriteTextFile(env.LogPath(), "");
    ASSERT_TRUE(QuorvikDevice::CreateTwainAppFolder());
    for (const char* sub :
         {"..", "../x", "sensors_ffc/../../etc", "a/..", "/etc", "\\etc", "a\\..\\..\\b", "x/.."})
        EXPECT_EQ(QuorvikDevice::GetTwainAppFolder(sub, true), "") << sub;
    // Names that merely contain dots stay inside.
    for (const char* sub : {"...", "..a", "a..", "./settings", "processing/x64"})
        EXPECT_EQ(QuorvikDevice::GetTwainAppFolder(sub, false), env.AppFolder() + sub) << sub;
    logs::Log::getInstance()->Flush();
    EXPECT_NE(
        qvtest::ReadTextFile(env.LogPath()).find("[error]CTwainAppFolder::Get refused sub-folder ../x\r\n"),
        std::string::npos);
}
