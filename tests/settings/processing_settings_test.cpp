// The processing settings in "processing.ini": defaults written back, the factory and user banks, exact
// values.
#include "settings/CSettings.h"

#include "logging/Log.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/SharedDataUsers.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The file's banked keys and their defaults, in the file's order.
const std::vector<std::pair<QString, QVariant>> kBankedDefaults = {
    {"General/AutoScan", true},
    {"Processing/EnableHistoStretching", false},
    {"Processing/EnableSharpnessEnhancement", true},
    {"Processing/EnableContrastEnhancement", false},
    {"Processing/EnableDisplayEnhancement", false},
    {"Processing/EnableInvertImage", true},
    {"Processing/EnableGammaCorrection", false},
    {"Processing/EnableImageFlip", false},
    {"Processing/EnableImageRotation", false},
    {"Processing/HistoStretchLowerTreshold", 0.0},
    {"Processing/HistoStretchUpperTreshold", 0.0},
    {"Processing/SharpnessSizeMeanOfMaskBF", 30},
    {"Processing/SharpnessSizeMeanOfMaskHF", 30},
    {"Processing/SharpnessK", 4.0},
    {"Processing/SharpenessSigmaOfGaussianMaskBF", 0.55},
    {"Processing/SharpenessSigmaOfGaussianMaskHF", 0.8},
    {"Processing/Contrast", 1.1},
    {"Processing/Brightness", 0.0},
    {"Processing/DisplayEnhancementCurve", 0.45},
    {"Processing/DisplayEnhancementTranslation", 0.65},
    {"Processing/DisplayEnhancementSaturation", 0.0},
    {"Processing/Gamma", 1.5},
    {"Processing/Flip", 0},
    {"Processing/Rotation", 0},
};

// The in-memory values of one bank, as the getters give them, in the file's order.
std::vector<QVariant> MemoryValues(const CSettings& s)
{
    // The order must match kBankedDefaults entry for entry, because the tests compare this vector
    // element by element with DefaultValues() and with an earlier MemoryValues(). A getter added
    // here needs its key added there at the same position.
    return {s.getAutoScan(),
            s.getEnableHistoStretching(),
            s.getEnableSharpnessEnhancement(),
            s.getEnableContrastEnhancement(),
            s.getEnableDisplayEnhancement(),
            s.getEnableInvertImage(),
            s.getEnableGammaCorrection(),
            s.getEnableImageFlip(),
            s.getEnableImageRotation(),
            s.getHistoStretchLowerTreshold(),
            s.getHistoStretchUpperTreshold(),
            s.getSharpnessSizeOfMeanMaskBF(),
            s.getSharpnessSizeOfMeanMaskHF(),
            s.getSharpnessK(),
            s.getSharpenessSigmaOfGaussianMaskBF(),
            s.getSharpenessSigmaOfGaussianMaskHF(),
            s.getContrast(),
            s.getBrightness(),
            s.getDisplayEnhancementCurve(),
            s.getDisplayEnhancementTranslation(),
            s.getDisplayEnhancementSaturation(),
            s.getGamma(),
            s.getFlip(),
            s.getRotation()};
}

// Keeps only the values of kBankedDefaults, in the same order as MemoryValues. The unbanked
// Image/XferCount keys are not in it, so the tests check them on their own.
std::vector<QVariant> DefaultValues()
{
    std::vector<QVariant> values;
    for (const auto& entry : kBankedDefaults)
        values.push_back(entry.second);
    return values;
}

