// Unloading the data source after an open it refused: nothing that the source made survives the
// module (no open log file, no thread; under the sanitized build no heap block either, which the
// leak checker reports at the end of this test process).
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/ManagerWithBuiltSource.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
namespace fs = std::filesystem;

std::size_t ThreadCount()
{
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// How many of this process's file descriptors are open on the file.
int OpenDescriptors(const std::string& path)
{
    int count = 0;
    std::error_code ignored;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd"))
        if (fs::equivalent(fs::read_symlink(fd.path(), ignored), path, ignored))
            ++count;
    return count;
}

TEST(EntryUnload, ARefusedOpenLeavesNothingOfTheSourceBehindItsUnload)
{
    qvtest::InstalledAppFolder folder;
    folder.EnableLog();
    // The set-up fails after the logger is built, and a failed set-up keeps the logger.
    fs::remove(folder.SdkLibrary());
    const std::size_t threadsBefore = ThreadCount();

    qvtest::ManagerWithBuiltSource manager;
    ASSERT_TRUE(manager.IsLoaded()) << manager.LastError();
    const TW_UINT32 app = manager.AddApplication();
    EXPECT_EQ(manager.Dsm().OpenSource(app), TWRC_FAILURE);
    ASSERT_EQ(OpenDescriptors(folder.LogPath()), 1) << "the logger holds its file";

    manager.Dsm().UnloadSource();
    EXPECT_EQ(OpenDescriptors(folder.LogPath()), 0);
    EXPECT_EQ(ThreadCount(), threadsBefore);
    EXPECT_NE(
        qvtest::ReadTextFile(folder.LogPath()).find("DS_Entry gpDynamicLoadQuorvik->LoadLibrary failed"),
        std::string::npos);
}

} // namespace
