// The flat-field question that the dialog asks when it opens for a scan with a sensor that has no
// flat-field image: each answer, a failing download, the location that the settings file chooses,
// one and two sensors, what the Scan button allows afterwards; and the host disabling the source
// while one of the question's boxes runs its own loop.
#include "tests/support/DialogHarness.h"
#include "tests/support/Sensa2SimLibrary.h"
#include "tests/support/TempHome.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using qvtest::DialogHarness;

namespace
{

// What the source shows about a box beyond what the harness records of it.
struct ShownBox
{
    QString Title;
    QString Text;
    QMessageBox::Icon Icon;
    Qt::TextFormat Format;
    bool bHasParent;
    bool bFixedSize; // the window flags of a fixed-size dialog
};

// What the source shows of each message box in the application it watches, and an action on the box
// from the box's own loop before the harness answers it: watchers installed later run first, so this
// one's queued action runs before the harness's queued answer, which leaves a box that is no longer
// visible alone.
class BoxSpy
{
public:
    // On this application only, and no child of it: the source deletes its own application when it
    // is disabled, and the test still reads what was shown.
    explicit BoxSpy(QCoreApplication* pApplication)
    {
        m_Watcher.OnShowEvent = [this](QDialog* pDialog)
        {
            auto* pBox = static_cast<QMessageBox*>(pDialog);
            const Qt::WindowFlags flags = pBox->windowFlags();
            Shown.push_back({pBox->windowTitle(), pBox->text(), pBox->icon(), pBox->textFormat(),
                             pBox->parentWidget() != nullptr,
                             (flags & Qt::WindowType_Mask) == Qt::Dialog &&
                                 flags.testFlag(Qt::MSWindowsFixedSizeDialogHint)});
            return true;
        };
        m_Watcher.OnShown = [this](QDialog* pBox, int nBox)
        {
            if (OnShown)
                OnShown(static_cast<QMessageBox*>(pBox), std::size_t(nBox));
        };
        m_Watcher.Watch(pApplication);
    }

