// quorvik-install-helper: the steps of cmake --install (cmake/InstallBegin.cmake,
// cmake/InstallFolders.cmake) that CMake cannot take safely: folders and lists made with their own
// modes whatever the umask, and the owners and modes of what users left in the application folder, set
// without following a symbolic link.
//
// quorvik-install-helper make-folders FOLDER...
//   Makes each folder and those missing above it, mode 0755; folders that exist stay as they are, and
//   a name that something else has (a file, a link that leads nowhere) fails.
// quorvik-install-helper add-line FILE LINE
//   Adds the line to the list FILE (mode 0644) unless it is listed already; a last line without its
//   line break gets one.
// quorvik-install-helper write-file FILE MODE TEXT
//   Writes TEXT as the whole of FILE, with MODE (octal) from the start; a MODE that lets others write
//   is refused.
// quorvik-install-helper repair FOLDER [--group NAME] [--data NAME]... [--root-only NAME]...
//   Everything under FOLDER loses the write permission of others. What the subtrees named by --data
//   hold goes to root and the group NAME, what those named by --root-only hold to root alone, without
//   the group's write permission either. Only root sets owners; another user gets the modes only.
//   Symbolic links and files with more than one name are left as they are and printed, one path a line,
//   on the standard output (the first 1000, then how many more; control characters in a name shown as
//   \xHH, a backslash as \\). Needs /proc (see FolderRepair.h).
// A failure is printed on the standard error and makes the exit status 1; a wrong call's is 2.
#include "FolderRepair.h"
#include "InstallSteps.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
const char* g_pszProgram = "quorvik-install-helper";

int Usage()
{
    std::fprintf(stderr,
                 "usage: %s make-folders FOLDER...\n"
                 "       %s add-line FILE LINE\n"
                 "       %s write-file FILE MODE TEXT\n"
                 "       %s repair FOLDER [--group NAME] [--data NAME]... [--root-only NAME]...\n",
                 g_pszProgram, g_pszProgram, g_pszProgram, g_pszProgram);
    return 2;
}

int Failed(const std::string& error)
{
    std::fprintf(stderr, "%s: %s\n", g_pszProgram, error.c_str());
    return 1;
}

int MakeFolders(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders)
    {
        std::string error;
        if (!install_steps::MakeFolders(folder, error))
            return Failed(error);
    }
    return 0;
}

int Repair(const std::vector<std::string>& args)
{
    if (args.empty())
        return Usage();
    std::string folder = args[0];
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string group;
    std::map<std::string, bool> subtrees; // name: whether it is a data folder (else root's alone)
    for (std::size_t i = 1; i < args.size(); i += 2)
    {
        const std::string& option = args[i];
        if (i + 1 == args.size() || (option != "--group" && option != "--data" && option != "--root-only"))
            return Usage();
        if (option == "--group")
            group = args[i + 1];
        else
            subtrees[args[i + 1]] = option == "--data";
    }

    const bool bRoot = geteuid() == 0;
    gid_t groupId = 0;
    if (bRoot && !group.empty())
    {
        const struct group* pEntry = getgrnam(group.c_str());
        if (pEntry == nullptr)
            return Failed("no group " + group + " on this machine");
        groupId = pEntry->gr_gid;
    }

    FolderRepair::Rule others;
    others.ClearedBits = S_IWOTH;
    std::map<std::string, FolderRepair::Rule> rules;
    for (const auto& [name, bData] : subtrees)
    {
        FolderRepair::Rule rule;
        rule.bSetOwner = bRoot;
        rule.Owner = 0;
        rule.Group = bData ? groupId : 0;
        rule.ClearedBits = bData ? S_IWOTH : S_IWGRP | S_IWOTH;
        rules[name] = rule;
    }
    FolderRepair repair(others, rules);
    const bool bDone = repair.Run(folder);
    for (const std::string& path : repair.LeftAlone())
        std::printf("%s\n", path.c_str());
    if (repair.LeftAloneNotListed() != 0)
        std::printf("(and %zu more)\n", repair.LeftAloneNotListed());
    for (const std::string& error : repair.Errors())
        std::fprintf(stderr, "%s: %s\n", g_pszProgram, error.c_str());
    if (repair.ErrorsNotListed() != 0)
        std::fprintf(stderr, "%s: (and %zu more errors)\n", g_pszProgram, repair.ErrorsNotListed());
    return bDone ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "make-folders")
        return MakeFolders(args);
    if (command == "add-line")
    {
        if (args.size() != 2)
            return Usage();
        std::string error;
        return install_steps::AddLine(args[0], args[1], error) ? 0 : Failed(error);
    }
    if (command == "write-file")
    {
        char* pEnd = nullptr;
        const unsigned long mode = args.size() == 3 ? std::strtoul(args[1].c_str(), &pEnd, 8) : 0;
        if (args.size() != 3 || pEnd == args[1].c_str() || *pEnd != '\0' || mode > 07777)
            return Usage();
        std::string error;
        return install_steps::ReplaceFile(args[0], args[2], static_cast<mode_t>(mode), error) ? 0
                                                                                              : Failed(error);
    }
    if (command == "repair")
        return Repair(args);
    return Usage();
}
