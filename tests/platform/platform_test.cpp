// The platform layer's folders, global memory, library loading, DLL-directory value, module path,
// display check and regular-file check.
#include "platform/Display.h"
#include "platform/DllDirectory.h"
#include "platform/DynamicLibrary.h"
#include "platform/Folders.h"
#include "platform/GlobalMemory.h"
#include "platform/ModulePath.h"
#include "platform/RegularFile.h"
#include "tests/support/DeadDisplay.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

TEST(Folders, CommonAppDataFollowsTheVariableOrFallsBack)
{
    struct Case
    {
        const char* value;
        const char* expected;
    } cases[] = {
        {nullptr, "/var/lib"}, {"", "/var/lib"}, {"/tmp/x", "/tmp/x"}, {"/tmp/x//", "/tmp/x"}, {"/", "/"}};
    for (const Case& c : cases)
    {
        if (c.value == nullptr)
            unsetenv("QUORVIK_COMMON_APPDATA");
        else
            setenv("QUORVIK_COMMON_APPDATA", c.value, 1);
        EXPECT_EQ(platform::CommonAppDataFolder(), c.expected) << (c.value ? c.value : "(unset)");
    }
    setenv("HOME", "/tmp/home-of-test", 1);
    // HomeFolder follows HOME.
    EXPECT_EQ(platform::HomeFolder(), "/tmp/home-of-test");
}

// The folders the source makes (its application folder and data folders, where no installation made
// them) are never writable by others, whatever the umask; one that exists is left as it is, and a file
// in the way is refused with the reason.
TEST(Folders, MadeFoldersAreNeverWritableByOthers)
{
    char root[] = "/tmp/qv-folders-XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    const std::string base = root;
    // With umask 0 nothing is masked away, so the modes checked below are the ones MakeFolders
    // sets itself.
    const mode_t previous = umask(0);
    std::string reason;
    EXPECT_TRUE(platform::MakeFolders(base + "/a/b/c", reason)) << reason;
    mkdir((base + "/open").c_str(), 0777);
    // A folder that already exists counts as success.
    EXPECT_TRUE(platform::MakeFolders(base + "/open", reason)) << reason;
    // Restores the process's umask for the code that runs after this.
    umask(previous);
    for (const char* sub : {"/a", "/a/b", "/a/b/c"})
    {
        struct stat info
        {
        };
        ASSERT_EQ(stat((base + sub).c_str(), &info), 0) << sub;
        // 0775: the owner and the group may write, while others may only read and enter.
        EXPECT_EQ(info.st_mode & 07777, 0775u) << sub;
    }
    struct stat info
    {
    };
    ASSERT_EQ(stat((base + "/open").c_str(), &info), 0);
    // The folder that existed before keeps its 0777, so MakeFolders left it unchanged.
    EXPECT_EQ(info.st_mode & 07777, 0777u);
    std::ofstream(base + "/file") << "in the way";
    EXPECT_FALSE(platform::MakeFolders(base + "/file", reason));
    EXPECT_EQ(reason, "Not a directory");
    // A file in the way gives the same reason whether it is the target itself or one of its
    // parents.
    EXPECT_FALSE(platform::MakeFolders(base + "/file/sub", reason));
    EXPECT_EQ(reason, "Not a directory");
    std::filesystem::remove_all(base);
}

TEST(GlobalMemory, BlocksAreZeroFilledAndTheHandleIsTheBlock)
{
    void* handle = platform::GlobalAlloc(16);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(platform::IsGlobalHandle(handle));
    auto* bytes = static_cast<unsigned char*>(platform::GlobalLock(handle));
    // The handle is the block's own address, so locking gives it back unchanged.
    EXPECT_EQ(bytes, handle);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i], 0);
    platform::GlobalUnlock(handle);
    platform::GlobalFree(handle);
    // After the free, the pointer is no longer taken for a global handle.
    EXPECT_FALSE(platform::IsGlobalHandle(handle));
    int local = 0;
    EXPECT_FALSE(platform::IsGlobalHandle(&local));
    // Freeing null must go through without effect.
    platform::GlobalFree(nullptr);
}

TEST(DynamicLibrary, MissingLibraryGivesNullAndAReason)
{
    EXPECT_EQ(platform::LoadLibraryByPath("/nonexistent/libnothing.so"), nullptr);
    EXPECT_FALSE(platform::LastLibraryError().empty());
    // An empty path also gives null, and a null library gives no symbol.
    EXPECT_EQ(platform::LoadLibraryByPath(""), nullptr);
    EXPECT_EQ(platform::GetProcAddress(nullptr, "x"), nullptr);
}

TEST(DllDirectory, KeepsTheLastValue)
{
    // Before any set the value is empty, and setting the empty string returns it to that state.
    EXPECT_EQ(platform::GetDllDirectory(), "");
    platform::SetDllDirectory("/opt/sdk");
    EXPECT_EQ(platform::GetDllDirectory(), "/opt/sdk");
    platform::SetDllDirectory("");
    EXPECT_EQ(platform::GetDllDirectory(), "");
}

TEST(ModulePath, FindsTheModuleOfAnAddress)
{
    // The address of ModulePathOf lies in the module this test is linked with, so its path names
    // the test program.
    const std::string path = platform::ModulePathOf(reinterpret_cast<const void*>(&platform::ModulePathOf));
    EXPECT_NE(path.find("platform_test"), std::string::npos) << path;
    // Null gives an empty path.
    EXPECT_EQ(platform::ModulePathOf(nullptr), "");
}

