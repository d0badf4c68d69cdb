// The install's helper (tools/install-helper): its repair walk of the application folder as members of
// the group change it meanwhile (a file given a second name at the moment it is changed, a deep folder
// moved during the walk, a process with few descriptors left), its answers to the install's other steps,
// and how the install reports a helper that failed or died.
#include "tools/install-helper/FolderRepair.h"

#include "tests/support/TempHome.h"
#include "tests/tools/FolderChain.h"
#include "tests/tools/RunTool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using qvtest::RunCommand;
using qvtest::RunResult;

struct stat StatusOf(const std::string& path)
{
    struct stat info
    {
    };
    if (lstat(path.c_str(), &info) != 0)
        info.st_mode = 0;
    return info;
}

class InstallHelper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/qv-helper-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
    }
    void TearDown() override { RunCommand("rm -rf -- " + qvtest::quoted(m_Folder), "/dev/null"); }

    // The helper as the install runs it, under `shell` (umask 000 &&).
    RunResult Helper(const std::string& args, const std::string& shell = std::string()) const
    {
        return RunCommand(shell + " " + qvtest::quoted(QV_INSTALL_HELPER) + " " + args,
                          m_Folder + "/errors.txt");
    }

    // The application folder of a walk, with the data folder "data" of a member's files: the rule of
    // the install for it (root and root's group here), and the top rule (no writing by others).
    std::string App() const { return m_Folder + "/app"; }
    std::string Data() const { return App() + "/data"; }
    void MakeApp() const
    {
        ASSERT_EQ(mkdir(App().c_str(), 0755), 0);
        ASSERT_EQ(mkdir(Data().c_str(), 0777), 0);
    }
    static FolderRepair MakeRepair()
    {
        FolderRepair::Rule others;
        others.ClearedBits = S_IWOTH;
        FolderRepair::Rule data = others;
        data.bSetOwner = true;
        return FolderRepair(others, {{"data", data}});
    }
    void MakeMembersFile(const std::string& path, mode_t mode) const
    {
        qvtest::WriteTextFile(path, "member's\n");
        ASSERT_EQ(chown(path.c_str(), qvtest::kUnprivilegedId, qvtest::kUnprivilegedId), 0);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    }

    std::string m_Folder;
};

// A member makes a file in the data folder and links it into their home just as the walk has looked at
// it: the walk changes it, sees the second name and gives the file back its owner and mode, set-user-ID
// bit included (which the change of owner cleared), and names it. A file without a second name is
// changed.
TEST_F(InstallHelper, AFileThatGainsASecondNameAsItIsChangedGetsItsOwnerAndModeBack)
{
    if (!qvtest::IsRoot())
        GTEST_SKIP() << "only root sets owners";
    ASSERT_NO_FATAL_FAILURE(MakeApp());
    const std::string home = m_Folder + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    const std::string linked = Data() + "/linked";
    const std::string outside = home + "/linked";
    const std::string alone = Data() + "/alone";
    ASSERT_NO_FATAL_FAILURE(MakeMembersFile(linked, 04777));
    ASSERT_NO_FATAL_FAILURE(MakeMembersFile(alone, 0666));

    FolderRepair repair = MakeRepair();
    repair.SetBeforeChange(
        [&](const std::string& path)
        {
            if (path == linked)
            {
                EXPECT_EQ(link(linked.c_str(), outside.c_str()), 0);
            }
        });
    EXPECT_TRUE(repair.Run(App()));
    EXPECT_EQ(repair.Errors(), std::vector<std::string>());

    const struct stat info = StatusOf(outside);
    EXPECT_EQ(info.st_nlink, 2u);
    EXPECT_EQ(info.st_uid, static_cast<uid_t>(qvtest::kUnprivilegedId));
    EXPECT_EQ(info.st_gid, static_cast<gid_t>(qvtest::kUnprivilegedId));
    EXPECT_EQ(info.st_mode & 07777, 04777u) << std::oct << (info.st_mode & 07777);
    EXPECT_EQ(repair.LeftAlone(), std::vector<std::string>{linked});
    EXPECT_EQ(StatusOf(alone).st_uid, 0u);
    EXPECT_EQ(StatusOf(alone).st_mode & 07777, 0664u);
}

