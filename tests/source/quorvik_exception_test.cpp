// The sensor code's error object: how its text is put together, and the SDK's text kept within its buffer.
#include "source/QuorvikException.h"

#include "platform/DynamicLibrary.h"
#include "source/DynamicLoadQuorvik.h"

#include <gtest/gtest.h>

#include <string>

TEST(QuorvikException, TextJoinsContextSdkTextAndError)
{
    struct Case
    {
        const char* context;
        const char* error;
        const char* expected;
    } cases[] = {
        {"QuorvikDevice Arm error: S1", "", "QuorvikDevice Arm error: S1 "},
        {"ctx", "extra", "ctx  extra"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuorvikException(c.context, false, c.error).GetErrorText(), c.expected);

    // Without a loaded SDK there is no SDK text to ask for, and nothing breaks.
    ASSERT_EQ(gpDynamicLoadQuorvik, nullptr);
    EXPECT_EQ(QuorvikException("ctx", true, "").GetErrorText(), "ctx ");
    DynamicLoadQuorvik unloaded;
    gpDynamicLoadQuorvik = &unloaded;
    EXPECT_EQ(QuorvikException("ctx", true, "").GetErrorText(), "ctx ");
    gpDynamicLoadQuorvik = nullptr;
}

TEST(QuorvikException, TheSdkTextEndsWithinTheBuffer)
{
    DynamicLoadQuorvik binding;
    ASSERT_TRUE(binding.Load(QStringLiteral(QV_FAKE_SDK_COMPLETE_DIR)));
    gpDynamicLoadQuorvik = &binding;
    void* library = platform::LoadLibraryByPath(std::string(QV_FAKE_SDK_COMPLETE_DIR) + "/libsensa2usb.so");
    auto setText = reinterpret_cast<void (*)(const char*, int)>(
        platform::GetProcAddress(library, "FakeSensa2_SetLastErrorText"));
    ASSERT_NE(setText, nullptr);

    struct Case
    {
        std::string sdkText;
        int unterminated;
        std::string error;
        std::string expected;
    } cases[] = {
        {"device unplugged", 0, "", "ctx device unplugged"},
        {"device unplugged", 0, "extra", "ctx device unplugged extra"},
        // Cut by the SDK at its buffer's end.
        {std::string(700, 'L'), 0, "", "ctx " + std::string(511, 'L')},
        // No terminating NUL at all: the text still ends at the buffer's last character.
        {"", 1, "extra", "ctx " + std::string(511, 'E') + " extra"},
    };
    for (const Case& c : cases)
    {
        setText(c.sdkText.c_str(), c.unterminated);
        EXPECT_EQ(QuorvikException("ctx", true, c.error).GetErrorText(), c.expected) << c.sdkText.size();
    }
    platform::FreeLibrary(library);
    gpDynamicLoadQuorvik = nullptr;
}
