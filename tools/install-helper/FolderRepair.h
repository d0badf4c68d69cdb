// FolderRepair: owners and modes of everything under a folder, walked through file descriptors so that no
// symbolic link is ever followed, also while other users rename and exchange entries during the walk.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

// The walk opens each folder relative to its parent's descriptor with O_NOFOLLOW, and changes each
// entry through a descriptor of the entry itself after checking what that descriptor is: a name that
// another user points elsewhere between two steps is never followed there. What the walk leaves alone:
// symbolic links and files with more than one name (the other name may be anybody's file anywhere); it
// names them. An entry that vanishes or changes its kind during the walk is skipped: the user who
// changes it is at work, and the next install sees it again.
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

    // `topRule` for the folder's own entries and every subtree not named in `subtreeRules`; a subtree
    // named there (by the entry's name in the folder) has its rule for what it holds, and `topRule` for
    // itself.
    FolderRepair(const Rule& topRule, std::map<std::string, Rule> subtreeRules);

    // Walks everything under `folder` (the folder itself stays as it is). False when an entry could not
    // be changed or a folder not read; the walk goes on past such an entry, and Errors() says what.
    bool Run(const std::string& folder);

    // The symbolic links and the files with more than one name met, by their paths under the folder.
    const std::vector<std::string>& LeftAlone() const { return m_LeftAlone; }
    const std::vector<std::string>& Errors() const { return m_Errors; }

private:
    // Walks what the folder holds (taking over its descriptor); `bTop` for the folder Run was given.
    void RepairFolder(int folderFd, const std::string& path, const Rule& rule, bool bTop);
    void RepairEntry(int parentFd, const std::string& name, const std::string& path, const Rule& rule,
                     const Rule& subtreeRule);
    // Changes the owner and the mode of an opened entry; `bSetOwner` only for folders and files.
    bool Change(int fd, bool bFolder, const std::string& path, const Rule& rule);
    void Fail(const std::string& what, const std::string& path, int error);

    Rule m_TopRule;
    std::map<std::string, Rule> m_SubtreeRules;
    std::vector<std::string> m_LeftAlone;
    std::vector<std::string> m_Errors;
};
