// The dialog's sensor tab through our manager and the built source: the page filled for one and two
// sensors (names as plain text), each widget's field as the parameter file receives it, switching
// and Cancel, Apply failing at the SDK or at the file, Apply against a running scan (stopped,
// applied, re-armed, the image of the new size and resolution), Save in setup with a failing Apply,
// pictures.
#include "tests/support/DialogHarness.h"
#include "tests/support/EndToEnd.h"
#include "tests/support/ParameterFiles.h"
#include "tests/support/Sensa2SimLibrary.h"
#include "tests/support/SignalConnections.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using qvtest::DialogHarness;
using qvtest::Fields;
using qvtest::ReadParameterFile;
using qvtest::WriteParameterFile;

enum Field
{
    IntegrationMode = 0,
    IntegrationTime = 1,
    Binning = 2,
    TriggerMode = 3,
    XvisDetectionThreshold = 4,
    ChainOffsetSelection = 5,
    ManualChainOffset = 6,
    AutoRearm = 7,
    Gain = 8,
    Param9 = 9,
    Param16 = 16,
    DoseOptimization = 17
};

// Parameters that every box can show: no item, range or clamp in the way.
Fields PlainFields(std::int32_t seed)
{
    Fields fields{};
    fields[IntegrationMode] = 0;
    fields[IntegrationTime] = 500 + seed;
    fields[Binning] = 0;
    fields[TriggerMode] = 0;
    fields[XvisDetectionThreshold] = 100;
    fields[ChainOffsetSelection] = 0;
    fields[ManualChainOffset] = 10 + seed;
    fields[AutoRearm] = 0;
    fields[Gain] = 2;
    for (int i = Param9; i <= Param16; ++i)
        fields[i] = 1000 * seed + i; // no widget: passed through unchanged
    fields[DoseOptimization] = 0;
    return fields;
}

const char* const kSerial1 = "001AB2FF";
const char* const kSerial2 = "001AB300";

