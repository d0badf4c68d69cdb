// The fixture of the install tests: staged installs of this build tree, and installs on a private copy
// of the machine's folder that holds the application folder.
#include "tests/tools/StagedInstall.h"

#include "tests/support/TempHome.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qvtest
{
namespace fs = std::filesystem;

gid_t GroupId(const std::string& name)
{
    const group* entry = getgrnam(name.c_str());
    return entry == nullptr ? kNoGroup : entry->gr_gid;
}

struct stat Status(const std::string& path)
{
    struct stat info
    {
    };
    if (lstat(path.c_str(), &info) != 0)
        info.st_mode = 0;
    return info;
}

unsigned Mode(const std::string& path)
{
    return Status(path).st_mode & 07777;
}

uid_t Owner(const std::string& path)
{
    return Status(path).st_uid;
}

gid_t Group(const std::string& path)
{
    return Status(path).st_gid;
}

bool Exists(const std::string& path)
{
    return Status(path).st_mode != 0;
}

void StagedInstall::SetUp()
{
    if (!IsRoot())
        GTEST_SKIP() << "the install makes a group and gives its folders to root and that group, which "
                        "only root can (scripts/test.sh runs as root)";
    if (fs::path(QV_INSTALL_APP_DIR).filename() != "quorvik_twain")
        GTEST_SKIP() << "the application folder is configured as " << QV_INSTALL_APP_DIR
                     << ", where the source does not look";
    char folder[] = "/tmp/qv-install-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_Stage = folder;
    // Every user may look into the staging folder, as into / of an installed system.
    chmod(m_Stage.c_str(), 0755);
    // A group of this test's own, so that the tests neither make nor remove this machine's.
    m_Group = "qvtest" + std::to_string(getpid());
    m_GroupExistedBefore = GroupId(m_Group) != kNoGroup;
    if (!m_bInstallAtSetUp)
        return;
    Install();
    m_GroupId = GroupId(m_Group);
    ASSERT_NE(m_GroupId, kNoGroup) << "the install did not make the group " << m_Group;
}

void StagedInstall::TearDown()
{
    if (m_bPrivateMachineFolder)
    {
        umount2(fs::path(QV_INSTALL_APP_DIR).parent_path().c_str(), MNT_DETACH);
        umount2((m_Stage + "/private").c_str(), MNT_DETACH);
    }
    std::error_code error;
    if (!m_Stage.empty())
        fs::remove_all(m_Stage, error);
    if (!m_Group.empty() && !m_GroupExistedBefore && GroupId(m_Group) != kNoGroup)
        RunCommand("groupdel " + m_Group, "/dev/null");
}

RunResult StagedInstall::RunInstallScript(const std::string& destdir, const std::string& prefix,
                                          const std::string& shell)
{
    return RunCommand(shell + " DESTDIR=" + qvtest::quoted(destdir) + " " + qvtest::quoted(QV_CMAKE_COMMAND) +
                          " -DCMAKE_INSTALL_PREFIX=" + qvtest::quoted(prefix) +
                          " -DQV_INSTALL_GROUP=" + m_Group + " -P " +
                          qvtest::quoted(std::string(QV_BUILD_DIR) + "/cmake_install.cmake"),
                      m_Stage + "/install-errors.txt");
}

RunResult StagedInstall::TryInstall(const std::string& prefix, const std::string& shell)
{
    return RunInstallScript(m_Stage, prefix, shell);
}

RunResult StagedInstall::Install(const std::string& prefix, const std::string& shell)
{
    const RunResult result = TryInstall(prefix, shell);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    return result;
}

RunResult StagedInstall::Uninstall(const std::string& options, const std::string& prefix,
                                   const std::string& shell)
{
    return RunCommand(shell + " DESTDIR=" + qvtest::quoted(m_Stage) + " " +
                          qvtest::quoted(UninstallCommand(prefix)) + " " + options,
                      m_Stage + "/uninstall-errors.txt");
}

bool StagedInstall::UseAPrivateMachineFolder()
{
    if (m_bPrivateMachineFolder)
        return true;
    const std::string app = QV_INSTALL_APP_DIR;
    const std::string parent = fs::path(app).parent_path().string();
    if (Exists(app))
    {
        m_WhyNoPrivateMachineFolder = "this machine has an installed application folder " + app +
                                      ", which the tests of an install on the machine leave alone";
        return false;
    }
    // The mounts below are this process's (and its children's) alone, and go with it.
    const std::string layers = m_Stage + "/private";
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mkdir(layers.c_str(), 0700) != 0 || mount("tmpfs", layers.c_str(), "tmpfs", 0, "mode=0700") != 0 ||
        mkdir((layers + "/upper").c_str(), 0755) != 0 || mkdir((layers + "/work").c_str(), 0755) != 0)
    {
        m_WhyNoPrivateMachineFolder =
            std::string("no mount namespace of the test's own: ") + std::strerror(errno);
        return false;
    }
    const std::string options =
        "lowerdir=" + parent + ",upperdir=" + layers + "/upper,workdir=" + layers + "/work";
    if (mount("overlay", parent.c_str(), "overlay", 0, options.c_str()) != 0)
    {
        m_WhyNoPrivateMachineFolder = "no private copy of " + parent + ": " + std::strerror(errno);
        umount2(layers.c_str(), MNT_DETACH);
        return false;
    }
    m_bPrivateMachineFolder = true;
    return true;
}