    // Runs, from the box's own loop, for the box shown as number nBox (from 0).
    std::function<void(QMessageBox* pBox, std::size_t nBox)> OnShown;
    std::vector<ShownBox> Shown;

private:
    qvtest::BoxWatcher m_Watcher;
};

const char* const kQuestionEnd =
    "Do you want to download it from device flash (this will takes several minutes) ?";

QString Question(const char* pszSensorName)
{
    return QStringLiteral("Calibration file not found for sensor (%1). %2")
        .arg(QString::fromLatin1(pszSensorName), QLatin1String(kQuestionEnd));
}

// A name with markup, an ampersand, a placeholder and letters beyond ASCII (the SDK's 8-bit text,
// Latin-1 bytes, as the sensor tab reads it too): the box shows it as it is.
const char* const kFirstName = "<b>Sensa</b> %2 & Gr\xF6\xDF"
                               "e";
const char* const kSecondName = "SENSA2 Two";

struct Sensor
{
    const char* pszId;
    const char* pszName;
    bool bHasFlatField;
};

class DialogFfc : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!harness.HasScreen())
            GTEST_SKIP() << "no X server for this x11 test (scripts/test.sh starts one)";
    }

    // The source loaded with the sensors (and the scenario's further lines), the settings files
    // written, the flat-field files of the sensors that have one written from their flash.
    void Load(const std::vector<Sensor>& sensors, int nFfcBankIndex = 0, const std::string& extra = "")
    {
        std::string scenario;
        for (const Sensor& sensor : sensors)
            scenario += std::string("sensor id=") + sensor.pszId + " name=\"" + sensor.pszName +
                        "\" size=64x48 type=6 exposure=manual\n";
        ASSERT_TRUE(harness.LoadSource(scenario + extra)) << harness.LastError();
        const std::string app = harness.Folder().AppFolder();
        harness.Folder().EnableLog();
        qvtest::WriteTextFile(app + "settings/settings.ini",
                              "[General]\nFfcBankIndex=" + std::to_string(nFfcBankIndex) + "\n");
        // Auto Scan on: a download must still start no scan.
        qvtest::WriteTextFile(app + "processing_parameters/processing.ini", "[%General]\nAutoScan=true\n");

        sim = std::make_unique<Sensa2SimLibrary>(harness.Folder().SdkLibrary());
        ASSERT_TRUE(sim->IsLoaded());
        for (std::size_t i = 0; i < sensors.size(); ++i)
            if (sensors[i].bHasFlatField)
                WriteFlatField(static_cast<int>(i), app + "sensors_ffc/" + sensors[i].pszId + ".FFC");
        // Back to the scenario as written: its scripted failures, an empty call log.
        ASSERT_EQ(sim->Reset(nullptr), 1);

        appId = harness.OpenSource();
        ASSERT_NE(appId, 0u) << harness.LastError();
    }

    void WriteFlatField(int nSensor, const std::string& path)
    {
        ASSERT_EQ(sim->InitLib(0), 1);
        Sensa2_DEVICE_ENTRY entries[8] = {};
        std::int32_t found = 8;
        ASSERT_EQ(sim->SearchDevices(entries, &found, 0x1FF), 1);
        ASSERT_GT(found, nSensor);
        SENSA2_HANDLE hDevice = nullptr;
        ASSERT_EQ(sim->OpenDevice(entries[nSensor], &hDevice, 0), 1);
        std::int32_t size = 0;
        ASSERT_EQ(sim->GetFfcSize(hDevice, &size), 1);
        std::string flash(static_cast<std::size_t>(size), '\0');
        ASSERT_EQ(sim->DownloadFfc(hDevice, tSensa2FfcLocation::Location0, flash.data(), size), 1);
        sim->CloseDevice(hDevice);
        qvtest::WriteTextFile(path, flash);
    }

    // Enabled with the dialog; the spy watches the application the dialog lives in.
    void EnableWithSpy()
    {
        const std::size_t nAnswered = harness.AnsweredBoxes().size();
        ASSERT_EQ(harness.Enable(appId, true), TWRC_SUCCESS);
        // The question comes from a timer, which only the pump's events run: nothing asked yet.
        ASSERT_EQ(harness.AnsweredBoxes().size(), nAnswered);
        spy = std::make_unique<BoxSpy>(QCoreApplication::instance());
    }

    // The location of each download the source asked the SDK for, in order.
    std::vector<int> Downloads() const
    {
        std::vector<int> locations;
        std::istringstream log(sim->CallLog());
        const std::string key = "location=";
        for (std::string line; std::getline(log, line);)
        {
            if (line.rfind("Sensa2_DownloadFfc(", 0) != 0)
                continue;
            const std::size_t at = line.find(key);
            locations.push_back(at == std::string::npos ? -1 : std::stoi(line.substr(at + key.size())));
        }
        return locations;
    }

    static QPushButton* Scan() { return qobject_cast<QPushButton*>(qvtest::FindWidget("pPushButton_Scan")); }
    static bool NoWaitCursor()
    {
        return qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
               QApplication::overrideCursor() == nullptr;
    }
    // Rounds of the application's loop in which nothing more may happen.
    void PumpRounds(int nRounds)
    {
        for (int i = 0; i < nRounds; ++i)
            harness.PumpHostOnce();
    }
    // The lines of the source's log that contain the text. The source's logger writes its file when
    // it is destroyed, with the last source closed: the source is closed here.
    int LogLinesAfterClosing(const std::string& text)
    {
        harness.Disable(appId);
        harness.Manager().Dsm().CloseSource(appId);
        const std::string log = qvtest::ReadTextFile(harness.Folder().LogPath());
        int nLines = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++nLines;
        return nLines;
    }

    DialogHarness harness;
    std::unique_ptr<Sensa2SimLibrary> sim;
    TW_UINT32 appId = 0;
    std::unique_ptr<BoxSpy> spy; // destroyed before the harness and its application
};

// ---- The question table -----------------------------------------------------------------------

enum class Answer
{
    Yes,
    Cancel,
    Escape,
    CloseBox
};

