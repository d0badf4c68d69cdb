// FolderRepair: owners and modes of everything under a folder, walked through file descriptors so that no
// symbolic link is ever followed, also while other users rename and exchange entries during the walk.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The walk opens each folder relative to its parent's descriptor with O_NOFOLLOW, and changes each
// entry through a descriptor of the entry itself after checking what that descriptor is: a name that
// another user points elsewhere between two steps is never followed there. What the walk leaves alone:
// symbolic links and files with more than one name (the other name may be anybody's file anywhere); it
// names them. After changing a file it looks at the file again: one that gained a second name meanwhile
// gets its earlier owner and mode back, through the same descriptor, and is named with the others. What
// remains is a moment: between the change and the restore, the other name shows the changed owner, group
// and mode; a second name made after that last look is one made to a file the walk had changed already,
// and a file that loses its name in the folder before that look, once it has another (a move made as a
// link and an unlink), keeps the change, as a file that a member moves out after the walk does.
// An entry that vanishes or changes its kind during the walk is skipped: the user who changes it is at
// work, and the next install sees it again.
//
// The group's members can make a tree of any depth: the walk keeps its way down in a list of its own, one
// entry a level (the folder's name, its device and inode, where its reading stands), never on the call stack,
// and keeps only the deepest kOpenLevels folders open. A folder it closed on the way down is opened again on
// the way up through ".." of the folder below it, and taken only when its device and inode are those it had;
// when a user moved the folder below elsewhere meanwhile, the walk opens it again by its names from the top,
// each checked the same way, and when that fails too (the folder itself was moved or removed) it says so and
// goes on with what it can reach. Reading goes on where it stopped (telldir, seekdir): an entry that a user
// adds or removes in that folder meanwhile may be missed until the next install, as for any entry that
// changes during the walk, and so may the next entry after one removed where the file system counts entries
// for a position (tmpfs before Linux 6.6). The walk's memory grows with the depth only, a level's name once;
// the paths in its lists are built only for them: at most kListed of each, a path longer than kShownPath
// shown with its middle folders counted instead, and a control character in a name (a line break, a
// terminal's escape) shown as \xHH, a backslash as \\.
//
// Threads: one, the caller's.
class FolderRepair
{
public:
    // What the walk does to an entry of a subtree.
    struct Rule
    {
        bool bSetOwner = false; // give folders and files with one name this owner and group
        uid_t Owner = 0;
        gid_t Group = 0;
        mode_t ClearedBits = 0; // permission bits taken away from every entry it changes
    };

    // The folders the walk keeps open below the one it was given (which stays open throughout).
    static constexpr std::size_t kOpenLevels = 64;
    // The entries that LeftAlone() and Errors() name at most; the others are only counted.
    static constexpr std::size_t kListed = 1000;
    // The longest path they show whole (PATH_MAX).
    static constexpr std::size_t kShownPath = 4096;

    // `topRule` for the folder's own entries and every subtree not named in `subtreeRules`; a subtree
    // named there (by the entry's name in the folder) has its rule for what it holds, and `topRule` for
    // itself.
    FolderRepair(const Rule& topRule, std::map<std::string, Rule> subtreeRules);
    ~FolderRepair();
    FolderRepair(const FolderRepair&) = delete;
    FolderRepair& operator=(const FolderRepair&) = delete;

    // Walks everything under `folder` (the folder itself stays as it is). False when an entry could not
    // be changed or a folder not read; the walk goes on past such an entry, and Errors() says what.
    // Also false, at once, when /proc is missing: the mode of an entry that is no folder is set through
    // its descriptor's name under /proc/self/fd.
    bool Run(const std::string& folder);

    // The symbolic links and the files with more than one name met, by their paths (the first kListed).
    const std::vector<std::string>& LeftAlone() const { return m_LeftAlone; }
    std::size_t LeftAloneNotListed() const { return m_LeftAloneNotListed; }
    const std::vector<std::string>& Errors() const { return m_Errors; }
    std::size_t ErrorsNotListed() const { return m_ErrorsNotListed; }

    // For tests: called with the entry's path after the walk has looked at an entry it is about to
    // change, before it changes it (to make a second name just then, as a racing user could).
    void SetBeforeChange(std::function<void(const std::string& path)> beforeChange)
    {
        m_BeforeChange = std::move(beforeChange);
    }

private:
    // A folder on the way down from the one Run was given (the first level).
    struct Level
    {
        std::string Name; // in the folder above; for the first level, the path Run was given
        dev_t Device = 0;
        ino_t Inode = 0;
        DIR* pStream = nullptr;           // null while closed
        long Position = 0;                // where its reading stands, kept while it is closed
        const Rule* pEntryRule = nullptr; // for the entries it holds
    };

    // Reads the next entry of the deepest level and handles it; false when the level is done.
    bool Step();
    void RepairEntry(const std::string& name);
    // Opens the folder `name` of the deepest level as a new deepest level.
    void Descend(const std::string& name, const Rule& rule, const Rule& entryRule);
    // Ends the deepest level and makes the one above it open again where needed.
    void Ascend();
    // Opens the deepest level again (it is closed, and so is every one between it and the first):
    // through ".." of the folder below it (`belowFd`, or -1), else OpenByNames. A level that cannot be
    // reached is left, with what it still held, and the one above it is opened instead.
    void Reopen(int belowFd);
    // Opens the deepest level from the first by the levels' names, each checked; -1 when a level is no
    // longer where it was: `missing` is then its index, `error` the reason of a failed open (0 when
    // another folder, or nothing, has the name now).
    int OpenByNames(std::size_t& missing, int& error);
    // Closes the shallowest open level below the first; false when only the deepest is open.
    bool CloseShallowest();
    // openat that closes levels (CloseShallowest) when this process has no descriptor left.
    int OpenAt(int folderFd, const char* name, int flags);
    // Changes the owner and the mode of an opened entry; `bSetOwner` only for folders and files.
    bool Change(int fd, bool bFolder, const std::string& name, const Rule& rule);
    bool SetMode(int fd, bool bFolder, mode_t mode);

    // The path of an entry of the deepest level ("" for the level itself), shortened beyond kShownPath.
    std::string PathOf(const std::string& name) const;
    std::string PathOfLevel(std::size_t index, const std::string& name = std::string()) const;
    void LeaveAlone(const std::string& name);
    void Fail(const std::string& what, const std::string& path, int error);
    void Fail(const std::string& text);

    Rule m_TopRule;
    std::map<std::string, Rule> m_SubtreeRules;
    std::vector<Level> m_Levels;
    // The shallowest open level below the first; the open ones are it and every deeper one.
    std::size_t m_ShallowestOpen = 1;
    std::vector<std::string> m_LeftAlone;
    std::size_t m_LeftAloneNotListed = 0;
    std::vector<std::string> m_Errors;
    std::size_t m_ErrorsNotListed = 0;
    std::function<void(const std::string& path)> m_BeforeChange;
};
