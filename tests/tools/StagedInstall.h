// The fixture of the install tests: cmake --install of this build tree as root, staged under a temporary
// folder (DESTDIR) with a group of the test's own, and, where a test needs the machine's own application
// folder, an install on the machine that only this test process sees.
#pragma once

#include "tests/tools/RunTool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace qvtest
{

constexpr gid_t kNoGroup = static_cast<gid_t>(-1);

// The group's number, or kNoGroup when this machine has no such group.
gid_t GroupId(const std::string& name);

// The entry itself, a symbolic link not followed; st_mode 0 when nothing has the name.
struct stat Status(const std::string& path);
unsigned Mode(const std::string& path);
uid_t Owner(const std::string& path);
gid_t Group(const std::string& path);
bool Exists(const std::string& path);

class StagedInstall : public ::testing::Test
{
protected:
    // `bInstallAtSetUp`: whether SetUp installs with kPrefix already (as root's usual umask 022 leaves it).
    explicit StagedInstall(bool bInstallAtSetUp = true) : m_bInstallAtSetUp(bInstallAtSetUp) {}

    void SetUp() override;
    void TearDown() override;

    // The install script of this build tree (what cmake --install runs), staged, with the test's group.
    // `shell` goes before the command in the same shell (umask 077 && cd FOLDER && ...). Expects success.
    RunResult Install(const std::string& prefix = kPrefix, const std::string& shell = std::string());
    // The same without expecting anything.
    RunResult TryInstall(const std::string& prefix, const std::string& shell = std::string());
    // The uninstall command installed with the prefix, on the staged install.
    RunResult Uninstall(const std::string& options, const std::string& prefix = kPrefix,
                        const std::string& shell = std::string());

    // The same on this machine's own application folder (QV_INSTALL_APP_DIR), without DESTDIR, with a
    // prefix under the test's folder (MachinePrefix). The machine's folder that holds the application
    // folder gets, for this test process and its children only, a private copy over it (an overlay in
    // a mount namespace of the process's own), so the machine keeps its own. False, with the test
    // skipped, where that cannot be had (a machine that has an installed application folder already,
    // or no mount namespaces); WhyNoPrivateMachineFolder says why.
    bool UseAPrivateMachineFolder();
    const std::string& WhyNoPrivateMachineFolder() const { return m_WhyNoPrivateMachineFolder; }
    RunResult InstallOnMachine(const std::string& prefix, const std::string& shell = std::string());
    RunResult UninstallOnMachine(const std::string& options, const std::string& prefix,
                                 const std::string& shell = std::string());
    // A prefix on the machine, under the test's folder.
    std::string MachinePrefix(const std::string& prefix) const { return m_Stage + "/machine" + prefix; }

    // The prefix of the install that SetUp makes.
    static constexpr const char* kPrefix = "/usr/local";
    std::string Prefix(const std::string& prefix = kPrefix) const { return m_Stage + prefix; }
    std::string AppFolder() const { return m_Stage + QV_INSTALL_APP_DIR; }
    std::string UninstallCommand(const std::string& prefix = kPrefix) const
    {
        return Prefix(prefix) + "/sbin/quorvik-twain-uninstall";
    }
    // The common application-data folder that holds the application folder.
    std::string CommonAppData() const;
    std::string Program() const { return Prefix() + "/bin/twain-acquire"; }

    // The command prefix that runs the rest of a command line as the unprivileged user, a member of the
    // install's group, as after `adduser NAME <group>` and a new login.
    std::string AsMember() const;

    // A home folder of the user the program runs as, and the simulated sensor's scenario beside it.
    std::string MakeUserHome();

    // Runs the installed program without --source (it finds the installed one from its own folder) as
    // the user, with `home` as its home, the staged application folder, and TMPDIR in the stage.
    RunResult RunInstalled(const std::string& user, const std::string& home, const std::string& environment,
                           const std::string& args);

    // Whether the user (the command prefix) may make files in the folder (test -w answers as the kernel
    // would).
    bool Writable(const std::string& user, const std::string& folder);

    std::vector<std::string> LibraryFolders() const;
    std::vector<std::string> DataFolders() const;

    // Expects every folder and file that an install puts under the prefix (where the files went) and in
    // the application folder `app` to have its owner (root), group and mode, and so the folders from the
    // prefix up to `madeFrom`, which the install made too.
    void ExpectInstalledModes(const std::string& prefix, const std::string& app, const std::string& madeFrom);

    std::string m_Stage;
    std::string m_Group;
    bool m_GroupExistedBefore = false;
    gid_t m_GroupId = kNoGroup;

private:
    RunResult RunInstallScript(const std::string& destdir, const std::string& prefix,
                               const std::string& shell);

    bool m_bInstallAtSetUp;
    bool m_bPrivateMachineFolder = false;
    std::string m_WhyNoPrivateMachineFolder;
};

} // namespace qvtest