struct Row
{
    const char* pszName;
    std::vector<Sensor> sensors;
    Answer answer;
    int nFfcBankIndex;
    bool bFailDownload;                                 // the first download fails at the SDK
    std::vector<std::pair<const char*, QString>> boxes; // title and text, in order
    std::vector<int> downloads;                         // the locations downloaded
    bool bScanEnabled;
};

const QString kOk = QStringLiteral("Calibration file successfuly downloaded");
// With the SDK's own reason for the failure of the scenario's download.
const QString kError =
    QStringLiteral("Error downloading calibration file from device flash: flash read error");

const Sensor kFirstMissing{"001AB2FF", kFirstName, false};
const Sensor kFirstPresent{"001AB2FF", kFirstName, true};
const Sensor kSecondMissing{"00C0FFEE", kSecondName, false};
const Sensor kSecondPresent{"00C0FFEE", kSecondName, true};

const Row kRows[] = {
    {"YesLocation0",
     {kFirstMissing},
     Answer::Yes,
     0,
     false,
     {{"Warning", Question(kFirstName)}, {"Calibration file", kOk}},
     {0},
     true},
    {"YesLocation1",
     {kFirstMissing},
     Answer::Yes,
     1,
     false,
     {{"Warning", Question(kFirstName)}, {"Calibration file", kOk}},
     {1},
     true},
    {"Cancel", {kFirstMissing}, Answer::Cancel, 0, false, {{"Warning", Question(kFirstName)}}, {}, false},
    {"Escape", {kFirstMissing}, Answer::Escape, 0, false, {{"Warning", Question(kFirstName)}}, {}, false},
    {"BoxClosed",
     {kFirstMissing},
     Answer::CloseBox,
     0,
     false,
     {{"Warning", Question(kFirstName)}},
     {},
     false},
    {"DownloadFails",
     {kFirstMissing},
     Answer::Yes,
     0,
     true,
     {{"Warning", Question(kFirstName)}, {"Error", kError}},
     {0},
     false},
    {"TwoFirstMissing",
     {kFirstMissing, kSecondPresent},
     Answer::Yes,
     0,
     false,
     {{"Warning", Question(kFirstName)}, {"Calibration file", kOk}},
     {0},
     true},
    {"TwoSecondMissing",
     {kFirstPresent, kSecondMissing},
     Answer::Yes,
     1,
     false,
     {{"Warning", Question(kSecondName)}, {"Calibration file", kOk}},
     {1},
     true},
    {"TwoBothMissingYes",
     {kFirstMissing, kSecondMissing},
     Answer::Yes,
     0,
     false,
     {{"Warning", Question(kFirstName)},
      {"Calibration file", kOk},
      {"Warning", Question(kSecondName)},
      {"Calibration file", kOk}},
     {0, 0},
     true},
    {"TwoBothMissingCancel",
     {kFirstMissing, kSecondMissing},
     Answer::Cancel,
     0,
     false,
     {{"Warning", Question(kFirstName)}},
     {},
     false},
    {"TwoBothMissingFirstFails",
     {kFirstMissing, kSecondMissing},
     Answer::Yes,
     0,
     true,
     {{"Warning", Question(kFirstName)}, {"Error", kError}},
     {0},
     false},
};

void PrintTo(const Row& row, std::ostream* pStream)
{
    *pStream << row.pszName;
}

class DialogFfcQuestion : public DialogFfc, public ::testing::WithParamInterface<Row>
{
};