// Values unlike every default, doubles among them that only survive a lossless text form.
void SetUnusualValues(CSettings& s)
{
    // Each flag is the opposite of its default, so a flag that is not stored or not restored makes
    // the comparison fail.
    s.setAutoScan(false);
    s.setEnableHistoStretching(true);
    s.setEnableSharpnessEnhancement(false);
    s.setEnableContrastEnhancement(true);
    s.setEnableDisplayEnhancement(true);
    s.setEnableInvertImage(false);
    s.setEnableGammaCorrection(true);
    s.setEnableImageFlip(true);
    s.setEnableImageRotation(true);
    // 0.1 + 0.2 gives 0.30000000000000004, not 0.3, so a short decimal text form would read back a
    // different double.
    s.setHistoStretchLowerTreshold(0.1 + 0.2);
    // 1/3 needs all 17 significant digits to come back as the same double.
    s.setHistoStretchUpperTreshold(1.0 / 3.0);
    // The sizes cover a negative int and, on the next line, the largest 32-bit int.
    s.setSharpnessSizeOfMeanMaskBF(-7);
    s.setSharpnessSizeOfMeanMaskHF(2147483647);
    // This is the next double above 4.0, which differs from the default only in the last bit. It
    // shows whether any rounding happens between memory and file.
    s.setSharpnessK(std::nextafter(4.0, 5.0));
    // The extremes of exponent are covered here: a tiny magnitude, then a large negative one.
    s.setSharpenessSigmaOfGaussianMaskBF(1e-300);
    s.setSharpenessSigmaOfGaussianMaskHF(-2.5e17);
    s.setContrast(M_PI);
    s.setBrightness(-0.0001234567890123);
    s.setDisplayEnhancementCurve(0.45000000000000001 * 3);
    s.setDisplayEnhancementTranslation(123456789.123456789);
    s.setDisplayEnhancementSaturation(std::sqrt(2.0));
    s.setGamma(2.2);
    s.setFlip(1);
    s.setRotation(3);
    // The unbanked transfer keys are changed too, so the tests can see whether they follow a bank
    // or stay shared.
    s.setXferCount(12);
    s.setXferCountInfinite(true);
}

// Takes the list by value and sorts the copy. The comparison then ignores the order QSettings
// chooses for allKeys().
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

class ProcessingSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CSettings and the checking QSettings both use processing_parameters/processing.ini.
        // TempHome gives each test a fresh application folder, so this folder is made anew every
        // time.
        std::filesystem::create_directories(m_env.AppFolder() + "processing_parameters");
        m_path = QString::fromStdString(m_env.AppFolder() + "processing_parameters/processing.ini");
    }
    // What the file holds, read by a separate settings store.
    QSettings File() const { return QSettings(m_path, QSettings::IniFormat); }
    // Builds the full key names of one bank. For example, suffix "_2" gives "Processing/Gamma_2",
    // and "" gives the factory bank's keys.
    QStringList BankKeys(const QString& suffix) const
    {
        QStringList keys;
        for (const auto& entry : kBankedDefaults)
            keys << entry.first + suffix;
        return keys;
    }

    qvtest::TempHome m_env;
    QString m_path;
};
} // namespace

TEST_F(ProcessingSettings, AFreshFileGetsTheFactoryBankAndTheUnbankedKeysWithTheirDefaults)
{
    {
        // The inner block ends the settings object before File() reads the file, so the checks see
        // the file exactly as the object left it.
        CSettings settings(m_path);
        EXPECT_EQ(MemoryValues(settings), DefaultValues());
        EXPECT_EQ(settings.getXferCount(), 1);
        EXPECT_FALSE(settings.getXferCountInfinite());
    }
    const QSettings file = File();
    // No user-bank keys and no bank names: only what loading the factory bank reads.
    const QStringList expected = BankKeys("") << "Bank/CurrentProcessingtBank"
                                              << "Image/XferCount"
                                              << "Image/XferCountInfinite";
    // Sorting both lists turns this into an exact set comparison: a stray key written by loading
    // would fail it.
    EXPECT_EQ(Sorted(file.allKeys()), Sorted(expected));
    for (const auto& entry : kBankedDefaults)
        EXPECT_EQ(file.value(entry.first).toString(), entry.second.toString()) << entry.first.toStdString();
    EXPECT_EQ(file.value("Bank/CurrentProcessingtBank").toInt(), 0);
    EXPECT_EQ(file.value("Image/XferCount").toInt(), 1);
    EXPECT_EQ(file.value("Image/XferCountInfinite").toString(), "false");
}