class SensorTab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_Harness.HasScreen())
            GTEST_SKIP() << "no X server for this x11 test (scripts/test.sh starts one)";
    }
    void TearDown() override
    {
        // No wait cursor of a click or of Apply is left.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        {
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        }
    }

    // Loads the source on the scenario; processing.ini gets Auto Scan as given, every sensor of the
    // list `withFlatField` its flat-field file, and each pair of `parameterFiles` its parameter file.
    void Load(const std::string& scenario, bool bAutoScan, const std::vector<std::string>& withFlatField,
              const std::vector<std::pair<std::string, Fields>>& parameterFiles = {})
    {
#ifdef QV_SERIAL_OPENCV
        cv::setNumThreads(1); // the bridge's OpenCV pool is invisible to ThreadSanitizer
#endif
        ASSERT_TRUE(m_Harness.LoadSource(scenario)) << m_Harness.LastError();
        m_pSim = std::make_unique<Sensa2SimLibrary>(m_Harness.Folder().SdkLibrary());
        ASSERT_TRUE(m_pSim->IsLoaded());
        const std::string app = m_Harness.Folder().AppFolder();
        for (const char* sub : {"processing_parameters", "sensors_ffc", "sensors_parameters"})
            std::filesystem::create_directories(app + sub);
        qvtest::WriteTextFile(app + "processing_parameters/processing.ini",
                              std::string("[%General]\nAutoScan=") + (bAutoScan ? "true" : "false") +
                                  "\n[Image]\nXferCount=1\nXferCountInfinite=false\n");
        WriteFlatFields(scenario, withFlatField);
        for (const auto& [serial, fields] : parameterFiles)
            WriteParameterFile(ParameterFile(serial), fields);
    }

    // The flat-field images as the source downloads them from the sensors' flash.
    void WriteFlatFields(const std::string& scenario, const std::vector<std::string>& serials)
    {
        if (serials.empty())
            return;
        ASSERT_EQ(m_pSim->InitLib(0), 1);
        Sensa2_DEVICE_ENTRY entries[8] = {};
        std::int32_t found = 8;
        ASSERT_EQ(m_pSim->SearchDevices(entries, &found, 0x1FF), 1);
        for (std::int32_t i = 0; i < found && i < static_cast<std::int32_t>(serials.size()); ++i)
        {
            SENSA2_HANDLE hDevice = nullptr;
            ASSERT_EQ(m_pSim->OpenDevice(entries[i], &hDevice, 0), 1);
            std::int32_t size = 0;
            ASSERT_EQ(m_pSim->GetFfcSize(hDevice, &size), 1);
            std::vector<char> flash(static_cast<std::size_t>(size));
            ASSERT_EQ(m_pSim->DownloadFfc(hDevice, tSensa2FfcLocation::Location0, flash.data(), size), 1);
            m_pSim->CloseDevice(hDevice);
            qvtest::WriteTextFile(m_Harness.Folder().AppFolder() + "sensors_ffc/" + serials[i] + ".FFC",
                                  std::string(flash.begin(), flash.end()));
        }
        ASSERT_TRUE(m_pSim->LoadScenario(scenario));
    }

    std::string ParameterFile(const std::string& serial) const
    {
        return m_Harness.Folder().AppFolder() + "sensors_parameters/" + serial + ".bin";
    }

    // Opened and enabled with the dialog (setup or acquisition).
    void Enable(bool bSetup = false)
    {
        m_App = m_Harness.OpenSource();
        ASSERT_NE(m_App, 0u) << m_Harness.LastError();
        ASSERT_EQ(bSetup ? m_Harness.EnableForSetup(m_App) : m_Harness.Enable(m_App, true), TWRC_SUCCESS);
        ASSERT_NE(Dialog(), nullptr);
    }

    static QWidget* Dialog()
    {
        return qvtest::FindWidget(QStringLiteral("MainForm"));
    }
    template <typename T> static T* Find(const char* pszName)
    {
        QWidget* pDialog = Dialog();
        T* pWidget = pDialog != nullptr ? pDialog->findChild<T*>(QLatin1String(pszName)) : nullptr;
        EXPECT_NE(pWidget, nullptr) << pszName;
        return pWidget;
    }
    static QString State()
    {
        return Find<QLineEdit>("lineEditSensorState")->text();
    }
    static bool ApplyEnabled()
    {
        return Find<QPushButton>("pushButtonApply")->isEnabled() &&
               Find<QPushButton>("pushButtonCancel")->isEnabled();
    }
    static void ShowSensor(int index)
    {
        Find<QRadioButton>(index == 0 ? "radioButtonSensor1" : "radioButtonSensor2")->click();
    }
    static void Pick(const char* pszCombo, int value)
    {
        QComboBox* pCombo = Find<QComboBox>(pszCombo);
        const int index = pCombo->findData(value);
        ASSERT_GE(index, 0) << pszCombo << " has no item " << value;
        pCombo->setCurrentIndex(index);
    }
    bool Armed(int sensor)
    {
        return m_pSim->WaitArmed(sensor, 10000) == 1;
    }

    // The current value of ICAP_XRESOLUTION or ICAP_YRESOLUTION (dots per inch) as the application
    // reads it.
    TW_FIX32 CurrentResolution(TW_UINT16 cap)
    {
        TW_CAPABILITY request{};
        request.Cap = cap;
        request.ConType = static_cast<TW_UINT16>(TWON_DONTCARE32);
        EXPECT_EQ(m_Harness.Manager().Call(m_App, DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &request),
                  TWRC_SUCCESS);
        TW_FIX32 value{};
        if (request.hContainer == nullptr)
            return value;
        dsm::MemoryTable& memory = m_Harness.Manager().Dsm().Memory();
        EXPECT_EQ(request.ConType, TWON_ONEVALUE);
        std::memcpy(&value, static_cast<const std::uint8_t*>(memory.Lock(request.hContainer)) + 2,
                    sizeof value);
        memory.Unlock(request.hContainer);
        memory.Free(request.hContainer);
        return value;
    }
    void ExpectResolution(TW_INT16 whole, TW_UINT16 frac, const char* pszWhen)
    {
        for (const TW_UINT16 cap : {ICAP_XRESOLUTION, ICAP_YRESOLUTION})
        {
            const TW_FIX32 value = CurrentResolution(cap);
            const TW_INT16 gotWhole = value.Whole;
            const TW_UINT16 gotFrac = value.Frac;
            EXPECT_EQ(gotWhole, whole) << pszWhen << " capability " << cap;
            EXPECT_EQ(gotFrac, frac) << pszWhen << " capability " << cap;
        }
    }

    // The image of a native transfer as the application receives it, and the end of the transfers.
    // The bitmap must state `pixelsPerMetre`.
    qvtest::Pixels TransferNative(std::uint32_t pixelsPerMetre = qvtest::kNativePixelsPerMetre)
    {
        qvtest::Pixels pixels;
        TW_MEMREF hImage = nullptr;
        EXPECT_EQ(m_Harness.Manager().Call(m_App, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hImage),
                  TWRC_XFERDONE);
        if (hImage != nullptr)
        {
            dsm::MemoryTable& memory = m_Harness.Manager().Dsm().Memory();
            const auto* p = static_cast<const std::uint8_t*>(memory.Lock(hImage));
            pixels = qvtest::DecodeDib(p, memory.BlockSize(hImage).value_or(0), pixelsPerMetre);
            memory.Unlock(hImage);
            memory.Free(hImage);
        }
        TW_PENDINGXFERS xfers{};
        EXPECT_EQ(m_Harness.Manager().Call(m_App, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &xfers),
                  TWRC_SUCCESS);
        return pixels;
    }

    DialogHarness m_Harness;
    std::unique_ptr<Sensa2SimLibrary> m_pSim; // the SDK the source loaded; goes before the harness
    TW_UINT32 m_App = 0;
};