TEST_P(DialogFfcQuestion, AsksSensorBySensorAndEnablesScanOnlyWhenEveryOneHasItsFile)
{
    const Row& row = GetParam();
    Load(row.sensors, row.nFfcBankIndex,
         row.bFailDownload ? "fail function=Sensa2_DownloadFfc sensor=0 count=1 text=\"flash read error\"\n"
                           : "");
    if (HasFatalFailure())
        return;
    EnableWithSpy();
    if (HasFatalFailure())
        return;
    switch (row.answer)
    {
    case Answer::Yes:
        harness.AnswerBoxesWith("Yes"); // the boxes without Yes get their default, OK
        break;
    case Answer::Cancel:
        harness.AnswerBoxesWith("Cancel");
        break;
    case Answer::Escape:
    case Answer::CloseBox:
        spy->OnShown = [&row](QMessageBox* pBox, std::size_t)
        {
            if (row.answer == Answer::CloseBox)
            {
                pBox->close();
                return;
            }
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(pBox, &escape);
        };
        break;
    }

    // Everything happens inside one round of the loop; a few more rounds show nothing further
    // (no further question, no scan of Auto Scan's).
    ASSERT_TRUE(harness.PumpHostUntil([&] { return spy->Shown.size() >= row.boxes.size(); }));
    PumpRounds(20);

    ASSERT_EQ(spy->Shown.size(), row.boxes.size());
    for (std::size_t i = 0; i < row.boxes.size(); ++i)
    {
        SCOPED_TRACE("box " + std::to_string(i));
        const ShownBox& box = spy->Shown[i];
        EXPECT_EQ(box.Title, QString::fromLatin1(row.boxes[i].first));
        EXPECT_EQ(box.Text, row.boxes[i].second);
        if (box.Title == "Warning")
        {
            // The question: no parent, a fixed-size dialog, the sensor's name as plain text.
            EXPECT_EQ(box.Icon, QMessageBox::Warning);
            EXPECT_FALSE(box.bHasParent);
            EXPECT_TRUE(box.bFixedSize);
            EXPECT_EQ(box.Format, Qt::PlainText);
        }
        else
        {
            EXPECT_EQ(box.Icon, box.Title == "Error" ? QMessageBox::Critical : QMessageBox::Information);
            EXPECT_TRUE(box.bHasParent); // the dialog
            EXPECT_EQ(box.Format, Qt::PlainText);
        }
    }
    // The harness recorded what it answered with the same texts.
    for (std::size_t i = 0; i < harness.AnsweredBoxes().size(); ++i)
        EXPECT_EQ(harness.AnsweredBoxes()[i].Text, row.boxes[i].second);

    EXPECT_EQ(Downloads(), row.downloads);
    ASSERT_NE(Scan(), nullptr);
    EXPECT_TRUE(Scan()->isVisible());
    EXPECT_EQ(Scan()->isEnabled(), row.bScanEnabled);
    EXPECT_EQ(sim->CountCalls("Sensa2_ArmDevice"), 0);
    EXPECT_TRUE(NoWaitCursor());
    qvtest::SaveWindows("after");

    // The Scan button, when enabled, scans the downloaded sensors.
    if (row.bScanEnabled)
    {
        Scan()->click();
        EXPECT_TRUE(harness.PumpHostUntil([&] { return sim->WaitArmed(0, 0) == 1; }));
    }
    EXPECT_EQ(LogLinesAfterClosing("MainForm::DownloadFfcFromFlash User cancelled FFC download"),
              row.answer == Answer::Yes ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, DialogFfcQuestion, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info)
                         { return std::string(info.param.pszName); });

// ---- A flat-field image that cannot be stored -------------------------------------------------

// The file cannot be written (here its folder is gone; for a user outside the group that may change
// the shared data, it is refused): the image is loaded all the same, the box says for how long and
// why, and Scan scans.
TEST_F(DialogFfc, AnImageThatCannotBeStoredIsLoadedForTheSessionAndTheBoxSaysWhy)
{
    Load({kFirstMissing});
    if (HasFatalFailure())
        return;
    const std::string folder = harness.Folder().AppFolder() + "sensors_ffc";
    std::filesystem::remove_all(folder);
    EnableWithSpy();
    if (HasFatalFailure())
        return;
    harness.AnswerBoxesWith("Yes");
    ASSERT_TRUE(harness.PumpHostUntil([&] { return spy->Shown.size() >= 2; }));
    PumpRounds(20);

    ASSERT_EQ(spy->Shown.size(), 2u);
    const ShownBox& box = spy->Shown[1];
    EXPECT_EQ(box.Title, "Calibration file");
    EXPECT_EQ(box.Text, kOk +
                            "\n\nIt is loaded into the sensor for this session only, and will be downloaded "
                            "again next time, as it could not be stored: " +
                            QString::fromStdString(folder) + "/001AB2FF.FFC: No such file or directory");
    EXPECT_EQ(box.Icon, QMessageBox::Warning);
    EXPECT_EQ(box.Format, Qt::PlainText);
    EXPECT_TRUE(box.bHasParent);
    ASSERT_NE(Scan(), nullptr);
    EXPECT_TRUE(Scan()->isEnabled());
    EXPECT_TRUE(NoWaitCursor());
    Scan()->click();
    EXPECT_TRUE(harness.PumpHostUntil([&] { return sim->WaitArmed(0, 0) == 1; }));
    EXPECT_EQ(LogLinesAfterClosing("::LoadFfc error opening file " + folder +
                                   "/001AB2FF.FFC: No such file or directory"),
              1);
}