TEST_F(ProcessingSettings, AUserBankReadsAndFillsOnlyItsOwnKeys)
{
    {
        QSettings file = File();
        // Bank 2 is made current, and its Gamma_2 differs from the factory Gamma. The constructor
        // must read 2.25 from Gamma_2 and never the factory 9.0.
        file.setValue("Bank/CurrentProcessingtBank", 2);
        file.setValue("Processing/Gamma", 9.0);
        file.setValue("Processing/Gamma_2", 2.25);
        file.setValue("General/AutoScan_2", false);
    }
    {
        CSettings settings(m_path);
        EXPECT_EQ(settings.getGamma(), 2.25);
        EXPECT_FALSE(settings.getAutoScan());
        // Contrast_2 is absent, so the getter gives the default 1.1, and the list below shows the
        // key was written back.
        EXPECT_EQ(settings.getContrast(), 1.1);
    }
    const QSettings file = File();
    // Only the _2 keys appear, plus the factory Gamma that the test itself wrote. Loading bank 2
    // creates no factory-bank key.
    const QStringList expected = BankKeys("_2") << "Processing/Gamma"
                                                << "Bank/CurrentProcessingtBank"
                                                << "Image/XferCount"
                                                << "Image/XferCountInfinite";
    EXPECT_EQ(Sorted(file.allKeys()), Sorted(expected));
    // The factory value set before loading is left as it was.
    EXPECT_EQ(file.value("Processing/Gamma").toDouble(), 9.0);
    // A missing bank-2 key is filled with its default, here 30.
    EXPECT_EQ(file.value("Processing/SharpnessSizeMeanOfMaskBF_2").toInt(), 30);
}

TEST_F(ProcessingSettings, ASavedUserBankComesBackExactlyAndLeavesTheOtherBanksAlone)
{
    std::vector<QVariant> saved;
    {
        CSettings settings(m_path);
        SetUnusualValues(settings);
        saved = MemoryValues(settings);
        // Saving to bank 3 writes the _3 keys and records 3 as the current bank, as the file
        // checks below show.
        settings.SaveBank(3);
    }
    {
        QSettings file = File();
        EXPECT_EQ(file.value("Bank/CurrentProcessingtBank").toInt(), 3);
        // Banks 1 and 2 were never saved, so their keys must not exist at all.
        EXPECT_FALSE(file.contains("Processing/Gamma_1"));
        EXPECT_FALSE(file.contains("Processing/Gamma_2"));
        // The factory Gamma keeps the default 1.5 that the constructor wrote back. Saving to bank
        // 3 does not touch it.
        EXPECT_EQ(file.value("Processing/Gamma").toDouble(), 1.5);
    }
    CSettings settings(m_path);
    // Bank 3 is now the current bank; every double compares equal bit for bit.
    EXPECT_EQ(MemoryValues(settings), saved);
    EXPECT_EQ(settings.getXferCount(), 12);
    EXPECT_TRUE(settings.getXferCountInfinite());

    // The unbanked transfer count is shared; the factory bank still holds its defaults.
    settings.LoadBank(0);
    EXPECT_EQ(MemoryValues(settings), DefaultValues());
    EXPECT_EQ(settings.getXferCount(), 12);
}

TEST_F(ProcessingSettings, LoadingABankDiscardsUnsavedChanges)
{
    CSettings settings(m_path);
    settings.setGamma(3.0);
    settings.setXferCount(5);
    // The setters changed only memory, so reloading bank 0 gives back the file's Gamma 1.5 and
    // XferCount 1.
    settings.LoadBank(0);
    EXPECT_EQ(settings.getGamma(), 1.5);
    EXPECT_EQ(settings.getXferCount(), 1);
}

TEST_F(ProcessingSettings, BanksOutsideZeroToThreeChangeNothing)
{
    {
        // This first object writes the defaults, giving a file whose exact text is then captured.
        CSettings settings(m_path);
    }
    const std::string before = qvtest::ReadTextFile(m_path.toStdString());
    // Stops the test if the file is empty, since two empty reads would compare equal without
    // proving anything.
    ASSERT_FALSE(before.empty());
    {
        CSettings settings(m_path);
        SetUnusualValues(settings);
        const std::vector<QVariant> changed = MemoryValues(settings);
        // The banks just outside 0..3 are tried, plus the smallest int. That is written as
        // -2147483647 - 1 because the literal 2147483648 does not fit in an int.
        for (int bank : {-1, 4, -2147483647 - 1})
        {
            settings.LoadBank(bank);
            // Each load and save of a bank outside the range must leave both memory and the file
            // unchanged.
            settings.SaveBank(bank);
        }
        EXPECT_EQ(MemoryValues(settings), changed);
        EXPECT_EQ(settings.getXferCount(), 12);
    }
    // Even after the object is destroyed, the file's text matches the earlier capture byte for
    // byte.
    EXPECT_EQ(qvtest::ReadTextFile(m_path.toStdString()), before);
}

