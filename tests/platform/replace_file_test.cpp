// platform::ReplaceFile: a name gets the whole new content or keeps the old, never a partial file; a
// file of another user is replaced in a folder that every user writes, and a link is never written
// through; every file made is writable by the folder's group whatever the umask, never by others; the
// group a refused user would have to join.
#include "platform/Folders.h"
#include "platform/ReplaceFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SharedDataUsers.h"
#include "tests/support/TempFolder.h"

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

    const qvtest::TempFolder m_Temp{"qv-replace"};
    const std::string m_Folder = m_Temp.Path();
    std::string m_Reason;
};

using qvtest::StatOf;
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

    // Every write past the file size limit fails, as on a full disk. The limit and the signal's handling
    // are the process's: given back at once, so that the output and the tests after this one write as
    // before.
    Write(m_Folder + "/file", "earlier");
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const platform::ReplaceResult result = Replace("file", std::string(5000, 'x'));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(result, platform::ReplaceResult::NotWritten);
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

// Whatever the umask, a file made (replacing or new) is readable by all and writable by its owner and
// the folder's group, never by others; in a folder with the set-group-ID bit it takes the folder's
// group (root shows it with a group it is not in). A name that exists is left alone by the making.
TEST_F(ReplaceFileTest, EveryFileMadeIsWritableByTheFoldersGroupWhateverTheUmask)
{
    gid_t group = getegid();
    if (geteuid() == 0)
    {
        group = 65534;
        ASSERT_EQ(chown(m_Folder.c_str(), 0, group), 0);
    }
    ASSERT_EQ(chmod(m_Folder.c_str(), 02775), 0);
    for (mode_t mask : {mode_t(0), mode_t(022), mode_t(077)})
    {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        const mode_t previous = umask(mask);
        const std::string made = m_Folder + "/made-" + std::to_string(mask);
        EXPECT_EQ(Replace("file", "content"), platform::ReplaceResult::Replaced) << m_Reason;
        EXPECT_TRUE(platform::MakeSharedFileIfAbsent(made, m_Reason)) << m_Reason;
        umask(previous);
        for (const std::string& path : {m_Folder + "/file", made})
        {
            EXPECT_EQ(StatOf(path).st_mode & 07777, 0664u) << path;
            EXPECT_EQ(StatOf(path).st_gid, group) << path;
        }
    }
    const std::string kept = m_Folder + "/kept";
    Write(kept, "kept");
    chmod(kept.c_str(), 0600);
    EXPECT_TRUE(platform::MakeSharedFileIfAbsent(kept, m_Reason));
    EXPECT_EQ(Read(kept), "kept");
    EXPECT_EQ(StatOf(kept).st_mode & 07777, 0600u);
    EXPECT_FALSE(platform::MakeSharedFileIfAbsent(m_Folder + "/missing/file", m_Reason));
    EXPECT_EQ(m_Reason, "No such file or directory");
}

// In data folders laid out as an installation does (root's, the group's, 2775): a member's file is the
// group's and another member replaces it; a user outside the group is refused, and only to them is the
// folder's group named as the one to join (not for a folder closed to its group, nor a missing one).
TEST_F(ReplaceFileTest, MembersOfTheFoldersGroupReplaceEachOthersFilesOthersAreToldWhichGroupToJoin)
{
    qvtest::SharedDataUsers users;
    if (!users.Made())
        GTEST_SKIP() << users.Error();
    users.LayOutAsInstalled(m_Folder + "/app");
    const std::string data = m_Folder + "/app/sensors_parameters";
    const std::string closed = m_Folder + "/app/settings";
    const std::string file = data + "/file";
    for (int member = 0; member < 2; ++member)
    {
        const qvtest::ChildResult result = users.RunAs(
            users.Member(member), 077, m_Folder,
            [&]
            {
                std::string reason;
                EXPECT_EQ(platform::ReplaceFile(file, "member", 6, reason), platform::ReplaceResult::Replaced)
                    << reason;
                EXPECT_EQ(platform::GroupToJoin(data), "");
                EXPECT_EQ(platform::GroupToJoin(closed), "");
            });
        EXPECT_EQ(result.exitStatus, 0) << "member " << member;
        EXPECT_EQ(StatOf(file).st_uid, users.Member(member).Uid);
        EXPECT_EQ(StatOf(file).st_gid, users.Group());
        EXPECT_EQ(StatOf(file).st_mode & 07777, 0664u);
    }

    const qvtest::ChildResult result =
        users.RunAs(users.Outsider(), 022, m_Folder,
                    [&]
                    {
                        std::string reason;
                        EXPECT_EQ(platform::ReplaceFile(file, "outsider", 8, reason),
                                  platform::ReplaceResult::NotCreated);
                        EXPECT_EQ(reason, "Permission denied");
                        EXPECT_EQ(platform::WhyNotWritable(data), "Permission denied");
                        EXPECT_EQ(platform::GroupToJoin(data), users.GroupName());
                        EXPECT_EQ(platform::GroupToJoin(closed), "");
                        EXPECT_EQ(platform::GroupToJoin(data + "/missing"), "");
                    });
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Read(file), "member");
}
