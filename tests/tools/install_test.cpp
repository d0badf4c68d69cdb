// cmake --install, staged under a temporary folder (DESTDIR), as root: the group it makes, the owners and
// modes of what it installs (also when installing again over changed ones), the debug information it
// leaves out, users in and outside the group taking images with the installed program and source
// (a member through the dialog, offscreen and on the X server of the tests labelled x11, flat-field
// download included), and the installed uninstall command with and without --purge and --remove-group,
// also beside a second install with another prefix that shares the application folder.
// Each test installs with a group of its own, which it removes at the end.
#include "tests/tools/StagedInstall.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using qvtest::Exists;
using qvtest::Group;
using qvtest::GroupId;
using qvtest::kNoGroup;
using qvtest::Mode;
using qvtest::Owner;
using qvtest::StagedInstall;

TEST_F(StagedInstall, MakesTheGroupAndGivesEveryFolderItsOwnersAndModesAlsoWhenInstallingAgain)
{
    EXPECT_FALSE(m_GroupExistedBefore) << m_Group;
    // A system group (groupadd --system): its number is below the ordinary users' 1000.
    EXPECT_LT(m_GroupId, 1000u);

    const auto check = [&] { ExpectInstalledModes(Prefix(), AppFolder(), m_Stage + "/usr"); };
    check();

    // What an earlier install's world-writable data folders, or a person, may have left: a library
    // folder open to everyone, folders and files of a user, a data file that every user may write, a
    // settings.ini of a user, and a link and a second name of a user's file elsewhere.
    const std::string outside = m_Stage + "/elsewhere.txt";
    const std::string second = m_Stage + "/second-name.txt";
    const std::string processingIni = AppFolder() + "/processing_parameters/processing.ini";
    const std::string settingsIni = AppFolder() + "/settings/settings.ini";
    for (const std::string& file : {outside, second, processingIni, settingsIni})
    {
        qvtest::WriteTextFile(file, "[Settings]\n");
        ASSERT_EQ(chown(file.c_str(), qvtest::kUnprivilegedId, qvtest::kUnprivilegedId), 0);
        ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    }
    const std::string link = AppFolder() + "/sensors_parameters/01020304.bin";
    const std::string linked = AppFolder() + "/sensors_ffc/01020304.FFC";
    const std::string linkedSetting = AppFolder() + "/settings/second.ini";
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    ASSERT_EQ(::link(second.c_str(), linked.c_str()), 0);
    ASSERT_EQ(::link(second.c_str(), linkedSetting.c_str()), 0);
    chmod((AppFolder() + "/quorvik_sdk/x64").c_str(), 0777);
    for (const std::string& folder : {AppFolder() + "/sensors_ffc", AppFolder() + "/settings"})
    {
        ASSERT_EQ(chown(folder.c_str(), qvtest::kUnprivilegedId, qvtest::kUnprivilegedId), 0);
        chmod(folder.c_str(), 01777);
    }

    // Installing again puts it right and says what it left alone; the group exists by now.
    const qvtest::RunResult again = Install();
    check();
    EXPECT_EQ(Owner(processingIni), 0u);
    EXPECT_EQ(Group(processingIni), m_GroupId);
    EXPECT_EQ(Mode(processingIni), 0664u);
    EXPECT_EQ(Owner(settingsIni), 0u);
    EXPECT_EQ(Group(settingsIni), 0u);
    EXPECT_EQ(Mode(settingsIni), 0644u);
    // Neither the link nor the file with second names is changed in any way, as the warning says: the
    // user's files elsewhere keep their owner and mode.
    EXPECT_TRUE(fs::is_symlink(link));
    for (const std::string& file : {outside, second})
    {
        EXPECT_EQ(Owner(file), static_cast<uid_t>(qvtest::kUnprivilegedId)) << file;
        EXPECT_EQ(Group(file), static_cast<gid_t>(qvtest::kUnprivilegedId)) << file;
        EXPECT_EQ(Mode(file), 0666u) << std::oct << file << " has mode " << Mode(file);
    }
    const std::string said = again.out + again.err;
    EXPECT_NE(said.find("Left as they are"), std::string::npos) << said;
    for (const std::string& left : {link, linked, linkedSetting})
    {
        EXPECT_NE(said.find(left), std::string::npos) << said;
    }

    // Nothing else under the application folder is writable by others (a link's own mode means
    // nothing).
    for (const auto& entry : fs::recursive_directory_iterator(AppFolder()))
    {
        if (!entry.is_symlink() && (entry.is_directory() || entry.hard_link_count() == 1))
        {
            EXPECT_EQ(Mode(entry.path().string()) & 02, 0u) << entry.path();
        }
    }
}