TEST_F(ProcessingSettings, AStoredBankOutsideTheRangeLeavesTheDefaults)
{
    {
        QSettings file = File();
        // With the recorded bank at 7, the constructor reads neither the factory Gamma 3.0 nor the
        // unbanked XferCount 4.
        file.setValue("Bank/CurrentProcessingtBank", 7);
        file.setValue("Processing/Gamma", 3.0);
        file.setValue("Image/XferCount", 4);
    }
    CSettings settings(m_path);
    EXPECT_EQ(MemoryValues(settings), DefaultValues());
    EXPECT_EQ(settings.getXferCount(), 1);
    EXPECT_FALSE(settings.getXferCountInfinite());
}

TEST_F(ProcessingSettings, SingleKeysWriteDefaultsBackAndIgnoreUnknownKeys)
{
    {
        CSettings settings(m_path);
        // An unknown key gives an Int QVariant holding 0 rather than an invalid one.
        const QVariant unknown = settings.LoadParameter("Processing/NoSuchKey");
        EXPECT_EQ(unknown.type(), QVariant::Int);
        EXPECT_EQ(unknown.toInt(), 0);
        // A missing bank name gets its default "User 2", which is also written to the file, as
        // checked below.
        EXPECT_EQ(settings.LoadParameter("Bank/UserBankName2").toString(), "User 2");
        // Saving an unknown key writes nothing to the file.
        settings.SaveParameter("Processing/NoSuchKey", 5);
        settings.SaveParameter("Bank/UserBankName1", "Endo");
    }
    const QSettings file = File();
    EXPECT_FALSE(file.contains("Processing/NoSuchKey"));
    EXPECT_EQ(file.value("Bank/UserBankName2").toString(), "User 2");
    EXPECT_EQ(file.value("Bank/UserBankName1").toString(), "Endo");
    // A bank name that was never asked for is not created.
    EXPECT_FALSE(file.contains("Bank/UserBankName3"));
}

// Every local user's source shares the data folders. A "processing.ini" that another user's source
// wrote is not writable by this user, and QSettings would drop this user's changes without a word: the
// file is taken over (the same content, now this user's) and the changes are saved.
TEST_F(ProcessingSettings, AFileOfAnotherUserIsTakenOverSoThatChangesAreSaved)
{
    // Switching to another uid in the child needs root.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can act as two users (scripts/test.sh runs as root)";
    {
        QSettings file = File();
        file.setValue("Bank/UserBankName2", "Kept");
    }
    // The folders as an install leaves them: the data folder every user's, the file root's alone.
    for (std::filesystem::path folder = m_env.AppFolder(); folder.has_relative_path() && folder != "/tmp";
         folder = folder.parent_path())
        chmod(folder.c_str(), 0755);
    // A world-writable folder lets the other user create a new file here even though the existing
    // file is root's.
    chmod((m_env.AppFolder() + "processing_parameters").c_str(), 0777);
    const std::string path = m_path.toStdString();
    // Made read-only to anyone but root, so in place the child could only read it.
    chmod(path.c_str(), 0644);

    const pid_t child = fork();
    if (child == 0)
    {
        // The group is switched before the user, since after setuid the process could no longer
        // change its group. Exit status 2 marks a failed switch, distinct from the save's result.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        {
            CSettings settings(m_path);
            settings.SaveParameter("Bank/UserBankName1", "Endo");
        }
        // _exit leaves without running the test framework's teardown and exit handlers in the
        // child.
        _exit(0);
    }
    ASSERT_GT(child, 0);
    EXPECT_EQ(qvtest::WaitForChild(child, std::chrono::seconds(20)).exitStatus, 0);
    const QSettings file = File();
    EXPECT_EQ(file.value("Bank/UserBankName1").toString(), "Endo");
    // "Kept" shows that the new file carries over the content of root's file.
    EXPECT_EQ(file.value("Bank/UserBankName2").toString(), "Kept");
    struct stat info
    {
    };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The owner is now the child's uid, so the file was replaced rather than written in place.
    EXPECT_EQ(info.st_uid, 65534u);
}

using qvtest::StatOf;

