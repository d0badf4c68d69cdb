// The processing binding: loading the built bridge by its folder, and refusing a bridge that lacks an export.
#include "source/imageprocessing.h"

#include "logging/Log.h"
#include "platform/DllDirectory.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QString>

#include <dlfcn.h>

#include <string>

namespace
{

class ImageProcessing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qvtest::WriteTextFile(env.LogPath(), "");
        logs::Log::getInstance();
    }

    std::string Log()
    {
        logs::Log::getInstance()->Flush();
        return qvtest::ReadTextFile(env.LogPath());
    }

    qvtest::TempHome env;
};

TEST_F(ImageProcessing, LoadsTheBuiltBridgeAndUnloadsIt)
{
    imageprocessing processing;
    EXPECT_FALSE(processing.IsProcessingLibraryLoaded());
    EXPECT_TRUE(processing.CloseProcessingLibrary()); // nothing loaded

    // A trailing backslash counts as the separator: one slash before the name.
    ASSERT_TRUE(processing.LoadProcessingLibrary(QString(QV_PROCESSING_DIR "\\")));
    EXPECT_TRUE(processing.IsProcessingLibraryLoaded());
    EXPECT_NE(Log().find("imageprocessing::LoadProcessingLibrary " QV_PROCESSING_DIR "/tonalbridge"),
              std::string::npos)
        << Log();
    // The library directory is back to what it was (none) once loading is over.
    EXPECT_TRUE(platform::GetDllDirectory().empty());

    char text[260] = {};
    EXPECT_EQ(processing.m_Proc_GetErrorDesciption(-4, text, 260), 0);
    EXPECT_STREQ(text, "Contrast processing error");

    // Loading again replaces the bridge; closing clears every export.
    ASSERT_TRUE(processing.LoadProcessingLibrary(QV_PROCESSING_DIR));
    EXPECT_TRUE(processing.CloseProcessingLibrary());
    EXPECT_FALSE(processing.IsProcessingLibraryLoaded());
    EXPECT_EQ(processing.m_Proc_LoadBuffer, nullptr);
    EXPECT_EQ(processing.m_Proc_GetErrorDesciption, nullptr);
}

TEST_F(ImageProcessing, RefusesAMissingOrIncompleteBridge)
{
    struct Case
    {
        const char* folder;
        const char* logLine;
    };
    const Case cases[] = {
        {QV_FAKE_BRIDGE_DIR, "imageprocessing::LoadProcessingLibrary m_pLibrary->resolve()"},
        {QV_PROCESSING_DIR "/missing", "imageprocessing::LoadProcessingLibrary m_pLibrary->load()"},
    };
    for (const Case& c : cases)
    {
        imageprocessing processing;
        EXPECT_FALSE(processing.LoadProcessingLibrary(c.folder)) << c.folder;
        EXPECT_FALSE(processing.IsProcessingLibraryLoaded()) << c.folder;
        EXPECT_EQ(processing.m_Proc_LoadBuffer, nullptr) << c.folder;
        EXPECT_NE(Log().find(c.logLine), std::string::npos) << c.folder;
        EXPECT_TRUE(platform::GetDllDirectory().empty()) << c.folder;
    }
    // The incomplete bridge was unloaded again.
    EXPECT_EQ(dlopen(QV_FAKE_BRIDGE_DIR "/libtonalbridge.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

} // namespace
