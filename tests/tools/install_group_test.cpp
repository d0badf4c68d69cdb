// The group that --remove-group removes: only one that an install on this machine made, and never while
// the machine's own application folder (not a staged one) still uses it. A group that was there before
// the install stays, and the command says why.
#include "tests/tools/StagedInstall.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using qvtest::Exists;
using qvtest::Group;
using qvtest::GroupId;
using qvtest::StagedInstall;

TEST_F(StagedInstall, AGroupThatWasThereBeforeTheInstallStays)
{
    // The group stays at a purge without --remove-group; the next install finds it there.
    const qvtest::RunResult purged = Uninstall("--purge");
    ASSERT_EQ(purged.status, 0) << purged.out << purged.err;
    ASSERT_FALSE(Exists(AppFolder())) << purged.out;
    Install();

    const qvtest::RunResult removed = Uninstall("--purge --remove-group");
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_EQ(GroupId(m_Group), m_GroupId);
    EXPECT_NE(removed.out.find("Kept: the group " + m_Group + " (it was there before the install"),
              std::string::npos)
        << removed.out;
    EXPECT_NE(removed.out.find("groupdel " + m_Group), std::string::npos) << removed.out;
    EXPECT_FALSE(Exists(AppFolder())) << removed.out;
}

// The staged install made the group; the machine's own install, made after it, uses the group for its
// data folders. The staged command leaves the group to it; the machine's command keeps the group too,
// since that install did not make it.
TEST_F(StagedInstall, AStagedUninstallKeepsTheGroupThatTheMachinesApplicationFolderUses)
{
    if (!UseAPrivateMachineFolder())
        GTEST_SKIP() << WhyNoPrivateMachineFolder();
    const std::string prefix = "/opt/quorvik";
    InstallOnMachine(prefix);
    const std::string flatFields = QV_INSTALL_APP_DIR "/sensors_ffc";
    ASSERT_EQ(Group(flatFields), m_GroupId);

    const qvtest::RunResult staged = Uninstall("--purge --remove-group");
    EXPECT_EQ(staged.status, 0) << staged.out << staged.err;
    EXPECT_FALSE(Exists(AppFolder())) << staged.out;
    EXPECT_EQ(GroupId(m_Group), m_GroupId);
    EXPECT_NE(staged.out.find("Kept: the group " + m_Group + " (" + flatFields + " still belongs to it"),
              std::string::npos)
        << staged.out;
    EXPECT_EQ(Group(flatFields), m_GroupId);

    const qvtest::RunResult machine = UninstallOnMachine("--purge --remove-group", prefix);
    EXPECT_EQ(machine.status, 0) << machine.out << machine.err;
    EXPECT_FALSE(Exists(QV_INSTALL_APP_DIR)) << machine.out;
    EXPECT_FALSE(Exists(MachinePrefix(prefix) + "/bin/twain-acquire"));
    EXPECT_EQ(GroupId(m_Group), m_GroupId);
    EXPECT_NE(machine.out.find("Kept: the group " + m_Group + " (it was there before the install"),
              std::string::npos)
        << machine.out;
}
} // namespace
