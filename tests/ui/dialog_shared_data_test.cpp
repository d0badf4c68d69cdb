// The dialog where the shared data cannot be written: a preset that cannot be saved, and a user outside
// the group that may change the shared data (a user made for the test, in a child process; root only),
// who scans with the members' settings and files, gets the flat-field image for the session, and is told
// of each write refused (the flat-field file, the sensor tab's Apply, a preset's Save, setup's Save) with
// the path, the system's reason and the group to join, in the box and in the log.
#include "tests/support/DialogHarness.h"
#include "tests/support/ParameterFiles.h"
#include "tests/support/Sensa2SimLibrary.h"
#include "tests/support/SharedDataUsers.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
namespace fs = std::filesystem;
using qvtest::DialogHarness;

const char* const kSerial = "001AB2FF";
const std::string kScenario = std::string("sensor id=") + kSerial + " size=64x48 type=6 exposure=manual\n";
const QString kPresetKept = QStringLiteral("The settings stay in use until the source is closed.");

template <typename T> T* Find(const char* pszName)
{
    QWidget* pDialog = qvtest::FirstSourceDialog();
    T* pWidget = pDialog != nullptr ? pDialog->findChild<T*>(QLatin1String(pszName)) : nullptr;
    EXPECT_NE(pWidget, nullptr) << pszName;
    return pWidget;
}

// The Save menu's entry for user bank 1, picked as a person picks it.
void SavePreset1()
{
    QPushButton* pButton = Find<QPushButton>("pushButtonSaveBank");
    ASSERT_NE(pButton, nullptr);
    ASSERT_FALSE(pButton->menu()->actions().isEmpty());
    pButton->menu()->actions().first()->trigger();
}

} // namespace

// processing.ini is no file that can be written (a FIFO in its place: the source reads the defaults
// and writes nothing): Save says so with the path and the reason, and the values stay in use.
TEST(DialogPresetSave, APresetThatCannotBeSavedIsReportedWithThePathAndTheReason)
{
    DialogHarness harness;
    if (!harness.HasScreen())
        GTEST_SKIP() << "no X server for this x11 test (scripts/test.sh starts one)";
    ASSERT_TRUE(harness.LoadSource(kScenario)) << harness.LastError();
    const std::string ini = harness.Folder().AppFolder() + "processing_parameters/processing.ini";
    fs::create_directories(fs::path(ini).parent_path());
    ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
    const TW_UINT32 appId = harness.OpenSource();
    ASSERT_NE(appId, 0u) << harness.LastError();
    harness.AnswerBoxesWith("Cancel"); // no flat-field download
    ASSERT_EQ(harness.EnableForSetup(appId), TWRC_SUCCESS);
    QDoubleSpinBox* pGamma = Find<QDoubleSpinBox>("doubleSpinBoxGamma");
    ASSERT_NE(pGamma, nullptr);
    pGamma->setValue(2.5);

    ASSERT_NO_FATAL_FAILURE(SavePreset1());
    ASSERT_EQ(harness.AnsweredBoxes().size(), 1u);
    EXPECT_EQ(harness.AnsweredBoxes()[0].Title, "Error");
    EXPECT_EQ(harness.AnsweredBoxes()[0].Text,
              QString::fromStdString("Error saving preset User 1: " + ini + ": not a regular file\n") +
                  kPresetKept);
    EXPECT_EQ(pGamma->value(), 2.5);
    EXPECT_TRUE(fs::is_fifo(ini));
}

