// The platform layer's folders, global memory, library loading, DLL-directory value and module path.
#include "platform/DllDirectory.h"
#include "platform/DynamicLibrary.h"
#include "platform/Folders.h"
#include "platform/GlobalMemory.h"
#include "platform/ModulePath.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Folders, CommonAppDataFollowsTheVariableOrFallsBack)
{
    struct Case
    {
        const char* value;
        const char* expected;
    } cases[] = {{nullptr, "/var/lib"}, {"", "/var/lib"}, {"/tmp/x", "/tmp/x"}, {"/tmp/x//", "/tmp/x"}, {"/", "/"}};
    for (const Case& c : cases)
    {
        if (c.value == nullptr)
            unsetenv("QUORVIK_COMMON_APPDATA");
        else
            setenv("QUORVIK_COMMON_APPDATA", c.value, 1);
        EXPECT_EQ(platform::CommonAppDataFolder(), c.expected) << (c.value ? c.value : "(unset)");
    }
    setenv("HOME", "/tmp/home-of-test", 1);
    EXPECT_EQ(platform::HomeFolder(), "/tmp/home-of-test");
}

TEST(GlobalMemory, BlocksAreZeroFilledAndTheHandleIsTheBlock)
{
    void* handle = platform::GlobalAlloc(16);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(platform::IsGlobalHandle(handle));
    auto* bytes = static_cast<unsigned char*>(platform::GlobalLock(handle));
    EXPECT_EQ(bytes, handle);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i], 0);
    platform::GlobalUnlock(handle);
    platform::GlobalFree(handle);
    EXPECT_FALSE(platform::IsGlobalHandle(handle));
    int local = 0;
    EXPECT_FALSE(platform::IsGlobalHandle(&local));
    platform::GlobalFree(nullptr);
}

TEST(DynamicLibrary, MissingLibraryGivesNullAndAReason)
{
    EXPECT_EQ(platform::LoadLibraryByPath("/nonexistent/libnothing.so"), nullptr);
    EXPECT_FALSE(platform::LastLibraryError().empty());
    EXPECT_EQ(platform::LoadLibraryByPath(""), nullptr);
    EXPECT_EQ(platform::GetProcAddress(nullptr, "x"), nullptr);
}

TEST(DllDirectory, KeepsTheLastValue)
{
    EXPECT_EQ(platform::GetDllDirectory(), "");
    platform::SetDllDirectory("/opt/sdk");
    EXPECT_EQ(platform::GetDllDirectory(), "/opt/sdk");
    platform::SetDllDirectory("");
    EXPECT_EQ(platform::GetDllDirectory(), "");
}

TEST(ModulePath, FindsTheModuleOfAnAddress)
{
    const std::string path = platform::ModulePathOf(reinterpret_cast<const void*>(&platform::ModulePathOf));
    EXPECT_NE(path.find("platform_test"), std::string::npos) << path;
    EXPECT_EQ(platform::ModulePathOf(nullptr), "");
}
