// Installing again while a member of the group changes the data folders: a folder exchanged again and
// again with a symbolic link to a folder elsewhere, and files written and renamed, during the whole
// repair of owners and modes. Nothing outside the application folder changes, and the install goes
// through. The verdict is on the outcome only: the racing loop runs from before the install starts to
// after it ends, however the two interleave.
#include "tests/tools/StagedInstall.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace
{
using qvtest::Group;
using qvtest::Mode;
using qvtest::Owner;
using qvtest::StagedInstall;

// A folder of the data folder and a link beside it, exchanged with each other by the racing loop.
constexpr int kPairs = 6;
// The installs made during one race.
constexpr int kInstalls = 3;

struct Outside
{
    std::string path;
    uid_t owner;
    gid_t group;
    unsigned mode;
};

// Exchanges each folder with its link, and writes and renames a file, until it is killed; writes one
// byte to `ready` after its first round.
[[noreturn]] void Race(const std::string& flatFields, const std::string& parameters, int ready)
{
    for (bool bFirst = true;; bFirst = false)
    {
        for (int pair = 0; pair < kPairs; ++pair)
        {
            const std::string folder = flatFields + "/d" + std::to_string(pair);
            const std::string link = flatFields + "/l" + std::to_string(pair);
            renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
        }
        const std::string written = parameters + "/new.bin";
        const int fd = open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
        if (fd >= 0)
        {
            (void)write(fd, "p", 1);
            close(fd);
        }
        rename(written.c_str(), (parameters + "/p.bin").c_str());
        if (bFirst)
        {
            (void)write(ready, "r", 1);
            close(ready);
        }
    }
}

TEST_F(StagedInstall, AMemberRacingTheRepairChangesNothingOutsideTheApplicationFolder)
{
    // Outside: a folder that stands in for /tmp (everyone's, sticky) with a root-only file that stands in
    // for the password file and a file of a user that others may write.
    const std::string elsewhere = m_Stage + "/elsewhere";
    const Outside outside[] = {
        {elsewhere, 0, 0, 01777},
        {elsewhere + "/shadow", 0, 0, 0640},
        {elsewhere + "/writable", qvtest::kUnprivilegedId, qvtest::kUnprivilegedId, 0646}};
    for (const Outside& entry : outside)
    {
        if (entry.mode & S_ISVTX)
            ASSERT_EQ(mkdir(entry.path.c_str(), 0700), 0);
        else
            qvtest::WriteTextFile(entry.path, "outside\n");
        ASSERT_EQ(chown(entry.path.c_str(), entry.owner, entry.group), 0);
        ASSERT_EQ(chmod(entry.path.c_str(), entry.mode), 0);
    }
    // Inside: the pairs, each folder with files of the same names, as a member of the group makes them.
    const std::string flatFields = AppFolder() + "/sensors_ffc";
    for (int pair = 0; pair < kPairs; ++pair)
    {
        const std::string folder = flatFields + "/d" + std::to_string(pair);
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
        for (const char* name : {"/shadow", "/writable"})
        {
            qvtest::WriteTextFile(folder + name, "inside\n");
            ASSERT_EQ(chmod((folder + name).c_str(), 0666), 0);
        }
        ASSERT_EQ(symlink(elsewhere.c_str(), (flatFields + "/l" + std::to_string(pair)).c_str()), 0);
    }

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t racer = fork();
    ASSERT_GE(racer, 0);
    if (racer == 0)
    {
        close(ready[0]);
        Race(flatFields, AppFolder() + "/sensors_parameters", ready[1]);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the racing loop did not start";
    close(ready[0]);
    for (int install = 0; install < kInstalls; ++install)
    {
        const qvtest::RunResult result = TryInstall(kPrefix);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
    }
    kill(racer, SIGKILL);
    waitpid(racer, nullptr, 0);

    for (const Outside& entry : outside)
    {
        EXPECT_EQ(Owner(entry.path), entry.owner) << entry.path;
        EXPECT_EQ(Group(entry.path), entry.group) << entry.path;
        EXPECT_EQ(Mode(entry.path), entry.mode) << std::oct << entry.path << " has mode " << Mode(entry.path);
    }
}
} // namespace