const std::string kTwoSensors = std::string("sensor id=") + kSerial1 +
                                " size=150x200 type=6 exposure=manual\n" + "sensor id=" + kSerial2 +
                                " size=150x200 type=6 exposure=manual\n";

// ---- Filling and showing ------------------------------------------------------------------------

struct ComboCase
{
    const char* pszName;
    std::vector<std::pair<const char*, int>> items;
};

TEST_F(SensorTab, OneSensorFillsEveryBoxAndShowsItsNameAsPlainText)
{
    // A name that rich text would turn into bold type and an image.
    ASSERT_NO_FATAL_FAILURE(Load(std::string("sensor name=\"<b>Bold</b> & <img src=x.png>\" id=") + kSerial1 +
                                     " size=150x200 type=6 exposure=manual\n",
                                 false, {kSerial1}, {{kSerial1, PlainFields(1)}}));
    ASSERT_NO_FATAL_FAILURE(Enable());

    EXPECT_TRUE(Find<QRadioButton>("radioButtonSensor1")->isChecked());
    EXPECT_FALSE(Find<QRadioButton>("radioButtonSensor2")->isEnabled());
    EXPECT_FALSE(Find<QRadioButton>("radioButtonSize1")->isEnabled());
    EXPECT_FALSE(Find<QRadioButton>("radioButtonSize2")->isEnabled());
    EXPECT_TRUE(Find<QRadioButton>("radioButtonSize1")->isChecked()); // type 6
    QLabel* pName = Find<QLabel>("labelDeviceName");
    EXPECT_EQ(pName->text(), "<b>Bold</b> & <img src=x.png>");
    EXPECT_EQ(pName->textFormat(), Qt::PlainText);
    EXPECT_EQ(Find<QLabel>("labelSerialNumber")->text(), kSerial1);
    EXPECT_EQ(Find<QLabel>("labelSerialNumber")->textFormat(), Qt::PlainText);

    const std::vector<ComboCase> combos = {
        {"comboBoxIntegrationMode",
         {{"TWI_adjustment", 0}, {"X detection duration", 1}, {"Max betwween TWI and X detection", 2}}},
        {"comboBoxBinning", {{"No binning", 0}, {"Binning 2x2", 1}}},
        {"comboBoxTriggerMode", {{"XVIS_detection", 0}, {"TWI_request_detection", 1}}},
        {"comboBoxXvisDetectionThreshold",
         {{"0 mV", 0},
          {"20 mV", 20},
          {"40 mV", 40},
          {"60 mV", 60},
          {"80 mV", 80},
          {"100 mV", 100},
          {"120 mV", 120},
          {"140 mV", 140},
          {"160 mV", 160},
          {"180 mV", 180},
          {"200 mV", 200},
          {"250 mV", 250},
          {"300 mV", 300},
          {"400 mV", 400},
          {"550 mV", 550},
          {"800 mV", 800}}},
        {"comboBoxChainOffsetSelection", {{"Computed_by_COC", 0}, {"Manual", 1}}},
        {"comboBoxGain",
         {{"x1.0", 0},
          {"x1.14", 1},
          {"x1.32", 2},
          {"x1.59", 3},
          {"x2.0", 4},
          {"x2.67", 5},
          {"x4.0", 6},
          {"x8.0", 7}}},
        {"comboBoxDoseOptimization", {{"Low Dose", 0}, {"Extended Dose", 1}}},
    };
    for (const ComboCase& combo : combos)
    {
        QComboBox* pCombo = Find<QComboBox>(combo.pszName);
        ASSERT_EQ(pCombo->count(), static_cast<int>(combo.items.size())) << combo.pszName;
        for (int i = 0; i < pCombo->count(); ++i)
        {
            EXPECT_EQ(pCombo->itemText(i), combo.items[i].first) << combo.pszName;
            EXPECT_EQ(pCombo->itemData(i).toInt(), combo.items[i].second) << combo.pszName;
        }
    }
    QSpinBox* pTime = Find<QSpinBox>("spinBoxIntegrationTime");
    EXPECT_EQ(pTime->minimum(), 0);
    EXPECT_EQ(pTime->maximum(), 29175);
    QSpinBox* pOffset = Find<QSpinBox>("spinBoxManualChainOffset");
    EXPECT_EQ(pOffset->minimum(), -250);
    EXPECT_EQ(pOffset->maximum(), 249);

    // The sensor's parameters, shown; nothing pending.
    const Fields fields = PlainFields(1);
    EXPECT_EQ(pTime->value(), fields[IntegrationTime]);
    EXPECT_EQ(pOffset->value(), fields[ManualChainOffset]);
    EXPECT_FALSE(pOffset->isEnabled()); // computed chain offset
    EXPECT_EQ(Find<QComboBox>("comboBoxXvisDetectionThreshold")->currentData().toInt(), 100);
    EXPECT_EQ(Find<QComboBox>("comboBoxGain")->currentData().toInt(), 2);
    EXPECT_FALSE(ApplyEnabled());
}

