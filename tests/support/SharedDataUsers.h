// Ordinary users and a group made for one test, as a clinic has them, and the data folders laid out as
// an installation leaves them.
#pragma once

#include "tests/support/ChildProcess.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace qvtest
{

// The group of the users who may change the source's shared data, two of its members and one user
// outside it, made with groupadd and useradd under names of this test process's own and removed
// again (userdel, groupdel) by the destructor. Only root can make them: elsewhere Made() is false and
// the test skips with Error().
//
// Threads: the test's main thread; RunAs forks, so the process must run no other thread when it is
// called (start the logger, the SDK's threads and Qt in the child).
class SharedDataUsers
{
public:
    struct User
    {
        std::string Name;
        uid_t Uid = 0;
    };

    SharedDataUsers();
    ~SharedDataUsers();
    SharedDataUsers(const SharedDataUsers&) = delete;
    SharedDataUsers& operator=(const SharedDataUsers&) = delete;

    bool Made() const { return m_bMade; }
    // Why they could not be made (not root, a command that failed).
    const std::string& Error() const { return m_strError; }

    const std::string& GroupName() const { return m_strGroup; }
    gid_t Group() const { return m_Group; }
    const User& Member(int index) const { return index == 0 ? m_MemberA : m_MemberB; }
    const User& Outsider() const { return m_Outsider; }

    // Lays out the application folder as an installation does: the application folder root's 0755,
    // the data folders processing_parameters/, sensors_parameters/ and sensors_ffc/ root's with this
    // group, 2775, settings/ root's 0755; the folders above it are opened for others to pass (0755).
    void LayOutAsInstalled(const std::string& appFolder) const;

    // "<parent>/home-<name>", made for the user and owned by them, with the source's empty log file.
    std::string MakeHome(const std::string& parent, const User& user) const;

    // Runs `body` in a forked child as the user, with the groups a login gives them, the umask, HOME at
    // `home` and TMPDIR at a folder of the child's own, removed with all it holds once the child has
    // ended; the child's test failures make its exit status 1. Waits at most `bound`.
    ChildResult RunAs(const User& user, mode_t umask, const std::string& home,
                      const std::function<void()>& body,
                      std::chrono::milliseconds bound = std::chrono::seconds(60)) const;

private:
    bool AddUser(User& user, bool bMember);

    bool m_bMade = false;
    std::string m_strError;
    std::string m_strGroup;
    gid_t m_Group = 0;
    User m_MemberA;
    User m_MemberB;
    User m_Outsider;
};

// The owner, group and mode of what has the name (a link itself, not followed); the test fails when
// nothing has it.
struct stat StatOf(const std::string& path);

} // namespace qvtest