class DialogSharedData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!users.Made())
            GTEST_SKIP() << users.Error();
        // Chosen here, before the child: it must run no thread of Qt's when it forks.
        if (!qvtest::UseScreen(qvtest::ScreenOfTest()))
            GTEST_SKIP() << "no X server for this x11 test (scripts/test.sh starts one)";
        folder = std::make_unique<qvtest::InstalledAppFolder>();
        users.LayOutAsInstalled(folder->AppFolder());
        qvtest::WriteTextFile(folder->Root() + "/scenario.txt", kScenario);
        setenv("SENSA2_SIM_SCENARIO", (folder->Root() + "/scenario.txt").c_str(), 1);
    }

    // A file that a member of the group wrote, as the source writes it.
    void AsAMembersFile(const std::string& path) const
    {
        ASSERT_EQ(chown(path.c_str(), users.Member(0).Uid, users.Group()), 0) << path;
        ASSERT_EQ(chmod(path.c_str(), 0664), 0) << path;
    }

    // Moves the pictures that the child saved into the build's folder.
    static void KeepPictures(const std::string& from)
    {
        std::error_code error;
        fs::create_directories(qvtest::ScreenshotFolder(), error);
        for (const auto& entry : fs::directory_iterator(from, error))
            fs::copy_file(entry.path(), fs::path(qvtest::ScreenshotFolder()) / entry.path().filename(),
                          fs::copy_options::overwrite_existing, error);
    }

    qvtest::SharedDataUsers users;
    std::unique_ptr<qvtest::InstalledAppFolder> folder;
};

