// The group that --remove-group removes: only one that an install on this machine made, and never while
// the machine's own application folder (not a staged one) still uses it. A group that was there before
// the install, or was made again after it with another number, stays, and the command says why; so does
// every uninstall that leaves the group while the command goes.
#include "tests/tools/StagedInstall.h"

#include <gtest/gtest.h>

#include <grp.h>

#include <ostream>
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
// data folders. The staged command leaves the group to it, with --remove-group or without (where it
// goes, and the record of the group with it), and says so rather than how to remove the group; the
// machine's command keeps the group too, since that install did not make it.
class StagedUninstallBesideTheMachines : public StagedInstall,
                                         public ::testing::WithParamInterface<const char*>
{
};

TEST_P(StagedUninstallBesideTheMachines, KeepsTheGroupThatTheMachinesApplicationFolderUses)
{
    if (!UseAPrivateMachineFolder())
        GTEST_SKIP() << WhyNoPrivateMachineFolder();
    const std::string prefix = "/opt/quorvik";
    InstallOnMachine(prefix);
    const std::string flatFields = QV_INSTALL_APP_DIR "/sensors_ffc";
    ASSERT_EQ(Group(flatFields), m_GroupId);

    const qvtest::RunResult staged = Uninstall(GetParam());
    EXPECT_EQ(staged.status, 0) << staged.out << staged.err;
    EXPECT_FALSE(Exists(AppFolder())) << staged.out;
    EXPECT_FALSE(Exists(UninstallCommand())) << staged.out;
    EXPECT_EQ(GroupId(m_Group), m_GroupId);
    EXPECT_NE(staged.out.find("Kept: the group " + m_Group + " (" + flatFields + " still belongs to it"),
              std::string::npos)
        << staged.out;
    EXPECT_EQ(staged.out.find("groupdel"), std::string::npos) << staged.out;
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

INSTANTIATE_TEST_SUITE_P(Options, StagedUninstallBesideTheMachines,
                         ::testing::Values("--purge --remove-group", "--purge", ""),
                         [](const ::testing::TestParamInfo<const char*>& info)
                         {
                             const std::string options = info.param;
                             return options.empty()        ? std::string("Plain")
                                    : options == "--purge" ? std::string("Purge")
                                                           : std::string("PurgeAndRemoveGroup");
                         });

// A staged install made by a user other than root (for a package) makes no group and records none, and
// its folders are that user's. Its uninstall keeps the machine's group of that name, and says that the
// install made none: not that the group was there before the install, which it need not have been.
TEST_F(StagedInstall, AnUninstallOfAnInstallNotMadeAsRootSaysThatItMadeNoGroup)
{
    // What such an install leaves (the group itself was made since, here by the root install of SetUp).
    ASSERT_EQ(unlink((AppFolder() + "/groups-made").c_str()), 0);
    const std::string user = std::to_string(qvtest::kUnprivilegedId);
    ASSERT_EQ(qvtest::RunCommand("chown -R " + user + ":" + user + " " + qvtest::quoted(m_Stage), "/dev/null")
                  .status,
              0);

    const qvtest::RunResult removed =
        Uninstall("--purge --remove-group", kPrefix, qvtest::AsUnprivilegedUser() + "env");
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_FALSE(Exists(AppFolder())) << removed.out;
    EXPECT_EQ(GroupId(m_Group), m_GroupId);
    EXPECT_NE(removed.out.find("Kept: the group " + m_Group +
                               " (the install was made by a user other than root, which makes no group"),
              std::string::npos)
        << removed.out;
    EXPECT_EQ(removed.out.find("it was there before the install"), std::string::npos) << removed.out;
}
// The administrator removed the install's group by hand and made it again: with another number it is
// not the install's and stays; with the number the install recorded nothing tells it apart, and it goes
// as the install's. Each message says which.
struct MadeAgainRow
{
    const char* name;
    bool bSameNumber;
};
void PrintTo(const MadeAgainRow& row, std::ostream* out)
{
    *out << row.name;
}
class GroupMadeAgain : public StagedInstall, public ::testing::WithParamInterface<MadeAgainRow>
{
};

TEST_P(GroupMadeAgain, StaysWithAnotherNumberAndGoesWithTheRecordedOne)
{
    gid_t number = m_GroupId;
    bool bMade = false;
    if (GetParam().bSameNumber)
    {
        // In one command: the tests beside this one make system groups, and one made between the two
        // steps would take the number just freed.
        bMade = qvtest::RunCommand("groupdel " + m_Group + " && groupadd -g " + std::to_string(number) + " " +
                                       m_Group,
                                   "/dev/null")
                    .status == 0;
        const group* pTaken = bMade ? nullptr : getgrgid(number);
        if (pTaken != nullptr && m_Group != pTaken->gr_name)
            GTEST_SKIP() << "the group " << pTaken->gr_name << ", made meanwhile, took the number " << number;
    }
    else
    {
        ASSERT_EQ(qvtest::RunCommand("groupdel " + m_Group, "/dev/null").status, 0);
        // The first free number above the install's (groupadd fails for one taken meanwhile).
        for (int attempt = 0; attempt < 100 && !bMade; ++attempt)
        {
            ++number;
            while (getgrgid(number) != nullptr)
                ++number;
            bMade = qvtest::RunCommand("groupadd -g " + std::to_string(number) + " " + m_Group, "/dev/null")
                        .status == 0;
        }
    }
    ASSERT_TRUE(bMade) << "cannot make the group " << m_Group << " again with the number " << number;

    const qvtest::RunResult removed = Uninstall("--purge --remove-group");
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_FALSE(Exists(AppFolder())) << removed.out;
    const std::string id = std::to_string(number);
    if (GetParam().bSameNumber)
    {
        EXPECT_EQ(GroupId(m_Group), qvtest::kNoGroup);
        EXPECT_NE(removed.out.find("Removed the group " + m_Group + " (the number " + id +
                                   ", which the install recorded making)"),
                  std::string::npos)
            << removed.out;
    }
    else
    {
        EXPECT_EQ(GroupId(m_Group), number);
        EXPECT_NE(removed.out.find("Kept: the group " + m_Group +
                                   " (it was made again after the install, with "
                                   "the number " +
                                   id + " where the install made it with " + std::to_string(m_GroupId) +
                                   ", "),
                  std::string::npos)
            << removed.out;
        EXPECT_NE(removed.out.find("groupdel " + m_Group), std::string::npos) << removed.out;
    }
}

const MadeAgainRow kMadeAgainRows[] = {
    {"AnotherNumber", false},
    {"TheRecordedNumber", true},
};
INSTANTIATE_TEST_SUITE_P(Numbers, GroupMadeAgain, ::testing::ValuesIn(kMadeAgainRows),
                         [](const ::testing::TestParamInfo<MadeAgainRow>& info)
                         { return std::string(info.param.name); });

// The last install holds no user data: a plain uninstall removes everything, its command and the record
// of the group too, so no later --remove-group can remove the group. It says that the group stays, and
// how to remove it.
TEST_F(StagedInstall, APlainUninstallThatRemovesItsCommandSaysThatTheGroupStays)
{
    const qvtest::RunResult removed = Uninstall("");
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_FALSE(Exists(UninstallCommand())) << removed.out;
    EXPECT_FALSE(Exists(AppFolder())) << removed.out;
    EXPECT_EQ(GroupId(m_Group), m_GroupId);
    EXPECT_NE(
        removed.out.find("Kept: the group " + m_Group + " (to remove it as well: groupdel " + m_Group + ")"),
        std::string::npos)
        << removed.out;
}
} // namespace