// Two sensors: both offered, each shown with its own name, serial and size; a type the page does
// not know leaves the size shown before. Stored values that no box can show as they are: a
// threshold without an item keeps its value, values outside a spin box's range are clamped and the
// clamped value is the one applied.
TEST_F(SensorTab, TwoSensorsEachShownWithItsOwnInformationAndStoredValues)
{
    Fields first = PlainFields(1);
    first[XvisDetectionThreshold] = 30; // no item carries it
    first[IntegrationTime] = 40000;     // above 29175
    first[ManualChainOffset] = -300;    // below -250
    first[ChainOffsetSelection] = 1;
    ASSERT_NO_FATAL_FAILURE(Load(
        std::string("sensor name=\"Caf\xE9\" id=") + kSerial1 + " size=150x200 type=5 exposure=manual\n" +
            "sensor name=\"Other\" id=" + kSerial2 + " size=150x200 type=7 exposure=manual\n",
        false, {kSerial1, kSerial2}, {{kSerial1, first}, {kSerial2, PlainFields(2)}}));
    ASSERT_NO_FATAL_FAILURE(Enable());

    EXPECT_TRUE(Find<QRadioButton>("radioButtonSensor1")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>("radioButtonSensor2")->isEnabled());
    // The SDK's bytes taken as Latin-1.
    EXPECT_EQ(Find<QLabel>("labelDeviceName")->text(), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_TRUE(Find<QRadioButton>("radioButtonSize2")->isChecked()); // type 5
    EXPECT_EQ(Find<QSpinBox>("spinBoxIntegrationTime")->value(), 29175);
    EXPECT_EQ(Find<QSpinBox>("spinBoxManualChainOffset")->value(), -250);
    EXPECT_TRUE(Find<QSpinBox>("spinBoxManualChainOffset")->isEnabled());            // manual chain offset
    EXPECT_EQ(Find<QComboBox>("comboBoxXvisDetectionThreshold")->currentIndex(), 0); // unchanged

    ShowSensor(1);
    EXPECT_EQ(Find<QLabel>("labelDeviceName")->text(), "Other");
    EXPECT_EQ(Find<QLabel>("labelSerialNumber")->text(), kSerial2);
    EXPECT_TRUE(Find<QRadioButton>("radioButtonSize2")->isChecked()); // type 7: as before
    EXPECT_FALSE(Find<QSpinBox>("spinBoxManualChainOffset")->isEnabled());
    EXPECT_EQ(Find<QSpinBox>("spinBoxIntegrationTime")->value(), PlainFields(2)[IntegrationTime]);
    EXPECT_FALSE(ApplyEnabled());

    // An edit of sensor 2, then Apply: sensor 1's file gets the values its boxes show, the
    // threshold without an item as stored; Param9 to Param16 pass through.
    Pick("comboBoxGain", 5);
    ASSERT_TRUE(ApplyEnabled());
    Find<QPushButton>("pushButtonApply")->click();
    EXPECT_FALSE(ApplyEnabled());
    Fields written{};
    ASSERT_TRUE(ReadParameterFile(ParameterFile(kSerial1), written));
    Fields expected = first;
    expected[IntegrationTime] = 29175;
    expected[ManualChainOffset] = -250;
    EXPECT_EQ(written, expected);
    ASSERT_TRUE(ReadParameterFile(ParameterFile(kSerial2), written));
    expected = PlainFields(2);
    expected[Gain] = 5;
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(m_Harness.AnsweredBoxes().empty());
}

// ---- Editing ----------------------------------------------------------------------------------

struct WidgetCase
{
    const char* pszWidget;
    std::function<void()> edit; // as the user's input would change it
    Field field;
    std::int32_t value;
};

// Each widget, changed on the shown sensor (sensor 2), reaches its own field of sensor 2 only.
TEST_F(SensorTab, EachWidgetEditsItsFieldOfTheShownSensor)
{
    ASSERT_NO_FATAL_FAILURE(Load(kTwoSensors, false, {kSerial1, kSerial2},
                                 {{kSerial1, PlainFields(1)}, {kSerial2, PlainFields(2)}}));
    ASSERT_NO_FATAL_FAILURE(Enable());
    ShowSensor(1);
    const std::vector<WidgetCase> cases = {
        {"comboBoxIntegrationMode", [] { Pick("comboBoxIntegrationMode", 2); }, IntegrationMode, 2},
        {"spinBoxIntegrationTime", [] { Find<QSpinBox>("spinBoxIntegrationTime")->setValue(1234); },
         IntegrationTime, 1234},
        {"comboBoxBinning", [] { Pick("comboBoxBinning", 1); }, Binning, 1},
        {"comboBoxTriggerMode", [] { Pick("comboBoxTriggerMode", 1); }, TriggerMode, 1},
        {"comboBoxXvisDetectionThreshold", [] { Pick("comboBoxXvisDetectionThreshold", 550); },
         XvisDetectionThreshold, 550},
        {"comboBoxChainOffsetSelection", [] { Pick("comboBoxChainOffsetSelection", 1); },
         ChainOffsetSelection, 1},
        {"spinBoxManualChainOffset", [] { Find<QSpinBox>("spinBoxManualChainOffset")->setValue(-77); },
         ManualChainOffset, -77},
        {"checkBoxAutoRearm", [] { Find<QCheckBox>("checkBoxAutoRearm")->click(); }, AutoRearm, 1},
        {"comboBoxGain", [] { Pick("comboBoxGain", 7); }, Gain, 7},
        {"comboBoxDoseOptimization", [] { Pick("comboBoxDoseOptimization", 1); }, DoseOptimization, 1},
    };
    Fields expected = PlainFields(2);
    for (const WidgetCase& c : cases)
    {
        SCOPED_TRACE(c.pszWidget);
        ASSERT_FALSE(ApplyEnabled());
        c.edit();
        EXPECT_TRUE(ApplyEnabled());
        Find<QPushButton>("pushButtonApply")->click();
        expected[c.field] = c.value;
        Fields written{};
        ASSERT_TRUE(ReadParameterFile(ParameterFile(kSerial2), written));
        EXPECT_EQ(written, expected);
        ASSERT_TRUE(ReadParameterFile(ParameterFile(kSerial1), written));
        EXPECT_EQ(written, PlainFields(1));
    }
    // "Manual" enabled the offset box; the check box unticked stores 0 again.
    EXPECT_TRUE(Find<QSpinBox>("spinBoxManualChainOffset")->isEnabled());
    Find<QCheckBox>("checkBoxAutoRearm")->click();
    Find<QPushButton>("pushButtonApply")->click();
    Fields written{};
    ASSERT_TRUE(ReadParameterFile(ParameterFile(kSerial2), written));
    EXPECT_EQ(written[AutoRearm], 0);
    // Back on sensor 1, whose selection is computed: the offset box is disabled.
    ShowSensor(0);
    EXPECT_FALSE(Find<QSpinBox>("spinBoxManualChainOffset")->isEnabled());
}

// Each widget of the tab is connected to the dialog exactly once (a connection made twice runs its
// slot twice: Apply would apply and re-arm twice), with the signal whose argument its slot reads.
TEST_F(SensorTab, EachWidgetReachesTheDialogThroughOneConnection)
{
    ASSERT_NO_FATAL_FAILURE(Load(kTwoSensors, false, {kSerial1, kSerial2},
                                 {{kSerial1, PlainFields(1)}, {kSerial2, PlainFields(2)}}));
    ASSERT_NO_FATAL_FAILURE(Enable());
    std::map<std::string, int> expected;
    for (const char* pszRadio : {"radioButtonSensor1", "radioButtonSensor2"})
        expected[std::string(pszRadio) + ".toggled(bool)"] = 1;
    for (const char* pszCombo : {"comboBoxIntegrationMode", "comboBoxBinning", "comboBoxTriggerMode",
                                 "comboBoxXvisDetectionThreshold", "comboBoxChainOffsetSelection",
                                 "comboBoxGain", "comboBoxDoseOptimization"})
        expected[std::string(pszCombo) + ".currentIndexChanged(int)"] = 1;
    for (const char* pszBox : {"spinBoxIntegrationTime", "spinBoxManualChainOffset"})
        expected[std::string(pszBox) + ".valueChanged(int)"] = 1;
    expected["checkBoxAutoRearm.stateChanged(int)"] = 1;
    for (const char* pszButton : {"pushButtonApply", "pushButtonCancel"})
        expected[std::string(pszButton) + ".clicked(bool)"] = 1;

    EXPECT_EQ(qvtest::TakeConnections(Find<QWidget>("tabSensor"), Dialog()), expected);
}

// Edits of both sensors survive switching; the switch disables Apply and Cancel until the next
// edit; Cancel drops the edits of both; the sensors never saw them.
TEST_F(SensorTab, SwitchingKeepsTheEditsOfBothAndCancelDropsThem)
{
    ASSERT_NO_FATAL_FAILURE(Load(kTwoSensors, false, {kSerial1, kSerial2},
                                 {{kSerial1, PlainFields(1)}, {kSerial2, PlainFields(2)}}));
    ASSERT_NO_FATAL_FAILURE(Enable());
    m_pSim->ClearCallLog();
    Pick("comboBoxGain", 6);
    EXPECT_TRUE(ApplyEnabled());
    ShowSensor(1);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(Find<QComboBox>("comboBoxGain")->currentData().toInt(), 2);
    Pick("comboBoxBinning", 1);
    ShowSensor(0);
    EXPECT_EQ(Find<QComboBox>("comboBoxGain")->currentData().toInt(), 6);
    EXPECT_EQ(Find<QComboBox>("comboBoxBinning")->currentData().toInt(), 0);
    Find<QSpinBox>("spinBoxIntegrationTime")->setValue(700);
    ASSERT_TRUE(ApplyEnabled());

    Find<QPushButton>("pushButtonCancel")->click();
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(Find<QComboBox>("comboBoxGain")->currentData().toInt(), 2);
    EXPECT_EQ(Find<QSpinBox>("spinBoxIntegrationTime")->value(), PlainFields(1)[IntegrationTime]);
    ShowSensor(1);
    EXPECT_EQ(Find<QComboBox>("comboBoxBinning")->currentData().toInt(), 0);
    EXPECT_EQ(m_pSim->CountCalls("Sensa2_SetParameters"), 0);
    Fields written{};
    ASSERT_TRUE(ReadParameterFile(ParameterFile(kSerial2), written));
    EXPECT_EQ(written, PlainFields(2));
}

// ---- Apply failing ----------------------------------------------------------------------------

struct FailureCase
{
    const char* pszName;
    int nSetFails;  // sensor whose parameters the SDK refuses, or -1
    int nSaveFails; // sensor whose parameter file cannot be written, or -1
    const char* pszText;
};

class SensorTabApplyFailure : public SensorTab, public ::testing::WithParamInterface<FailureCase>
{
};

// One box, the text of the worst failure with the file not written; afterwards the page shows what
// the sensors hold: the new binning where it was applied, the old one where it was refused. A refused
// sensor's file keeps its old parameters.
TEST_P(SensorTabApplyFailure, OneBoxAndThePageShowsWhatTheSensorsHold)
{
    const FailureCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(kTwoSensors, false, {kSerial1, kSerial2},
                                 {{kSerial1, PlainFields(1)}, {kSerial2, PlainFields(2)}}));
    ASSERT_NO_FATAL_FAILURE(Enable());
    // The file's name taken by a folder: nobody, root included, can write it.
    if (c.nSaveFails >= 0)
    {
        const std::string file = ParameterFile(c.nSaveFails == 0 ? kSerial1 : kSerial2);
        std::filesystem::remove(file);
        std::filesystem::create_directory(file);
    }
    if (c.nSetFails >= 0)
    {
        ASSERT_EQ(m_pSim->FailCall("Sensa2_SetParameters", c.nSetFails, 1, "parameters refused"), 1);
    }
    Pick("comboBoxBinning", 1);
    ShowSensor(1);
    Pick("comboBoxBinning", 1);
    Find<QPushButton>("pushButtonApply")->click();

    ASSERT_EQ(m_Harness.AnsweredBoxes().size(), 1u);
    EXPECT_EQ(m_Harness.AnsweredBoxes()[0].Title, "Error");
    // A file not written is named, with the reason.
    const std::string text = c.nSaveFails < 0 ? c.pszText
                                              : std::string(c.pszText) + ": " +
                                                    ParameterFile(c.nSaveFails == 0 ? kSerial1 : kSerial2) +
                                                    ": not a regular file";
    EXPECT_EQ(m_Harness.AnsweredBoxes()[0].Text.toStdString(), text);
    EXPECT_FALSE(ApplyEnabled());
    for (int sensor = 0; sensor < 2; ++sensor)
    {
        SCOPED_TRACE(sensor);
        ShowSensor(sensor);
        const bool bRefused = sensor == c.nSetFails;
        EXPECT_EQ(Find<QComboBox>("comboBoxBinning")->currentData().toInt(), bRefused ? 0 : 1);
        if (sensor == c.nSaveFails)
            continue;
        Fields written{};
        ASSERT_TRUE(ReadParameterFile(ParameterFile(sensor == 0 ? kSerial1 : kSerial2), written));
        EXPECT_EQ(written[Binning], bRefused ? 0 : 1);
    }
    EXPECT_FALSE(ApplyEnabled());
}