TEST_F(DialogSharedData, AUserOutsideTheGroupScansWithTheSharedDataAndIsToldWhyNothingIsStored)
{
    const std::string app = folder->AppFolder();
    const std::string ini = app + "processing_parameters/processing.ini";
    const std::string parameters = app + "sensors_parameters/" + kSerial + ".bin";
    const std::string ffc = app + "sensors_ffc/" + kSerial + ".FFC";
    // The members' settings: Auto Scan off, their gamma, their sensor's integration time.
    qvtest::WriteTextFile(ini, "[%General]\nAutoScan=false\n[Processing]\nGamma=2.5\n");
    ASSERT_NO_FATAL_FAILURE(AsAMembersFile(ini));
    qvtest::Fields fields{};
    fields[1] = 321;
    qvtest::WriteParameterFile(parameters, fields);
    ASSERT_NO_FATAL_FAILURE(AsAMembersFile(parameters));
    const std::string iniBefore = qvtest::ReadTextFile(ini);

    const std::string home = users.MakeHome(folder->Root(), users.Outsider());
    const std::string pictures = home + "/pictures";
    fs::create_directories(pictures);
    ASSERT_EQ(chown(pictures.c_str(), users.Outsider().Uid, 65534), 0);
    const std::string remedy = ": Permission denied; ask your administrator to add you to the group " +
                               users.GroupName() + ", then log in again";

    const qvtest::ChildResult result = users.RunAs(
        users.Outsider(), 022, home,
        [&]
        {
            setenv("QV_SCREENSHOTS_AS_USER", pictures.c_str(), 1);
            DialogHarness harness;
            ASSERT_TRUE(harness.LoadSource(*folder)) << harness.LastError();
            Sensa2SimLibrary sim(folder->SdkLibrary());
            ASSERT_TRUE(sim.IsLoaded());
            const TW_UINT32 appId = harness.OpenSource();
            ASSERT_NE(appId, 0u) << harness.LastError();
            harness.AnswerBoxesWith("Yes");
            ASSERT_EQ(harness.Enable(appId, true), TWRC_SUCCESS);

            // The flat-field image: downloaded, loaded, not stored, and said so.
            ASSERT_TRUE(harness.PumpHostUntil([&] { return harness.AnsweredBoxes().size() >= 2; }));
            EXPECT_EQ(harness.AnsweredBoxes()[1].Title, "Calibration file");
            EXPECT_EQ(
                harness.AnsweredBoxes()[1].Text.toStdString(),
                "Calibration file successfuly downloaded\n\nIt is loaded into the sensor for this session "
                "only, and will be downloaded again next time, as it could not be stored: " +
                    ffc + remedy);
            // The members' settings and parameters are the ones in use.
            EXPECT_EQ(Find<QDoubleSpinBox>("doubleSpinBoxGamma")->value(), 2.5);
            EXPECT_EQ(Find<QSpinBox>("spinBoxIntegrationTime")->value(), 321);

            // A scan: the image comes over.
            QPushButton* pScan = Find<QPushButton>("pPushButton_Scan");
            ASSERT_TRUE(pScan->isVisible() && pScan->isEnabled());
            pScan->click();
            ASSERT_TRUE(harness.PumpHostUntil([&] { return sim.WaitArmed(0, 0) == 1; }));
            ASSERT_EQ(sim.Expose(0), 1);
            ASSERT_TRUE(harness.PumpHostUntil([&] { return harness.Received(MSG_XFERREADY); }));
            TW_IMAGEINFO info{};
            EXPECT_EQ(harness.Manager().Call(appId, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
            EXPECT_EQ(info.ImageWidth, 64);
            EXPECT_EQ(info.ImageLength, 48);
            TW_MEMREF hImage = nullptr;
            EXPECT_EQ(harness.Manager().Call(appId, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hImage),
                      TWRC_XFERDONE);
            if (hImage != nullptr)
                harness.Manager().Dsm().Memory().Free(hImage);
            TW_PENDINGXFERS xfers{};
            EXPECT_EQ(harness.Manager().Call(appId, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &xfers),
                      TWRC_SUCCESS);
            ASSERT_TRUE(harness.PumpHostUntil([&] { return pScan->isEnabled(); }));

            // The sensor tab's Apply.
            Find<QSpinBox>("spinBoxIntegrationTime")->setValue(654);
            Find<QPushButton>("pushButtonApply")->click();
            ASSERT_EQ(harness.AnsweredBoxes().size(), 3u);
            EXPECT_EQ(harness.AnsweredBoxes()[2].Title, "Error");
            EXPECT_EQ(harness.AnsweredBoxes()[2].Text.toStdString(),
                      "Error saving parameters: " + parameters + remedy);

            // A preset's Save.
            Find<QDoubleSpinBox>("doubleSpinBoxGamma")->setValue(3.5);
            ASSERT_NO_FATAL_FAILURE(SavePreset1());
            ASSERT_EQ(harness.AnsweredBoxes().size(), 4u);
            EXPECT_EQ(harness.AnsweredBoxes()[3].Title, "Error");
            EXPECT_EQ(harness.AnsweredBoxes()[3].Text,
                      QString::fromStdString("Error saving preset User 1: " + ini + remedy + "\n") +
                          kPresetKept);

            // Setup's Save, which stores the sensor's parameters.
            ASSERT_EQ(harness.Disable(appId), TWRC_SUCCESS);
            ASSERT_EQ(harness.EnableForSetup(appId), TWRC_SUCCESS);
            Find<QSpinBox>("spinBoxIntegrationTime")->setValue(987);
            Find<QPushButton>("pPushButton_Save")->click();
            ASSERT_TRUE(harness.PumpHostUntil([&] { return harness.AnsweredBoxes().size() >= 5; }));
            EXPECT_EQ(harness.AnsweredBoxes()[4].Text.toStdString(),
                      "Error saving parameters: " + parameters + remedy);
            EXPECT_FALSE(harness.Received(MSG_CLOSEDSOK));

            // Each refusal in the log too.
            const std::string log = home + "/quorvik_twain_log.txt";
            const std::string stored = "[error]QuorvikDevice::LoadFfc error opening file " + ffc + remedy;
            harness.Disable(appId);
            harness.Manager().Dsm().CloseSource(appId);
            const std::string text = qvtest::ReadTextFile(log);
            for (const auto& [line, count] : std::vector<std::pair<std::string, int>>{
                     {stored, 1},
                     {"[error]QuorvikDevice::SaveParameters error opening file " + parameters + remedy, 2},
                     {"[error]CSettings::SaveBank bank 1 not saved: " + ini + remedy, 1}})
            {
                int nLines = 0;
                for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
                    ++nLines;
                EXPECT_EQ(nLines, count) << line;
            }
        },
        std::chrono::seconds(120));
    KeepPictures(pictures);
    EXPECT_EQ(result.exitStatus, 0);
    // Nothing of the shared data changed.
    EXPECT_EQ(qvtest::ReadTextFile(ini), iniBefore);
    qvtest::Fields stored{};
    ASSERT_TRUE(qvtest::ReadParameterFile(parameters, stored));
    EXPECT_EQ(stored[1], 321);
    EXPECT_FALSE(fs::exists(ffc));
}