// The data folder as an installation leaves it (root's, the group's, 2775), two members under a umask
// that keeps everybody else out: the file each saves is writable by the group and the group's, and
// the second member's save replaces the first's, keeping its bank. Before the file was 0600 and the
// second member's changes were lost.
TEST_F(ProcessingSettings, MembersOfTheDataGroupSaveAndReplaceEachOthersFile)
{
    qvtest::SharedDataUsers users;
    if (!users.Made())
        GTEST_SKIP() << users.Error();
    users.LayOutAsInstalled(m_env.AppFolder());
    const std::string path = m_path.toStdString();
    for (int member = 0; member < 2; ++member)
    {
        // A umask of 077 would leave a new file readable by its owner alone, so the 0664 checked
        // below must be set by CSettings itself.
        const qvtest::ChildResult result =
            users.RunAs(users.Member(member), 077, users.MakeHome(m_env.Root(), users.Member(member)),
                        [&]
                        {
                            CSettings settings(m_path);
                            settings.setGamma(member == 0 ? 2.5 : 3.5);
                            // Member 0 saves Gamma 2.5 to bank 1, and member 1 saves 3.5 to bank
                            // 2.
                            settings.SaveBank(member + 1);
                            EXPECT_EQ(settings.SaveError(), "");
                        });
        EXPECT_EQ(result.exitStatus, 0) << "member " << member;
        // The file's owner changes to each member in turn, which shows the second member replaced
        // the first member's file.
        EXPECT_EQ(StatOf(path).st_uid, users.Member(member).Uid);
        EXPECT_EQ(StatOf(path).st_gid, users.Group());
        EXPECT_EQ(StatOf(path).st_mode & 07777, 0664u);
    }
    const QSettings file = File();
    // The first member's bank 1 survives the second member's save.
    EXPECT_EQ(file.value("Processing/Gamma_1").toDouble(), 2.5);
    EXPECT_EQ(file.value("Processing/Gamma_2").toDouble(), 3.5);
}

// A user outside the group reads the members' settings, and a bank saved is kept in memory while the
// file stays as it was; SaveError and the log give the path, the system's reason and the group to join.
TEST_F(ProcessingSettings, AUserOutsideTheDataGroupReadsTheSharedSettingsAndIsToldWhySavingFails)
{
    qvtest::SharedDataUsers users;
    if (!users.Made())
        GTEST_SKIP() << users.Error();
    users.LayOutAsInstalled(m_env.AppFolder());
    // A group member first saves Gamma 2.5 to bank 1, which becomes the current bank the outsider
    // will load.
    ASSERT_EQ(users
                  .RunAs(users.Member(0), 022, users.MakeHome(m_env.Root(), users.Member(0)),
                         [&]
                         {
                             CSettings settings(m_path);
                             settings.setGamma(2.5);
                             settings.SaveBank(1);
                         })
                  .exitStatus,
              0);
    const std::string before = qvtest::ReadTextFile(m_path.toStdString());
    const std::string home = users.MakeHome(m_env.Root(), users.Outsider());
    // The expected message is the path, the system's error text for the failed write, and the
    // group to join, in that order.
    const std::string expected = m_path.toStdString() +
                                 ": Permission denied; ask your administrator to add you to the group " +
                                 users.GroupName() + ", then log in again";
    const qvtest::ChildResult result = users.RunAs(users.Outsider(), 022, home,
                                                   [&]
                                                   {
                                                       CSettings settings(m_path);
                                                       EXPECT_EQ(settings.getGamma(), 2.5);
                                                       settings.setGamma(4.5);
                                                       settings.SaveBank(2);
                                                       EXPECT_EQ(settings.SaveError(), expected);
                                                       // The unsaved value stays in memory after the failed
                                                       // save.
                                                       EXPECT_EQ(settings.getGamma(), 4.5);
                                                       // The log is flushed before the child exits so that
                                                       // the parent can read the line.
                                                       logs::Log::getInstance()->Flush();
                                                   });
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(qvtest::ReadTextFile(m_path.toStdString()), before);
    // The log is written in the outsider's own home.
    const std::string log = qvtest::ReadTextFile(home + "/quorvik_twain_log.txt");
    EXPECT_NE(log.find("[error]CSettings::SaveBank bank 2 not saved: " + expected + "\r\n"),
              std::string::npos)
        << log;
}