TEST_F(StagedInstall, OnlyTheGroupsMembersMayWriteTheDataFoldersAndNobodyButRootTheOthers)
{
    const std::string outsider = qvtest::AsUnprivilegedUser();
    for (const std::string& folder : LibraryFolders())
    {
        EXPECT_FALSE(Writable(AsMember(), folder)) << folder;
        EXPECT_FALSE(Writable(outsider, folder)) << folder;
    }
    for (const std::string& folder : DataFolders())
    {
        EXPECT_TRUE(Writable(AsMember(), folder)) << folder;
        EXPECT_FALSE(Writable(outsider, folder)) << folder;
    }
}

// Root used the installation first, as the installer often does: the files its source made in the data
// folders take the folders' group, and keep out neither a member nor a user outside the group, who
// takes images with the shared files.
TEST_F(StagedInstall, AfterRootAMemberAndAUserOutsideTheGroupTakeImages)
{
    const std::string home = MakeUserHome();
    const qvtest::RunResult byRoot =
        RunInstalled("", m_Stage, "", "--output " + qvtest::quoted(m_Stage + "/root-images/"));
    ASSERT_EQ(byRoot.status, 0) << byRoot.err;
    const std::string processingIni = AppFolder() + "/processing_parameters/processing.ini";
    EXPECT_EQ(Group(processingIni), m_GroupId);

    const struct
    {
        std::string user;
        std::string images;
    } users[] = {{AsMember(), home + "/member-images/"},
                 {qvtest::AsUnprivilegedUser(), home + "/outsider-images/"}};
    for (const auto& user : users)
    {
        SCOPED_TRACE(user.user);
        const qvtest::RunResult result =
            RunInstalled(user.user, home, "", "--output " + qvtest::quoted(user.images));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find("image 1: 160 x 120, 8 bits, native, "), std::string::npos) << result.out;
        EXPECT_EQ(Owner(user.images + "image-001.bmp"), static_cast<uid_t>(qvtest::kUnprivilegedId));
    }
}