INSTANTIATE_TEST_SUITE_P(Failures, SensorTabApplyFailure,
                         ::testing::Values(FailureCase{"FirstRefused", 0, -1, "Error writing parameters"},
                                           FailureCase{"SecondFileBlocked", -1, 1, "Error saving parameters"},
                                           FailureCase{"FirstFileBlockedSecondRefused", 1, 0,
                                                       "Error writing parameters"}),
                         [](const ::testing::TestParamInfo<FailureCase>& info)
                         { return std::string(info.param.pszName); });

// ---- Apply against a scan ---------------------------------------------------------------------

enum class Before
{
    ArmedByAutoScan,          // Auto Scan on, armed when the dialog opened
    ArmedAutoScanTurnedOff,   // armed so, then Auto Scan unticked
    AutoScanArmingFailed,     // Auto Scan on, the automatic arming refused by the sensor
    AutoScanFlatFieldMissing, // Auto Scan on, no scan because a flat field is missing
    NothingArmed              // Auto Scan off, no scan
};

struct ScanCase
{
    const char* pszName;
    Before before;
    bool bArmed; // a scan is armed when Apply is clicked
};

class SensorTabApplyWithScan : public SensorTab, public ::testing::WithParamInterface<ScanCase>
{
};

// Apply stops whatever scan is armed, applies, and arms again; it starts nothing that was not armed.
// The image of the re-armed scan has the new binning's size and resolution, and the transfer's bytes
// are that image; the resolution capabilities follow the binning at once.
TEST_P(SensorTabApplyWithScan, StopsAndReArmsOnlyWhatWasArmed)
{
    const ScanCase& c = GetParam();
    const std::string scenario =
        std::string("sensor id=") + kSerial1 + " size=150x200 type=6 exposure=manual\n";
    const bool bAutoScan = c.before != Before::NothingArmed;
    ASSERT_NO_FATAL_FAILURE(Load(scenario, bAutoScan,
                                 c.before == Before::AutoScanFlatFieldMissing
                                     ? std::vector<std::string>{}
                                     : std::vector<std::string>{kSerial1},
                                 {{kSerial1, PlainFields(1)}}));
    if (c.before == Before::AutoScanArmingFailed)
    {
        ASSERT_EQ(m_pSim->FailCall("Sensa2_ArmDevice", 0, 1, "arming refused"), 1);
    }
    m_Harness.AnswerBoxesWith(QStringLiteral("No")); // a flat-field download, if offered, is refused
    ASSERT_NO_FATAL_FAILURE(Enable());
    if (c.bArmed)
    {
        ASSERT_TRUE(m_Harness.PumpHostUntil([] { return State() == "Armed"; }));
        ASSERT_TRUE(Armed(0));
    }
    else
    {
        for (int i = 0; i < 20; ++i)
            m_Harness.PumpHostOnce();
        EXPECT_EQ(State(), "Standby");
    }
    if (c.before == Before::ArmedAutoScanTurnedOff)
        Find<QCheckBox>("checkBoxAutoScan")->click();
    const int armings = m_pSim->CountCalls("Sensa2_ArmDevice");
    const int disarmings = m_pSim->CountCalls("Sensa2_DisarmDevice");
    ExpectResolution(1814, 18728, "unbinned");

    Pick("comboBoxBinning", 1);
    Find<QPushButton>("pushButtonApply")->click();
    // The application reads the resolution that 2 x 2 binning gives: half the native one.
    ExpectResolution(907, 9364, "binned");

    EXPECT_EQ(State(), c.bArmed ? "Armed" : "Standby");
    EXPECT_EQ(m_pSim->CountCalls("Sensa2_DisarmDevice") - disarmings, c.bArmed ? 1 : 0);
    EXPECT_EQ(m_pSim->CountCalls("Sensa2_ArmDevice") - armings, c.bArmed ? 1 : 0);
    if (c.before == Before::AutoScanArmingFailed)
    {
        // The automatic scan's failed arming tells why; Apply shows nothing of its own.
        ASSERT_EQ(m_Harness.AnsweredBoxes().size(), 1u);
        EXPECT_EQ(m_Harness.AnsweredBoxes()[0].Title, "Error");
        EXPECT_TRUE(m_Harness.AnsweredBoxes()[0].Text.contains("arming refused"))
            << m_Harness.AnsweredBoxes()[0].Text.toStdString();
    }
    else if (c.before != Before::AutoScanFlatFieldMissing)
    {
        EXPECT_TRUE(m_Harness.AnsweredBoxes().empty());
    }
    if (!c.bArmed)
        return;

    ASSERT_TRUE(Armed(0));
    ASSERT_EQ(m_pSim->Expose(0), 1);
    ASSERT_TRUE(m_Harness.PumpHostUntil([&] { return m_Harness.Received(MSG_XFERREADY); }));
    // While the image is handed over, Apply and Cancel stay disabled, an edit or not.
    Pick("comboBoxGain", 4);
    EXPECT_FALSE(ApplyEnabled());
    const qvtest::Pixels pixels = TransferNative(35714); // 907.14 dots per inch
    EXPECT_EQ(pixels.width, 75);
    EXPECT_EQ(pixels.height, 100);
    EXPECT_EQ(pixels.bytes.size(), std::size_t(75) * 100 * (pixels.depth / 8));
    ASSERT_TRUE(m_Harness.PumpHostUntil([] { return State() == "Standby"; }));
    EXPECT_TRUE(ApplyEnabled()); // the edit made during the transfer is still pending
}