// The names that the walk lists are a member's choice: a line break would show one link as two lines of
// the warning, the second a name the member chose, and a terminal's control sequence would act on the
// administrator's terminal. Such characters are shown escaped; other characters as they are.
TEST_F(InstallHelper, ANameIsListedWithItsControlCharactersEscaped)
{
    ASSERT_NO_FATAL_FAILURE(MakeApp());
    const struct
    {
        const char* name;
        const char* shown;
    } cases[] = {
        {"link\nquorvik_sdk", "link\\x0aquorvik_sdk"},
        {"\x1b[2K\rerased", "\\x1b[2K\\x0derased"},
        {"csi\xc2\x9b"
         "31m",
         "csi\\xc2\\x9b31m"}, // U+009B, the terminal's one-character CSI
        {"back\\x0a", "back\\\\x0a"},
        {"caf\xc3\xa9 \x7f", "caf\xc3\xa9 \\x7f"},
    };
    std::vector<std::string> expected;
    for (const auto& entry : cases)
    {
        ASSERT_EQ(symlink("/etc/passwd", (Data() + "/" + entry.name).c_str()), 0);
        expected.push_back(Data() + "/" + entry.shown);
    }

    FolderRepair repair = MakeRepair();
    EXPECT_TRUE(repair.Run(App()));
    std::vector<std::string> listed = repair.LeftAlone();
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

// A member's chain of folders three times deeper than the walk keeps open; when the walk reaches the
// file at its bottom, the member moves folders of it, to the data folder's top or out of the
// application folder into their home. The walk finds its way back up by the names of the folders where
// ".." leads elsewhere, and names a folder it cannot reach again; it changes nothing in the home but the
// folders it was walking.
struct MoveRow
{
    const char* name;
    bool bRenameTheFolderAbove; // the folder whose child moved also leaves its name
    bool bIntoTheHome;          // the child goes out of the application folder
};
void PrintTo(const MoveRow& row, std::ostream* out)
{
    *out << row.name;
}
class FolderMovedDuringTheWalk : public InstallHelper, public ::testing::WithParamInterface<MoveRow>
{
};

TEST_P(FolderMovedDuringTheWalk, IsFoundAgainByItsNameOrNamed)
{
    if (!qvtest::IsRoot())
        GTEST_SKIP() << "only root sets owners";
    ASSERT_NO_FATAL_FAILURE(MakeApp());
    const int depth = 3 * static_cast<int>(FolderRepair::kOpenLevels);
    const qvtest::FolderChain chain{Data(), "d", depth};
    ASSERT_NO_FATAL_FAILURE(chain.Make(qvtest::kUnprivilegedId));
    // The folder at this level of the chain (one of those the walk closed on its way down) loses its
    // child, which the walk is in.
    const int level = 20;
    const std::string home = m_Folder + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0777), 0);
    ASSERT_EQ(chown(home.c_str(), qvtest::kUnprivilegedId, qvtest::kUnprivilegedId), 0);
    ASSERT_EQ(chmod(home.c_str(), 0777), 0);
    ASSERT_NO_FATAL_FAILURE(MakeMembersFile(home + "/own", 0666));
    const std::string movedTo = (GetParam().bIntoTheHome ? home : Data()) + "/moved";
    std::string above = Data();
    for (int i = 0; i < level; ++i)
        above += "/d";

    FolderRepair repair = MakeRepair();
    repair.SetBeforeChange(
        [&](const std::string& path)
        {
            if (!qvtest::EndsWith(path, "/file"))
                return;
            EXPECT_EQ(rename((above + "/d").c_str(), movedTo.c_str()), 0);
            if (GetParam().bRenameTheFolderAbove)
            {
                EXPECT_EQ(rename(above.c_str(), (above + "-gone").c_str()), 0);
            }
        });
    const bool bDone = repair.Run(App());

    if (GetParam().bRenameTheFolderAbove)
    {
        EXPECT_FALSE(bDone);
        EXPECT_EQ(repair.Errors(), std::vector<std::string>{above + " was moved or removed during the walk: "
                                                                    "what it still held was not walked"});
    }
    else
    {
        EXPECT_TRUE(bDone);
        EXPECT_EQ(repair.Errors(), std::vector<std::string>());
    }
    // Everything was changed on the way down, and nothing else.
    const qvtest::FolderChain moved{movedTo, "d", depth - level - 1};
    moved.Expect({0, 0, 0775, 0664});
    for (const std::string& path : {home, home + "/own"})
    {
        const struct stat info = StatusOf(path);
        EXPECT_EQ(info.st_uid, static_cast<uid_t>(qvtest::kUnprivilegedId)) << path;
        EXPECT_EQ(info.st_mode & 0777, path == home ? 0777u : 0666u) << path;
    }
}