// The sensor has no flat-field file yet: the dialog asks to download it, the scripted run answers Yes,
// and the source of a member of the group writes the file into the installed folder, then takes the
// image.
TEST_F(StagedInstall, AMemberOfTheGroupDownloadsTheFlatFieldThroughTheDialog)
{
    const char* pszScreen = std::getenv("QV_SCREEN");
    const bool bX11 = pszScreen != nullptr && std::string(pszScreen) == "x11";
    const char* pszDisplay = std::getenv("DISPLAY");
    if (bX11 && (pszDisplay == nullptr || *pszDisplay == '\0'))
        GTEST_SKIP() << "no X server for this x11 test (scripts/test.sh starts one)";
    const std::string screen = bX11 ? "-u QT_QPA_PLATFORM -u WAYLAND_DISPLAY"
                                    : "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen";
    const std::string home = MakeUserHome();
    const std::string images = home + "/images/";
    const qvtest::RunResult result = RunInstalled(AsMember(), home, screen + " QV_ACQUIRE_PRESS_SCAN=1",
                                                  "--dialog --output " + qvtest::quoted(images));
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(
        result.out.find("Do you want to download it from device flash (this will takes several minutes) ?\": "
                        "answered Yes\n"),
        std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("the source says \"Calibration file successfuly downloaded\": answered OK\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("image 1: 160 x 120, 8 bits, native, "), std::string::npos) << result.out;

    std::vector<std::string> flatFields;
    for (const auto& entry : fs::directory_iterator(AppFolder() + "/sensors_ffc"))
        flatFields.push_back(entry.path().string());
    ASSERT_EQ(flatFields.size(), 1u);
    EXPECT_EQ(fs::path(flatFields[0]).extension(), ".FFC");
    EXPECT_EQ(Owner(flatFields[0]), static_cast<uid_t>(qvtest::kUnprivilegedId));
    EXPECT_EQ(Group(flatFields[0]), m_GroupId);
    EXPECT_EQ(Owner(images + "image-001.bmp"), static_cast<uid_t>(qvtest::kUnprivilegedId));
}

// Everything below the staging folder, relative to it, but the test's own files at its top.
std::set<std::string> StagedEntries(const std::string& stage)
{
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(stage))
    {
        const std::string relative = fs::relative(entry.path(), stage).string();
        if (relative.find('/') != std::string::npos || entry.is_directory())
            entries.insert(relative);
    }
    return entries;
}

TEST_F(StagedInstall, UninstallKeepsTheUsersDataAndTheGroupUntilAskedAndPurgeRemovesThem)
{
    const std::string app = QV_INSTALL_APP_DIR;
    const std::string appRelative = app.substr(1);
    const std::set<std::string> theSystems = {
        "usr", "usr/local", "usr/local/bin", "usr/local/lib", "usr/local/sbin", "var", "var/lib"};
    ASSERT_EQ(fs::path(app).parent_path(), "/var/lib") << "the system's folders above differ";
    qvtest::WriteTextFile(AppFolder() + "/processing_parameters/processing.ini", "[Settings]\n");
    qvtest::WriteTextFile(AppFolder() + "/sensors_ffc/01020304.FFC", "flat field\n");
    qvtest::WriteTextFile(AppFolder() + "/settings/settings.ini", "[Debug]\n");

    // The group goes only with the data that belongs to it: nothing happens.
    const qvtest::RunResult refused = Uninstall("--remove-group");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("add --purge"), std::string::npos) << refused.err;
    EXPECT_TRUE(Exists(Program()));
    EXPECT_NE(GroupId(m_Group), kNoGroup);

    const qvtest::RunResult removed = Uninstall("");
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    std::set<std::string> expected = theSystems;
    for (const std::string& kept : {std::string(), std::string("/processing_parameters"),
                                    std::string("/processing_parameters/processing.ini"),
                                    std::string("/sensors_ffc"), std::string("/sensors_ffc/01020304.FFC"),
                                    std::string("/settings"), std::string("/settings/settings.ini")})
        expected.insert(appRelative + kept);
    // The command stays for the purge, and the record of the group that the install made for the
    // --remove-group that may come with it.
    expected.insert("usr/local/sbin/quorvik-twain-uninstall");
    expected.insert(appRelative + "/groups-made");
    EXPECT_EQ(StagedEntries(m_Stage), expected) << removed.out;
    EXPECT_NE(GroupId(m_Group), kNoGroup);
    EXPECT_EQ(Mode(AppFolder() + "/sensors_ffc"), 02775u);

    const qvtest::RunResult purged = Uninstall("--purge --remove-group");
    EXPECT_EQ(purged.status, 0) << purged.out << purged.err;
    EXPECT_EQ(StagedEntries(m_Stage), theSystems) << purged.out;
    EXPECT_EQ(GroupId(m_Group), kNoGroup);
}