INSTANTIATE_TEST_SUITE_P(
    Scans, SensorTabApplyWithScan,
    ::testing::Values(ScanCase{"AutoScanArmed", Before::ArmedByAutoScan, true},
                      ScanCase{"AutoScanOffArmed", Before::ArmedAutoScanTurnedOff, true},
                      ScanCase{"AutoScanArmingFailed", Before::AutoScanArmingFailed, false},
                      ScanCase{"AutoScanFlatFieldMissing", Before::AutoScanFlatFieldMissing, false},
                      ScanCase{"AutoScanOffNothingArmed", Before::NothingArmed, false}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.pszName); });

// ---- Setup mode -------------------------------------------------------------------------------

// Save applies and stores both sensors' parameters and never arms; a failing Apply shows its box
// and keeps the dialog without close-OK; the next Save, once the sensor accepts, closes.
TEST_F(SensorTab, SetupSaveWithAFailingApplyStaysOpenWithoutCloseOk)
{
    ASSERT_NO_FATAL_FAILURE(Load(kTwoSensors, true, {kSerial1, kSerial2},
                                 {{kSerial1, PlainFields(1)}, {kSerial2, PlainFields(2)}}));
    ASSERT_NO_FATAL_FAILURE(Enable(true));
    EXPECT_FALSE(Find<QPushButton>("pushButtonApply")->isVisibleTo(Dialog()));
    QPushButton* pSave = Find<QPushButton>("pPushButton_Save");
    ShowSensor(1);
    Pick("comboBoxGain", 3);
    ASSERT_TRUE(pSave->isEnabled());

    ASSERT_EQ(m_pSim->FailCall("Sensa2_SetParameters", 1, 1, "parameters refused"), 1);
    pSave->click();
    ASSERT_TRUE(m_Harness.PumpHostUntil([&] { return !m_Harness.AnsweredBoxes().empty(); }));
    for (int i = 0; i < 20; ++i)
        m_Harness.PumpHostOnce();
    ASSERT_EQ(m_Harness.AnsweredBoxes().size(), 1u);
    EXPECT_EQ(m_Harness.AnsweredBoxes()[0].Text, "Error writing parameters");
    EXPECT_FALSE(m_Harness.Received(MSG_CLOSEDSOK));
    EXPECT_FALSE(m_Harness.Received(MSG_CLOSEDSREQ));
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_TRUE(Dialog()->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // What stays: sensor 2 as it was, on the page and in its file.
    EXPECT_EQ(Find<QComboBox>("comboBoxGain")->currentData().toInt(), PlainFields(2)[Gain]);
    Fields written{};
    ASSERT_TRUE(ReadParameterFile(ParameterFile(kSerial2), written));
    EXPECT_EQ(written, PlainFields(2));

    Pick("comboBoxGain", 3);
    pSave->click();
    ASSERT_TRUE(m_Harness.PumpHostUntil([&] { return m_Harness.Received(MSG_CLOSEDSOK); }));
    ASSERT_TRUE(ReadParameterFile(ParameterFile(kSerial2), written));
    EXPECT_EQ(written[Gain], 3);
    EXPECT_EQ(m_pSim->CountCalls("Sensa2_ArmDevice"), 0);
    EXPECT_EQ(m_pSim->CountCalls("Sensa2_DisarmDevice"), 0);
}

// ---- Pictures ---------------------------------------------------------------------------------

TEST_F(SensorTab, PicturesOfTheInformationAndParametersPagesWithTwoSensors)
{
    ASSERT_NO_FATAL_FAILURE(Load(kTwoSensors, false, {kSerial1, kSerial2},
                                 {{kSerial1, PlainFields(1)}, {kSerial2, PlainFields(2)}}));
    ASSERT_NO_FATAL_FAILURE(Enable());
    QTabWidget* pSettings = Find<QTabWidget>("tabWidgetSettings");
    QTabWidget* pSensor = Find<QTabWidget>("tabWidgetSensor");
    for (int i = 0; i < pSettings->count(); ++i)
        if (pSettings->widget(i)->isAncestorOf(pSensor))
            pSettings->setCurrentIndex(i);
    ASSERT_TRUE(pSettings->currentWidget()->isAncestorOf(pSensor));
    ShowSensor(1);
    Pick("comboBoxChainOffsetSelection", 1);
    for (int page = 0; page < 2; ++page)
    {
        pSensor->setCurrentIndex(page);
        for (int i = 0; i < 5; ++i)
            m_Harness.PumpHostOnce();
        const std::string path = qvtest::SaveScreenshot(
            Dialog(), qvtest::ScreenshotName(page == 0 ? "information" : "parameters"));
        EXPECT_FALSE(path.empty());
    }
}

} // namespace