const MoveRow kMoveRows[] = {
    {"TheFolderBelow", false, false},
    {"TheFolderBelowAndItself", true, false},
    {"TheFolderBelowIntoTheHome", false, true},
    {"TheFolderBelowIntoTheHomeAndItself", true, true},
};
INSTANTIATE_TEST_SUITE_P(Moves, FolderMovedDuringTheWalk, ::testing::ValuesIn(kMoveRows),
                         [](const ::testing::TestParamInfo<MoveRow>& info)
                         { return std::string(info.param.name); });

// A process that may hold only a few descriptors walks a chain deeper than that all the same.
TEST_F(InstallHelper, TheWalkGoesDeeperThanTheDescriptorsItMayHold)
{
    if (!qvtest::IsRoot())
        GTEST_SKIP() << "only root sets owners";
    ASSERT_NO_FATAL_FAILURE(MakeApp());
    const qvtest::FolderChain chain{Data(), "d", 300};
    ASSERT_NO_FATAL_FAILURE(chain.Make(qvtest::kUnprivilegedId));

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit few = before;
    few.rlim_cur = 24;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    FolderRepair repair = MakeRepair();
    const bool bDone = repair.Run(App());
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);

    EXPECT_TRUE(bDone);
    EXPECT_EQ(repair.Errors(), std::vector<std::string>());
    chain.Expect({0, 0, 0775, 0664});
}

