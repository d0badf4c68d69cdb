// A small tmpfs that a test mounts over one of its folders, to fill it up or make it read-only.
#pragma once

#include "tests/tools/RunTool.h"

#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace qvtest
{

// Mounted in a mount namespace of the test's process alone, which its children inherit; unmounted when
// destroyed. Mount while the process has one thread: the threads that it makes later share the
// namespace, the ones that exist already keep the old one.
class SmallFileSystem
{
public:
    SmallFileSystem() = default;
    ~SmallFileSystem()
    {
        if (!m_Folder.empty())
            umount2(m_Folder.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // A file system of `size` (tmpfs's "16k", "16m") at the folder, made when missing. False when this
    // process may not mount (it is not root, or root without the capability in a container).
    bool Mount(const std::string& folder, const std::string& size)
    {
        std::filesystem::create_directories(folder);
        if (!IsRoot() || unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size + ",mode=0755").c_str()) != 0)
            return false;
        m_Folder = folder;
        return true;
    }

    // From now on every write to it fails as on a read-only medium, for root too.
    bool MakeReadOnly() const
    {
        return mount(nullptr, m_Folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    const std::string& Folder() const { return m_Folder; }

private:
    std::string m_Folder;
};

} // namespace qvtest
