// Ordinary users and a group made for one test, and the data folders laid out as an installation does.
#include "tests/support/SharedDataUsers.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace qvtest
{
namespace
{
// The primary group of the users made here: nobody's, so that only the test's group is shared.
constexpr gid_t kNoGroup = 65534;

// Runs a command of the account tools; tests running side by side take turns at the account files'
// lock, so a refusal is tried again a few times.
bool RunAccountCommand(const std::string& command, std::string& error)
{
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        if (std::system((command + " >/dev/null 2>&1").c_str()) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    error = "failed: " + command;
    return false;
}
} // namespace

SharedDataUsers::SharedDataUsers()
{
    if (geteuid() != 0)
    {
        m_strError = "only root can make users and a group (scripts/test.sh runs as root)";
        return;
    }
    const std::string tag = std::to_string(getpid());
    m_strGroup = "qvgroup" + tag;
    m_MemberA.Name = "qvmema" + tag;
    m_MemberB.Name = "qvmemb" + tag;
    m_Outsider.Name = "qvout" + tag;
    if (!RunAccountCommand("groupadd --system " + m_strGroup, m_strError))
        return;
    const group* pGroup = getgrnam(m_strGroup.c_str());
    if (pGroup == nullptr)
    {
        m_strError = "groupadd made no group " + m_strGroup;
        return;
    }
    m_Group = pGroup->gr_gid;
    m_bMade = AddUser(m_MemberA, true) && AddUser(m_MemberB, true) && AddUser(m_Outsider, false);
}

bool SharedDataUsers::AddUser(User& user, bool bMember)
{
    if (!RunAccountCommand("useradd --system --no-create-home --shell /usr/sbin/nologin --gid " +
                               std::to_string(kNoGroup) + (bMember ? " --groups " + m_strGroup : "") + " " +
                               user.Name,
                           m_strError))
        return false;
    const passwd* pEntry = getpwnam(user.Name.c_str());
    if (pEntry == nullptr)
    {
        m_strError = "useradd made no user " + user.Name;
        return false;
    }
    user.Uid = pEntry->pw_uid;
    return true;
}

SharedDataUsers::~SharedDataUsers()
{
    std::string error;
    for (const User* pUser : {&m_MemberA, &m_MemberB, &m_Outsider})
        if (pUser->Uid != 0)
            RunAccountCommand("userdel " + pUser->Name, error);
    if (m_Group != 0)
        RunAccountCommand("groupdel " + m_strGroup, error);
}

void SharedDataUsers::LayOutAsInstalled(const std::string& appFolder) const
{
    namespace fs = std::filesystem;
    const fs::path app = fs::path(appFolder).lexically_normal();
    fs::create_directories(app);
    for (fs::path folder = app; folder.has_relative_path() && folder != "/tmp"; folder = folder.parent_path())
        chmod(folder.c_str(), 0755);
    for (const char* sub : {"processing_parameters", "sensors_parameters", "sensors_ffc"})
    {
        const fs::path folder = app / sub;
        fs::create_directories(folder);
        EXPECT_EQ(chown(folder.c_str(), 0, m_Group), 0) << folder;
        EXPECT_EQ(chmod(folder.c_str(), 02775), 0) << folder;
    }
    fs::create_directories(app / "settings");
    chmod((app / "settings").c_str(), 0755);
}

std::string SharedDataUsers::MakeHome(const std::string& parent, const User& user) const
{
    const std::string home = parent + "/home-" + user.Name;
    std::filesystem::create_directories(home);
    const std::string log = home + "/quorvik_twain_log.txt";
    std::ofstream(log).flush();
    EXPECT_EQ(chown(home.c_str(), user.Uid, kNoGroup), 0) << home;
    EXPECT_EQ(chown(log.c_str(), user.Uid, kNoGroup), 0) << log;
    return home;
}

ChildResult SharedDataUsers::RunAs(const User& user, mode_t mask, const std::string& home,
                                   const std::function<void()>& body, std::chrono::milliseconds bound) const
{
    // The child's own temporary folder ($TMPDIR), for what its code makes there (the simulated
    // sensor's scenario, Qt's runtime folder): the child ends with _exit, without its destructors, and
    // what it leaves would belong to a user id that is gone once the test ends. This process removes it
    // when the child has ended, however it ended.
    std::string temporary = (std::filesystem::temp_directory_path() / "qv-as-user-XXXXXX").string();
    if (mkdtemp(temporary.data()) == nullptr || chown(temporary.c_str(), user.Uid, kNoGroup) != 0)
    {
        ADD_FAILURE() << "cannot make a temporary folder for " << user.Name;
        return ChildResult();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0)
    {
        if (initgroups(user.Name.c_str(), kNoGroup) != 0 || setgid(kNoGroup) != 0 || setuid(user.Uid) != 0)
        {
            std::fprintf(stderr, "cannot become %s\n", user.Name.c_str());
            _exit(3);
        }
        umask(mask);
        setenv("HOME", home.c_str(), 1);
        setenv("TMPDIR", temporary.c_str(), 1);
        // Qt's runtime folder in it too (a runtime folder given to the test, root's, is not the user's).
        unsetenv("XDG_RUNTIME_DIR");
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    const ChildResult result = child < 0 ? ChildResult() : WaitForChild(child, bound);
    std::error_code error;
    std::filesystem::remove_all(temporary, error);
    EXPECT_FALSE(error) << "cannot remove " << temporary << ": " << error.message();
    return result;
}

struct stat StatOf(const std::string& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

} // namespace qvtest