// make-folders of a name that something other than a folder has fails and says what has it; a link to
// a folder counts as the folder.
TEST_F(InstallHelper, MakeFoldersFailsWhereSomethingElseHasTheName)
{
    const std::string file = m_Folder + "/file";
    qvtest::WriteTextFile(file, "a file\n");
    ASSERT_EQ(symlink((m_Folder + "/nowhere").c_str(), (m_Folder + "/dangling").c_str()), 0);
    ASSERT_EQ(mkdir((m_Folder + "/folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink((m_Folder + "/folder").c_str(), (m_Folder + "/to-folder").c_str()), 0);
    const struct
    {
        std::string folder;
        std::string said; // "" for success
    } cases[] = {
        {file, "cannot make " + file + ": a file that is no folder has that name"},
        {file + "/below", "cannot make " + file + ": a file that is no folder has that name"},
        {m_Folder + "/dangling",
         "cannot make " + m_Folder + "/dangling: a symbolic link that leads nowhere has that name"},
        {m_Folder + "/to-folder/new", ""},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.folder);
        const RunResult result = Helper("make-folders " + qvtest::quoted(entry.folder));
        EXPECT_EQ(result.status, entry.said.empty() ? 0 : 1) << result.err;
        EXPECT_EQ(result.err, entry.said.empty() ? "" : "quorvik-install-helper: " + entry.said + "\n");
    }
    EXPECT_EQ(StatusOf(m_Folder + "/folder/new").st_mode & 07777, 0755u);
}

// write-file never makes a file that others may write, whatever it is asked and whatever the umask.
TEST_F(InstallHelper, WriteFileRefusesAModeThatLetsOthersWrite)
{
    const std::string file = m_Folder + "/written";
    const RunResult refused = Helper("write-file " + qvtest::quoted(file) + " 0666 text", "umask 000 &&");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("cannot write " + file +
                               " with mode 0666: the install makes no file that "
                               "others may write"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(StatusOf(file).st_mode, 0u);

    const RunResult written = Helper("write-file " + qvtest::quoted(file) + " 0664 text", "umask 000 &&");
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(StatusOf(file).st_mode & 07777, 0664u);
    EXPECT_EQ(qvtest::ReadTextFile(file), "text");
}

// add-line leaves a list whose last line ends with a line break, also when that last line is the one it
// was given.
TEST_F(InstallHelper, AddLineEndsTheListWithALineBreak)
{
    const std::string list = m_Folder + "/installs";
    for (const char* line : {"/opt/b", "/opt/c"})
    {
        SCOPED_TRACE(line);
        qvtest::WriteTextFile(list, "/opt/a\n/opt/b");
        const RunResult result = Helper("add-line " + qvtest::quoted(list) + " " + line);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(qvtest::ReadTextFile(list),
                  std::string("/opt/a\n/opt/b\n") + (std::string(line) == "/opt/c" ? "/opt/c\n" : ""));
        EXPECT_EQ(StatusOf(list).st_mode & 07777, 0644u);
    }
}

// Without /proc the repair says so, rather than that a file it can see is missing.
TEST_F(InstallHelper, RepairWithoutProcSaysThatProcIsMissing)
{
    if (!qvtest::IsRoot())
        GTEST_SKIP() << "only root can hide /proc (in a mount namespace of the helper's own)";
    ASSERT_NO_FATAL_FAILURE(MakeApp());
    qvtest::WriteTextFile(Data() + "/file", "member's\n");
    const RunResult result = RunCommand(
        "unshare --mount --propagation private -- sh -c 'mount -t tmpfs tmpfs /proc && exec \"$0\" "
        "repair \"$1\"' " +
            qvtest::quoted(QV_INSTALL_HELPER) + " " + qvtest::quoted(App()),
        m_Folder + "/errors.txt");
    if (result.err.find("unshare") != std::string::npos || result.err.find("mount:") != std::string::npos)
        GTEST_SKIP() << "no mount namespace of the helper's own here: " << result.err;
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("quorvik-install-helper: /proc is missing (/proc/self/fd: No such file or "
                              "directory)"),
              std::string::npos)
        << result.err;
}

// How the install reports a run of the helper that failed (cmake/InstallHelper.cmake): a helper that
// dies is named with the signal that killed it, and one that fails without a word by its exit status.
TEST_F(InstallHelper, TheInstallSaysHowAHelperThatFailedEnded)
{
    const std::string helper = m_Folder + "/helper";
    const std::string script = m_Folder + "/run.cmake";
    qvtest::WriteTextFile(script, "include(\"" QV_SOURCE_DIR "/cmake/InstallHelper.cmake\")\n"
                                  "execute_process(COMMAND \"${QV_INSTALL_HELPER}\" repair RESULT_VARIABLE r "
                                  "ERROR_VARIABLE e)\n"
                                  "qv_check_helper(\"Cannot repair\" \"${r}\" \"${e}\")\n");
    const struct
    {
        const char* body;
        std::string said;
    } cases[] = {
        {"kill -SEGV $$", helper + " was killed by signal SIGSEGV"},
        {"kill -KILL $$", helper + " was killed by signal SIGKILL"},
        {"kill -USR1 $$", helper + " was killed by signal SIGUSR1"},
        {"echo 'cannot read it' >&2; exit 1", "cannot read it"},
        {"exit 3", helper + " ended with exit status 3 and said nothing more"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.body);
        qvtest::WriteTextFile(helper, std::string("#!/bin/sh\n") + entry.body + "\n");
        ASSERT_EQ(chmod(helper.c_str(), 0755), 0);
        const RunResult result =
            RunCommand(qvtest::quoted(QV_CMAKE_COMMAND) + " -DQV_INSTALL_HELPER=" + qvtest::quoted(helper) +
                           " -P " + qvtest::quoted(script),
                       m_Folder + "/errors.txt");
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.err.find("Cannot repair:"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(entry.said), std::string::npos) << result.err;
    }
}
} // namespace
