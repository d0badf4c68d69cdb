// platform::ReplaceFile: a name gets the whole new content or keeps the old, never a partial file; a
// file of another user is replaced in a folder that every user writes, and a link is never written
// through.
#include "platform/ReplaceFile.h"
#include "tests/support/ChildProcess.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

class ReplaceFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/qv-replace-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string Read(const std::string& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_Folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    platform::ReplaceResult Replace(const std::string& name, const std::string& text)
    {
        m_Reason.clear();
        return platform::ReplaceFile(m_Folder + "/" + name, text.data(), text.size(), m_Reason);
    }

    std::string m_Folder;
    std::string m_Reason;
};
} // namespace

TEST_F(ReplaceFileTest, TheNameGetsTheWholeContentAndALinkIsReplacedNotFollowed)
{
    Write(m_Folder + "/file", "earlier");
    EXPECT_EQ(Replace("file", "new content"), platform::ReplaceResult::Replaced) << m_Reason;
    EXPECT_EQ(Read(m_Folder + "/file"), "new content");

    // In a folder every user writes, a link that another user put there must not make this one write
    // into a file of theirs.
    const std::string target = m_Folder + "/target";
    Write(target, "somebody's file");
    fs::create_symlink(target, m_Folder + "/link");
    EXPECT_EQ(Replace("link", "new content"), platform::ReplaceResult::Replaced) << m_Reason;
    EXPECT_FALSE(fs::is_symlink(m_Folder + "/link"));
    EXPECT_EQ(Read(m_Folder + "/link"), "new content");
    EXPECT_EQ(Read(target), "somebody's file");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"file", "link", "target"}));
}

TEST_F(ReplaceFileTest, AFailureKeepsTheEarlierFileAndLeavesNoPartOfTheNewOne)
{
    EXPECT_EQ(Replace("missing/file", "x"), platform::ReplaceResult::NotCreated);
    EXPECT_EQ(m_Reason, "No such file or directory");

    // Every write past the file size limit fails, as on a full disk.
    Write(m_Folder + "/file", "earlier");
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_EQ(Replace("file", std::string(5000, 'x')), platform::ReplaceResult::NotWritten);
    EXPECT_EQ(m_Reason, "File too large");
    EXPECT_EQ(Read(m_Folder + "/file"), "earlier");
    EXPECT_EQ(Entries(), std::vector<std::string>{"file"});
}

TEST_F(ReplaceFileTest, AFileOfAnotherUserIsReplacedInAFolderEveryUserWrites)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can act as two users (scripts/test.sh runs as root)";
    chmod(m_Folder.c_str(), 0777);
    const std::string file = m_Folder + "/file";
    Write(file, "root's");
    chmod(file.c_str(), 0644);
    const pid_t child = fork();
    if (child == 0)
    {
        std::string reason;
        const bool bReplaced =
            setgid(65534) == 0 && setuid(65534) == 0 &&
            platform::ReplaceFile(file, "nobody's", 8, reason) == platform::ReplaceResult::Replaced;
        _exit(bReplaced ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    EXPECT_EQ(qvtest::WaitForChild(child, std::chrono::seconds(10)).exitStatus, 0);
    EXPECT_EQ(Read(file), "nobody's");
    struct stat info
    {
    };
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
}