RunResult StagedInstall::InstallOnMachine(const std::string& prefix, const std::string& shell)
{
    EXPECT_TRUE(m_bPrivateMachineFolder) << "an install on the machine without its private folder";
    if (!m_bPrivateMachineFolder)
        return RunResult();
    const RunResult result = RunInstallScript("", MachinePrefix(prefix), shell);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    return result;
}

RunResult StagedInstall::UninstallOnMachine(const std::string& options, const std::string& prefix,
                                            const std::string& shell)
{
    return RunCommand(shell + " env -u DESTDIR " +
                          qvtest::quoted(MachinePrefix(prefix) + "/sbin/quorvik-twain-uninstall") + " " +
                          options,
                      m_Stage + "/uninstall-errors.txt");
}

std::string StagedInstall::CommonAppData() const
{
    return fs::path(AppFolder()).parent_path().string();
}

std::string StagedInstall::AsMember() const
{
    const std::string id = std::to_string(kUnprivilegedId);
    return "setpriv --reuid=" + id + " --regid=" + id + " --groups=" + std::to_string(m_GroupId) + " -- ";
}

std::string StagedInstall::MakeUserHome()
{
    const std::string home = m_Stage + "/home";
    fs::create_directories(home);
    if (chown(home.c_str(), kUnprivilegedId, kUnprivilegedId) != 0)
        ADD_FAILURE() << "cannot give " << home << " to the user";
    return home;
}

RunResult StagedInstall::RunInstalled(const std::string& user, const std::string& home,
                                      const std::string& environment, const std::string& args)
{
    WriteTextFile(m_Stage + "/scenario.txt", "sensor size=160x120 exposure=0\n");
    // Qt's platform plugins keep a few allocations past the application's end (see
    // tests/support/QtLeakSuppressions.cpp); the program is no test program.
    WriteTextFile(m_Stage + "/lsan.supp", "leak:libqoffscreen.so\nleak:libdbus-1.so\nleak:libxcb.so\n");
    // The program's temporary folder (where Qt makes its runtime folder, the user's, when XDG_RUNTIME_DIR
    // is unset, as it is here: one given to the test is root's) in the stage, which the test removes,
    // open to every user as /tmp is.
    const std::string temporary = m_Stage + "/tmp";
    if (!Exists(temporary) && (mkdir(temporary.c_str(), 0700) != 0 || chmod(temporary.c_str(), 01777) != 0))
        ADD_FAILURE() << "cannot make " << temporary;
    // env's own options (-u) in `environment` go first.
    return RunCommand(
        user + "env -u XDG_RUNTIME_DIR " + environment + " HOME=" + qvtest::quoted(home) + " TMPDIR=" +
            qvtest::quoted(temporary) + " SENSA2_SIM_SCENARIO=" + qvtest::quoted(m_Stage + "/scenario.txt") +
            " LSAN_OPTIONS=fast_unwind_on_malloc=0:suppressions=" + qvtest::quoted(m_Stage + "/lsan.supp") +
            " " + qvtest::quoted(Program()) + " --appdata " + qvtest::quoted(CommonAppData()) + " " + args,
        m_Stage + "/errors.txt");
}