// ---- The host disables the source while a box is open -----------------------------------------

struct DisableCase
{
    const char* pszName;
    bool bHostQt;     // the host runs its own Qt application, whose loop calls nothing of ours
    std::size_t nBox; // the box during which the host disables: 0 the question, 1 the success box
};

void PrintTo(const DisableCase& param, std::ostream* pStream)
{
    *pStream << param.pszName;
}

class DialogFfcDisabled : public DialogFfc, public ::testing::WithParamInterface<DisableCase>
{
};

// Without Qt of its own the host's disabling comes inside the triplet that runs the box's loop: the
// dialog is retired and deleted later. A host with its own Qt disables from its own loop: the dialog
// is deleted at once, under the box. Either way nothing of the dialog or the sensors is used after,
// no further sensor is asked, no cursor is left, and the next enabling asks again.
TEST_P(DialogFfcDisabled, StopsWithoutTouchingTheDialogOrTheSensors)
{
    const DisableCase& param = GetParam();
    if (param.bHostQt)
        harness.MakeHostApplication();
    Load({kFirstMissing, kSecondMissing});
    if (HasFatalFailure())
        return;
    EnableWithSpy();
    if (HasFatalFailure())
        return;
    harness.AnswerBoxesWith("Yes");
    bool bDisabled = false;
    bool bBoxLeftShown = false;
    spy->OnShown = [&](QMessageBox* pBox, std::size_t nBox)
    {
        if (nBox != param.nBox)
            return;
        const QPointer<QMessageBox> box(pBox);
        bDisabled = harness.Disable(appId) == TWRC_SUCCESS;
        // The disable closes the box before it returns, whether it retired the dialog or deleted it.
        bBoxLeftShown = box && box->isVisible();
    };

    ASSERT_TRUE(harness.PumpHostUntil([&] { return bDisabled && spy->Shown.size() > param.nBox; }));
    PumpRounds(20);

    EXPECT_FALSE(bBoxLeftShown);
    EXPECT_EQ(spy->Shown.size(), param.nBox + 1) << "no further box after the disabling";
    EXPECT_EQ(Downloads(), param.nBox == 0 ? std::vector<int>{} : std::vector<int>{0});
    EXPECT_EQ(qvtest::FindWidget("MainForm"), nullptr);
    EXPECT_TRUE(NoWaitCursor());

    // Enabled again: a new dialog asks about the sensors that still have no flat-field image.
    harness.AnswerBoxesWith("Cancel");
    EnableWithSpy();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(harness.PumpHostUntil(
        [&]
        { return !harness.AnsweredBoxes().empty() && harness.AnsweredBoxes().back().Button == "Cancel"; }));
    EXPECT_EQ(harness.AnsweredBoxes().back().Text, Question(param.nBox == 0 ? kFirstName : kSecondName));
}

INSTANTIATE_TEST_SUITE_P(Cases, DialogFfcDisabled,
                         ::testing::Values(DisableCase{"OwnQtDuringQuestion", false, 0},
                                           DisableCase{"OwnQtDuringSuccessBox", false, 1},
                                           DisableCase{"HostQtDuringQuestion", true, 0},
                                           DisableCase{"HostQtDuringSuccessBox", true, 1}),
                         [](const ::testing::TestParamInfo<DisableCase>& info)
                         { return std::string(info.param.pszName); });

} // namespace
