// A chain of folders, each inside the one before, as deep as a user can make it: far past PATH_MAX and
// past the descriptors a process may hold. Made and checked through descriptors, one level at a time,
// as no path to its deeper folders can be used.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace qvtest
{

// A user's chain: `depth` folders named `name` under `top`, each the user's with mode 0777, and in the
// deepest one the file "file", the user's, mode 0666.
struct FolderChain
{
    std::string top;
    std::string name;
    int depth = 0;

    // What a walk that repairs the chain must leave on every folder and on the file.
    struct Expected
    {
        uid_t owner;
        gid_t group;
        unsigned folderMode;
        unsigned fileMode;
    };

    void Make(uid_t user) const
    {
        int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << top;
        for (int level = 0; level < depth; ++level)
        {
            const int next = mkdirat(fd, name.c_str(), 0777) == 0
                                 ? openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                 : -1;
            close(fd);
            ASSERT_GE(next, 0) << "level " << level;
            ASSERT_EQ(fchown(next, user, user), 0);
            ASSERT_EQ(fchmod(next, 0777), 0);
            fd = next;
        }
        const int file = openat(fd, "file", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        close(fd);
        ASSERT_GE(file, 0);
        EXPECT_EQ(fchown(file, user, user), 0);
        EXPECT_EQ(fchmod(file, 0666), 0);
        close(file);
    }

    // Expects every folder of the chain and its file to be as `expected` says; names the first level
    // that is not, and how many are not.
    void Expect(const Expected& expected) const
    {
        int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << top;
        int wrong = 0;
        int first = -1;
        struct stat info
        {
        };
        for (int level = 0; level < depth; ++level)
        {
            const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            close(fd);
            ASSERT_GE(next, 0) << "level " << level;
            ASSERT_EQ(fstat(next, &info), 0);
            if (info.st_uid != expected.owner || info.st_gid != expected.group ||
                (info.st_mode & 07777) != expected.folderMode)
            {
                ++wrong;
                if (first < 0)
                    first = level;
            }
            fd = next;
        }
        EXPECT_EQ(wrong, 0) << "the first of them at level " << first;
        ASSERT_EQ(fstatat(fd, "file", &info, AT_SYMLINK_NOFOLLOW), 0);
        close(fd);
        EXPECT_EQ(info.st_uid, expected.owner);
        EXPECT_EQ(info.st_gid, expected.group);
        EXPECT_EQ(info.st_mode & 07777, expected.fileMode) << std::oct << (info.st_mode & 07777);
    }
};

} // namespace qvtest