bool StagedInstall::Writable(const std::string& user, const std::string& folder)
{
    const RunResult result = RunCommand(user + "test -w " + qvtest::quoted(folder), m_Stage + "/test.txt");
    return result.status == 0;
}

std::vector<std::string> StagedInstall::LibraryFolders() const
{
    return {AppFolder(),
            AppFolder() + "/quorvik_sdk",
            AppFolder() + "/quorvik_sdk/x64",
            AppFolder() + "/processing",
            AppFolder() + "/processing/x64",
            AppFolder() + "/settings"};
}

std::vector<std::string> StagedInstall::DataFolders() const
{
    return {AppFolder() + "/processing_parameters", AppFolder() + "/sensors_parameters",
            AppFolder() + "/sensors_ffc"};
}

namespace
{
bool HasDebugInformation(const std::string& file)
{
    const RunResult sections = RunCommand("readelf -S -W " + qvtest::quoted(file), "/dev/null");
    return sections.status != 0 || sections.out.find(".debug_info") != std::string::npos;
}

// What the install makes: the permission bits, the owner (root) and the group each must have.
struct Installed
{
    std::string path;
    unsigned mode;
    bool inGroup; // the install's group, else root's
    bool library; // a library or program, without debug information
};
} // namespace

void StagedInstall::ExpectInstalledModes(const std::string& prefix, const std::string& app,
                                         const std::string& madeFrom)
{
    std::vector<Installed> installed = {
        {prefix + "/bin/twain-acquire", 0755, false, true},
        {prefix + "/sbin/quorvik-twain-uninstall", 0755, false, false},
        {prefix + "/bin", 0755, false, false},
        {prefix + "/sbin", 0755, false, false},
        {prefix + "/" QV_INSTALL_TWAIN_DIR "/quorviktwain.ds", 0755, false, true},
        {app, 0755, false, false},
        {app + "/quorvik_sdk", 0755, false, false},
        {app + "/quorvik_sdk/x64", 0755, false, false},
        {app + "/quorvik_sdk/x64/libsensa2usb.so", 0755, false, true},
        {app + "/processing", 0755, false, false},
        {app + "/processing/x64", 0755, false, false},
        {app + "/processing/x64/libtonalbridge.so", 0755, false, true},
        {app + "/processing/x64/libprocessing.so", 0755, false, true},
        // The administrator's settings.ini.
        {app + "/settings", 0755, false, false},
        // Written by the sources of the group's members; every new file takes the folder's group. No
        // sticky bit, which would keep each file to its writer.
        {app + "/processing_parameters", 02775, true, false},
        {app + "/sensors_parameters", 02775, true, false},
        {app + "/sensors_ffc", 02775, true, false},
        // The list of installs, and the record of the group that the install made.
        {app + "/installs", 0644, false, false},
        {app + "/groups-made", 0644, false, false},
    };
    // The source's folder and the folders above it up to the first that the install made.
    for (fs::path folder = prefix + "/" QV_INSTALL_TWAIN_DIR; folder.string().size() >= madeFrom.size();
         folder = folder.parent_path())
        installed.push_back({folder.string(), 0755, false, false});
    for (const Installed& entry : installed)
    {
        EXPECT_EQ(Mode(entry.path), entry.mode) << std::oct << entry.path << " has mode " << Mode(entry.path);
        EXPECT_EQ(Owner(entry.path), 0u) << entry.path;
        EXPECT_EQ(Group(entry.path), entry.inGroup ? m_GroupId : 0u) << entry.path;
        if (entry.library)
        {
            EXPECT_FALSE(HasDebugInformation(entry.path)) << entry.path;
        }
    }
}

} // namespace qvtest