// The repair of owners and modes comes last: an install whose repair fails (here at a file that a
// read-only mount holds, as a folder that a member moves away would make it) has its uninstall command
// written all the same, and its message says so.
TEST_F(StagedInstall, AnInstallWhoseRepairFailsCanStillBeUninstalled)
{
    ASSERT_EQ(std::remove(UninstallCommand().c_str()), 0);
    const std::string held = AppFolder() + "/sensors_ffc/held";
    ASSERT_EQ(mkdir(held.c_str(), 0777), 0);
    qvtest::WriteTextFile(held + "/01020304.FFC", "flat field\n");
    ASSERT_EQ(chmod((held + "/01020304.FFC").c_str(), 0666), 0);
    // The folder read-only in a mount namespace of the install's own; env takes the install's
    // DESTDIR=... as it would be taken in the shell.
    const qvtest::RunResult failed =
        TryInstall(kPrefix, "unshare --mount --propagation private -- sh -c 'mount --bind \"$0\" \"$0\" && "
                            "mount -o remount,bind,ro \"$0\" && exec env \"$@\"' " +
                                qvtest::quoted(held));
    if (failed.err.find("unshare") != std::string::npos || failed.err.find("mount:") != std::string::npos)
        GTEST_SKIP() << "no mount namespace of the install's own here: " << failed.err;
    EXPECT_NE(failed.status, 0);
    // (CMake folds the message's lines.)
    EXPECT_NE(failed.err.find("Read-only file system"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find(UninstallCommand() + " removes them"), std::string::npos) << failed.err;
    ASSERT_TRUE(Exists(UninstallCommand()));

    const qvtest::RunResult removed = Uninstall("--purge --remove-group");
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_FALSE(Exists(Program()));
    EXPECT_FALSE(Exists(AppFolder()));
}

TEST_F(StagedInstall, UninstallKeepsTheFoldersThatHoldWhatTheInstallDidNotPutThere)
{
    const std::string source = Prefix() + "/" QV_INSTALL_TWAIN_DIR;
    qvtest::WriteTextFile(source + "/another.ds", "a source of another maker\n");
    qvtest::WriteTextFile(AppFolder() + "/processing/x64/notes.txt", "the administrator's\n");
    qvtest::WriteTextFile(AppFolder() + "/notes.txt", "the administrator's too\n");

    const qvtest::RunResult purged = Uninstall("--purge");
    EXPECT_EQ(purged.status, 0) << purged.out << purged.err;
    EXPECT_TRUE(Exists(source + "/another.ds"));
    EXPECT_FALSE(Exists(source + "/quorviktwain.ds"));
    EXPECT_TRUE(Exists(AppFolder() + "/processing/x64/notes.txt"));
    EXPECT_FALSE(Exists(AppFolder() + "/processing/x64/libtonalbridge.so"));
    EXPECT_FALSE(Exists(AppFolder() + "/quorvik_sdk"));
    EXPECT_FALSE(Exists(AppFolder() + "/sensors_ffc"));
    EXPECT_FALSE(Exists(UninstallCommand()));
    EXPECT_NE(purged.out.find("Kept: " + AppFolder() + "/processing/x64/"), std::string::npos) << purged.out;
    // The application folder that stays names what it still holds.
    EXPECT_NE(purged.out.find("Kept: " + AppFolder() + "/ (it still holds: notes.txt, processing)"),
              std::string::npos)
        << purged.out;
    // Without --remove-group the group stays, and the command says so and how to remove it.
    EXPECT_NE(GroupId(m_Group), kNoGroup);
    EXPECT_NE(purged.out.find("Kept: the group " + m_Group), std::string::npos) << purged.out;
    EXPECT_NE(purged.out.find("groupdel " + m_Group), std::string::npos) << purged.out;
}

// Two installs with different prefixes share the machine's one application folder. The uninstall of
// one leaves the folder, the users' data and the group to the other, whatever it is asked, and the
// last one removes them all.
TEST_F(StagedInstall, AnUninstallLeavesTheApplicationFolderToAnotherInstallAndTheLastRemovesIt)
{
    const std::string other = "/opt/quorvik";
    Install(other);
    const std::string processingIni = AppFolder() + "/processing_parameters/processing.ini";
    qvtest::WriteTextFile(processingIni, "[Settings]\n");

    const qvtest::RunResult first = Uninstall("--purge --remove-group", other);
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    for (const std::string& gone : {std::string("/bin/twain-acquire"), std::string("/" QV_INSTALL_TWAIN_DIR),
                                    std::string("/sbin/quorvik-twain-uninstall")})
    {
        EXPECT_FALSE(Exists(Prefix(other) + gone)) << gone;
    }
    EXPECT_TRUE(Exists(processingIni));
    EXPECT_NE(GroupId(m_Group), kNoGroup);
    // It names the install that keeps them.
    EXPECT_NE(first.out.find(kPrefix), std::string::npos) << first.out;
    // The other install still takes images, with the SDK and the bridge in the application folder.
    const qvtest::RunResult images =
        RunInstalled("", m_Stage, "", "--output " + qvtest::quoted(m_Stage + "/images/"));
    EXPECT_EQ(images.status, 0) << images.out << images.err;

    const qvtest::RunResult last = Uninstall("--purge --remove-group");
    EXPECT_EQ(last.status, 0) << last.out << last.err;
    EXPECT_FALSE(Exists(AppFolder())) << last.out;
    EXPECT_FALSE(Exists(UninstallCommand()));
    EXPECT_EQ(GroupId(m_Group), kNoGroup);
}
} // namespace