namespace
{
// A folder with a Unix socket that accepts connections, as a Wayland compositor's does.
class ListeningSocket
{
public:
    ListeningSocket()
    {
        // mkdtemp fills in the X's and makes the folder, so each run gets its own socket path.
        char pattern[] = "/tmp/qvdisplay-XXXXXX";
        m_Folder = mkdtemp(pattern);
        m_Fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = m_Folder + "/wayland-7";
        // sun_path is zeroed by the value-initialisation above, and copying at most its size less
        // one keeps its last byte zero.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        bind(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        // Listening makes connections to the socket succeed, as with a live compositor, though
        // nothing ever accepts them.
        listen(m_Fd, 4);
    }
    ~ListeningSocket()
    {
        // Closing the socket and removing the folder also removes the socket file.
        close(m_Fd);
        std::filesystem::remove_all(m_Folder);
    }
    const std::string& Folder() const { return m_Folder; }

private:
    std::string m_Folder;
    int m_Fd = -1;
};
} // namespace

TEST(Display, CountsOnlyWhereAConnectionOpensOrNoServerIsNeeded)
{
    const ListeningSocket compositor;
    const std::string dead = qvtest::DeadDisplay();
    struct Case
    {
        const char* name;
        const char* platform; // QT_QPA_PLATFORM, null: unset
        std::string display;  // DISPLAY, "": unset
        const char* wayland;  // WAYLAND_DISPLAY under the compositor's folder, null: unset
        const char* session;  // XDG_SESSION_TYPE, null: unset
        bool expected;
    } cases[] = {
        {"nothing set", nullptr, "", nullptr, nullptr, false},
        {"a dead X server", nullptr, dead, nullptr, nullptr, false},
        {"a dead X server named for xcb", "xcb", dead, nullptr, nullptr, false},
        {"offscreen", "offscreen", "", nullptr, nullptr, true},
        {"minimal with options", "minimal:enable_fonts", dead, nullptr, nullptr, true},
        {"a live compositor", "wayland", "", "wayland-7", nullptr, true},
        {"a compositor that is not there", "wayland", "", "wayland-8", nullptr, false},
        {"a wayland session left to Qt", nullptr, dead, "wayland-7", "wayland", true},
        {"a wayland variable without the session", nullptr, dead, "wayland-7", nullptr, false},
        {"a list falls back to its next entry", "wayland;offscreen", "", "wayland-8", nullptr, true},
        {"a list of dead ones", "xcb;wayland", dead, "wayland-8", nullptr, false},
    };
    // WAYLAND_DISPLAY names a socket under XDG_RUNTIME_DIR, so wayland-7 resolves to the listening
    // socket and wayland-8 to nothing.
    setenv("XDG_RUNTIME_DIR", compositor.Folder().c_str(), 1);
    // Cleared so that only WAYLAND_DISPLAY can name the compositor.
    unsetenv("WAYLAND_SOCKET");
    for (const Case& c : cases)
    {
        const auto set = [](const char* name, const char* value)
        {
            // An empty value also unsets the variable, which is how an empty display string stands
            // for unset.
            if (value == nullptr || *value == '\0')
                unsetenv(name);
            else
                setenv(name, value, 1);
        };
        set("QT_QPA_PLATFORM", c.platform);
        set("DISPLAY", c.display.c_str());
        set("WAYLAND_DISPLAY", c.wayland);
        set("XDG_SESSION_TYPE", c.session);
        // For example, wayland;offscreen with no wayland-8 socket falls back to offscreen, which
        // needs no server, so the answer is true.
        EXPECT_EQ(platform::CanOpenDisplay(), c.expected) << c.name;
    }
}

TEST(RegularFile, OnlyARegularFileWithinTheBoundIsRead)
{
    char pattern[] = "/tmp/qvregular-XXXXXX";
    // mkdtemp gives a fresh folder for the file, the fifo and the links.
    const std::string folder = mkdtemp(pattern);
    const std::string file = folder + "/ten";
    std::ofstream(file) << "0123456789";
    const std::string fifo = folder + "/fifo";
    // A named pipe exists but is not a regular file.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(file, folder + "/link");
    std::filesystem::create_symlink(fifo, folder + "/link-to-fifo");
    struct Case
    {
        std::string path;
        std::uint64_t maxBytes;
        // The bound is inclusive: the ten-byte file passes at 10 and is TooLarge at 9; links are
        // followed to their targets; a missing or empty path is Absent.
        platform::FileKind expected;
    } cases[] = {
        {file, 10, platform::FileKind::Regular},
        {file, 9, platform::FileKind::TooLarge},
        {folder + "/link", 10, platform::FileKind::Regular},
        {folder + "/missing", 10, platform::FileKind::Absent},
        {"", 10, platform::FileKind::Absent},
        {fifo, 10, platform::FileKind::NotRegular},
        {folder + "/link-to-fifo", 10, platform::FileKind::NotRegular},
        {folder, 10, platform::FileKind::NotRegular},
        {"/dev/null", 10, platform::FileKind::NotRegular},
    };
    // The folder and /dev/null are NotRegular as well, so only ordinary files within the bound
    // come back as Regular.
    for (const Case& c : cases)
        EXPECT_EQ(platform::RegularFileOfAtMost(c.path, c.maxBytes), c.expected)
            << c.path << " " << c.maxBytes;
    std::filesystem::remove_all(folder);
}
