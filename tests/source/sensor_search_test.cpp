// The sensor set's search: repeated searches, per-sensor failures, parameters, re-enabling, released
// sensors and the records handed to the dialog.
#include "tests/support/SensorSetFixture.h"

#include "source/GuiParameters.h"

#include <QDataStream>
#include <QFile>

#include <dlfcn.h>

#include <cstring>

namespace
{
// Simulator script with two sensors of different sizes, in the order Sensor A then Sensor B that
// the tests expect from the device list. The largest-size test takes the bigger height from A and
// the bigger width from B.
const char* const kTwoSensors = "sensor name=\"Sensor A\" id=000000A1 size=1500x2000 exposure=manual\n"
                                "sensor name=\"Sensor B\" id=000000B2 size=1700x1800 exposure=manual\n";

// A record whose every field differs, with the automatic re-arm switched on.
_tDeviceParameters Distinct(std::int32_t base)
{
    // Zero-initialised first, so any field the loop below does not reach stays zero instead of
    // holding stack garbage that memcmp would see.
    _tDeviceParameters parameters{};
    // Treats the record as 18 consecutive int32 fields starting at IntegrationMode. For example,
    // Distinct(100) fills them with 100 through 117.
    std::int32_t* pFields = &parameters.IntegrationMode;
    for (int i = 0; i < 18; ++i)
        pFields[i] = base + i;
    // Set after the loop, so it wins over whatever value the loop wrote there. Both records used
    // by the tests therefore come in with re-arm on.
    parameters.AutoRearm = 1;
    return parameters;
}

// The parameter file's layout: 19 big-endian values, Param10 twice.
void WriteParameterFile(const std::string& strPath, const _tDeviceParameters& parameters)
{
    // The file is created or truncated each call. If it cannot be opened, the ASSERT returns from
    // this helper and the test is marked failed.
    QFile file(QString::fromStdString(strPath));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // QDataStream writes integers big-endian by default, which gives the byte order the layout
    // above describes.
    QDataStream stream(&file);
    const std::int32_t* pFields = &parameters.IntegrationMode;
    for (int i = 0; i < 18; ++i)
    {
        stream << pFields[i];
        // Index 10 is written a second time, so 18 fields become 19 values on disk. The file is 76
        // bytes.
        if (i == 10)
            stream << pFields[i];
    }
}

bool SameParameters(const _tDeviceParameters& a, const _tDeviceParameters& b)
{
    // A byte-wise comparison of the whole record, so every field must match, including
    // DoseOptimization and AutoRearm.
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}
} // namespace

TEST_F(SensorSetTest, NoSensorSearchesSixTimesShowsTheErrorBoxAndFails)
{
    // A script with no sensor line, so every search the scanner makes comes back empty.
    Start("# nothing connected\n");
    EXPECT_FALSE(scanner->updateDevicesList());

    // The scanner keeps searching up to six times before it gives up and shows the single error
    // box.
    EXPECT_EQ(sim.CountCalls("Sensa2_SearchDevices"), 6);
    EXPECT_EQ(vecBoxes, std::vector<std::string>{"Error|Quorvik Twain: No sensor detected."});
    EXPECT_TRUE(Devices().empty());
    EXPECT_NE(LogText().find(
                  "[error]CScanner_Quorvik::updateDevicesList: CScanner_Quorvik::updateDevicesList error "
                  "Sensa2_SearchDevices:  No devices found"),
              std::string::npos);
}

TEST_F(SensorSetTest, SensorPluggedInDuringTheSearchesIsFoundByTheNextSearch)
{
    // appear=3 makes the sensor visible only from the third search on.
    Start("sensor name=\"Late\" id=0000000C appear=3\n");
    EXPECT_TRUE(scanner->updateDevicesList());

    // The retries stop at the first search that finds something, so exactly three searches are
    // made, not six.
    EXPECT_EQ(sim.CountCalls("Sensa2_SearchDevices"), 3);
    EXPECT_EQ(DeviceNames(), std::vector<std::string>{"Late"});
    EXPECT_TRUE(vecBoxes.empty());
    // Each search offers room for two entries and looks on every port kind.
    EXPECT_NE(FindCall("Sensa2_SearchDevices(entries="), -1);
    EXPECT_NE(sim.CallLog().find("count=2, flags=0x1FF"), std::string::npos) << sim.CallLog();
}

TEST_F(SensorSetTest, SensorThatCannotBeSetUpIsLeftOutWithItsHandleClosed)
{
    // Each of these setup calls is made to fail for sensor A in turn, and each failure must drop
    // only that sensor.
    const char* const functions[] = {"Sensa2_OpenDevice",    "Sensa2_GetImageInfos",
                                     "Sensa2_GetParameters", "Sensa2_GetParametersExt",
                                     "Sensa2_SetParameters", "Sensa2_SetParametersExt"};
    Start(kTwoSensors);
    for (const char* pszFunction : functions)
    {
        SCOPED_TRACE(pszFunction);
        // The failure is set for one call, so it is used up by this search and the search that
        // follows succeeds.
        ASSERT_EQ(sim.FailCall(pszFunction, 0, 1, "USB pipe stalled"), 1);
        ASSERT_TRUE(scanner->updateDevicesList());
        EXPECT_EQ(DeviceNames(), std::vector<std::string>{"Sensor B"});
        // The left-out sensor holds no handle: only B's is open.
        EXPECT_EQ(sim.OpenHandleCount(), 1);

        // Enabling again opens the sensor that was left out.
        ASSERT_TRUE(scanner->updateDevicesList());
        EXPECT_EQ(DeviceNames(), (std::vector<std::string>{"Sensor A", "Sensor B"}));
        EXPECT_EQ(sim.OpenHandleCount(), 2);
    }
}

TEST_F(SensorSetTest, FailedDeviceInformationFailsTheWholeSearchAndReleasesWhatWasOpened)
{
    // Unlike the setup calls above, a failed device-information call fails the whole search, not
    // one sensor.
    Start(std::string(kTwoSensors) +
          "fail function=Sensa2_GetDeviceInfo sensor=1 text=\"USB pipe stalled\"\n");
    EXPECT_FALSE(scanner->updateDevicesList());
    EXPECT_TRUE(Devices().empty());
    // Handles opened before the failure are closed again, and no error box is shown for this case.
    EXPECT_EQ(sim.OpenHandleCount(), 0);
    EXPECT_TRUE(vecBoxes.empty());
    EXPECT_NE(LogText().find(
                  "[error]CScanner_Quorvik::updateDevicesList: CScanner_Quorvik::updateDevicesList error: "
                  "USB pipe stalled calling Sensa2_GetDeviceInfo"),
              std::string::npos);
}

TEST_F(SensorSetTest, NoSensorThatCanBeSetUpFailsWithDeviceSettingError)
{
    // count=2 makes the open fail for both sensors. The search fails with the device-setting
    // message and, unlike the no-sensor case, shows no box.
    Start(std::string(kTwoSensors) + "fail function=Sensa2_OpenDevice count=2\n");
    EXPECT_FALSE(scanner->updateDevicesList());
    EXPECT_TRUE(Devices().empty());
    EXPECT_TRUE(vecBoxes.empty());
    EXPECT_NE(LogText().find("[error]CScanner_Quorvik::updateDevicesList: "
                             "CScanner_Quorvik::updateDevicesList Error during device setting"),
              std::string::npos);
}

TEST_F(SensorSetTest, ParametersComeFromTheOwnFileThenTheDefaultFileThenTheSensorWithReArmOff)
{
    enum class From
    {
        OwnFile,
        DefaultFile,
        Sensor
    };
    const std::string strFolder = env.AppFolder() + "sensors_parameters/";
    const _tDeviceParameters own = Distinct(100);
    const _tDeviceParameters fallback = Distinct(200);

    for (From from : {From::OwnFile, From::DefaultFile, From::Sensor})
    {
        SCOPED_TRACE(static_cast<int>(from));
        // Both files are removed at the start of each round, so a file written by an earlier round
        // cannot decide this one.
        std::filesystem::remove(strFolder + "000000A1.bin");
        std::filesystem::remove(strFolder + "default_sensor_parameters.bin");
        if (from == From::OwnFile)
            WriteParameterFile(strFolder + "000000A1.bin", own);
        if (from != From::Sensor)
            WriteParameterFile(strFolder + "default_sensor_parameters.bin", fallback);

        // The sensor's own record, as the simulated factory left it.
        Start("sensor name=\"Sensor A\" id=000000A1\n");
        // The test reads the sensor's factory record through the simulator's own handle and closes
        // it before the scanner opens the sensor.
        Sensa2_DEVICE_ENTRY entries[2];
        std::int32_t i32Count = 2;
        SENSA2_HANDLE hDevice = nullptr;
        _tDeviceParameters factory{};
        std::uint32_t u32Dose = 0;
        ASSERT_EQ(sim.SearchDevices(entries, &i32Count, SENSA2_SEARCH_ALL), 1);
        ASSERT_EQ(sim.OpenDevice(entries[0], &hDevice, 0), 1);
        ASSERT_EQ(sim.GetParameters(hDevice, &factory), 1);
        ASSERT_EQ(sim.GetParametersExt(hDevice, 6, &u32Dose), 1);
        ASSERT_EQ(sim.CloseDevice(hDevice), 1);
        // The dose value read through GetParametersExt is folded into the record, so the whole
        // record can be compared with SameParameters.
        factory.DoseOptimization = static_cast<std::int32_t>(u32Dose);
        // The factory record has re-arm on, so the Sensor round shows that the scanner itself
        // switches it off.
        ASSERT_EQ(factory.AutoRearm, 1);

        _tDeviceParameters expected = from == From::OwnFile       ? own
                                      : from == From::DefaultFile ? fallback
                                                                  : factory;
        // Whatever the source, the record the scanner keeps and applies has re-arm off.
        expected.AutoRearm = 0;

        ASSERT_TRUE(scanner->updateDevicesList());
        ASSERT_EQ(Devices().size(), 1u);
        EXPECT_TRUE(SameParameters(Devices()[0].GetParameters(), expected));

        // What the sensor holds now, the dose optimisation included.
        scanner->CloseQuorvikDevices();
        _tDeviceParameters applied{};
        ASSERT_EQ(sim.OpenDevice(entries[0], &hDevice, 0), 1);
        ASSERT_EQ(sim.GetParameters(hDevice, &applied), 1);
        ASSERT_EQ(sim.GetParametersExt(hDevice, 6, &u32Dose), 1);
        ASSERT_EQ(sim.CloseDevice(hDevice), 1);
        applied.DoseOptimization = static_cast<std::int32_t>(u32Dose);
        EXPECT_TRUE(SameParameters(applied, expected));
        // The scanner is dropped at the end of each round so that the next round's Start begins
        // from a fresh object.
        scanner.reset();
    }
}

TEST_F(SensorSetTest, EnablingAgainClosesTheOldHandlesAndEndsTheirEventThreadsFirst)
{
    Start(kTwoSensors);
    ASSERT_TRUE(scanner->updateDevicesList());
    const std::size_t nFirstLog = LogText().size();
    // The call log is cleared so that the positions found below belong to the second enabling
    // only.
    sim.ClearCallLog();

    ASSERT_TRUE(scanner->updateDevicesList());
    EXPECT_EQ(DeviceNames(), (std::vector<std::string>{"Sensor A", "Sensor B"}));
    EXPECT_EQ(sim.OpenHandleCount(), 2);

    // Both handles closed, and both event waits over, before the new search.
    const int nSearch = FindCall("Sensa2_SearchDevices");
    ASSERT_NE(nSearch, -1);
    // The second close is searched from just after the first, so that two different close calls
    // are required.
    const int nFirstClose = FindCall("Sensa2_CloseDevice");
    const int nSecondClose = FindCall("Sensa2_CloseDevice", nFirstClose + 1);
    ASSERT_NE(nSecondClose, -1);
    EXPECT_LT(nSecondClose, nSearch);
    const int nFirstEventEnd = FindCall("Sensa2_GetEvent");
    const int nSecondEventEnd = FindCall("Sensa2_GetEvent", nFirstEventEnd + 1);
    ASSERT_NE(nSecondEventEnd, -1);
    EXPECT_LT(nSecondEventEnd, nSearch);

    // The sensor objects are gone, their event threads awaited, before the search starts.
    const std::string strLog = LogText().substr(nFirstLog);
    // The log is searched from the end of the first enabling, so that only the thread ends of the
    // second one count.
    const std::size_t nTerminated = strLog.find("m_ThreadXrayDetected terminated");
    const std::size_t nSecondTerminated = strLog.find("m_ThreadXrayDetected terminated", nTerminated + 1);
    ASSERT_NE(nSecondTerminated, std::string::npos);
    // Both event threads must be reported as terminated before the log reports the new list of two
    // devices.
    EXPECT_LT(nSecondTerminated, strLog.find("found 2 Device(s)"));
}

TEST_F(SensorSetTest, LargestImageSizeOverTheSensors)
{
    Start(kTwoSensors);
    int nTop = -1, nBottom = -1, nLeft = -1, nRight = -1;
    // Before any search there is no sensor, and all four bounds come back zero.
    scanner->GetImageMaxSize(nTop, nBottom, nLeft, nRight);
    EXPECT_EQ(std::vector<int>({nTop, nBottom, nLeft, nRight}), std::vector<int>({0, 0, 0, 0}));

    ASSERT_TRUE(scanner->updateDevicesList());
    scanner->GetImageMaxSize(nTop, nBottom, nLeft, nRight);
    // After the search, bottom is the larger height (2000 from A, against 1800 from B). Right is
    // the larger width (1700 from B, against 1500 from A).
    EXPECT_EQ(std::vector<int>({nTop, nBottom, nLeft, nRight}), std::vector<int>({0, 2000, 0, 1700}));
}

namespace
{
PSensa2_SearchDevices g_RealSearch = nullptr;

// An SDK that reports every sensor it knows, more than it was given room for.
int SearchReportingThree(char entries[][260], int* pCount, std::uint32_t u32Flags)
{
    // Calls the simulator's real search first, which fills the entries. The wrapper then
    // overwrites the count with 3, while room was given for two entries.
    const int nResult = g_RealSearch(entries, pCount, u32Flags);
    *pCount = 3;
    return nResult;
}
} // namespace

TEST_F(SensorSetTest, ACountAboveTheTwoEntriesIsClampedToThem)
{
    Start(std::string(kTwoSensors) + "sensor name=\"Sensor C\" id=000000C3\n");
    // The real function pointer is saved before the loader's entry is replaced with the wrapper.
    g_RealSearch = gpDynamicLoadQuorvik->m_Sensa2_SearchDevices;
    gpDynamicLoadQuorvik->m_Sensa2_SearchDevices = SearchReportingThree;

    ASSERT_TRUE(scanner->updateDevicesList());
    EXPECT_EQ(DeviceNames(), (std::vector<std::string>{"Sensor A", "Sensor B"}));
    EXPECT_EQ(sim.OpenHandleCount(), 2);
    // The log still reports the count the SDK gave, while only two sensors are opened and listed.
    EXPECT_NE(LogText().find("found 3 Device(s)"), std::string::npos);
}

TEST_F(SensorSetTest, SensorWhoseHandleCannotBeClosedIsLeftOpenInsteadOfBlocking)
{
    // The sensor left open keeps its event thread until the SDK is terminated: keep the library
    // loaded until the process ends, so that thread never returns into an unloaded library.
    ASSERT_NE(dlopen(Sensa2SimLibrary::BuiltPath().c_str(), RTLD_NOW), nullptr);
    Start(kTwoSensors);
    ASSERT_TRUE(scanner->updateDevicesList());
    // Only the first close of Sensor A fails. Sensor B's close goes through normally.
    ASSERT_EQ(sim.FailCall("Sensa2_CloseDevice", 0, 1, "device busy"), 1);

    scanner->CloseQuorvikDevices();
    EXPECT_TRUE(Devices().empty());
    // Sensor A's handle is the one still open. The list is emptied all the same, so the close does
    // not wait on the busy sensor.
    EXPECT_EQ(sim.OpenHandleCount(), 1);
    const std::string strLog = LogText();
    EXPECT_NE(strLog.find("[error]CScanner_Quorvik::CloseQuorvikDevices error: Sensor A device busy"),
              std::string::npos);
    EXPECT_NE(strLog.find("[error]CScanner_Quorvik::CloseQuorvikDevices device Sensor A left open"),
              std::string::npos);

    // The other sensor is released as usual, and the next search can go on.
    ASSERT_TRUE(scanner->updateDevicesList());
    // Only Sensor B is listed afterwards.
    EXPECT_EQ(DeviceNames(), std::vector<std::string>{"Sensor B"});
}

TEST_F(SensorSetTest, ResetRestoresTheScanSettingsAndReleasesTheSensors)
{
    Start(kTwoSensors);
    ASSERT_TRUE(scanner->updateDevicesList());
    // Several settings are changed away from their reset values so that the reset has something to
    // restore.
    SQuorvik changed = scanner->getSetting();
    changed.m_nPixelDepth = 16;
    changed.m_nRight = 1700;
    changed.m_fXResolution = 300.0f;
    scanner->setSetting(changed);
    EXPECT_EQ(scanner->getSetting().m_nPixelDepth, 16);

    EXPECT_TRUE(scanner->resetScanner());
    const SQuorvik reset = scanner->getSetting();
    EXPECT_EQ(reset.m_nFileFormat, TWFF_BMP);
    EXPECT_EQ(reset.m_nPixelDepth, 8);
    EXPECT_EQ(reset.m_nPixelType, TWPT_GRAY);
    EXPECT_EQ(std::vector<int>({reset.m_nLeft, reset.m_nTop, reset.m_nRight, reset.m_nBottom}),
              std::vector<int>({0, 0, 0, 0}));
    std::uint32_t u32Bits = 0;
    std::memcpy(&u32Bits, &reset.m_fXResolution, sizeof(u32Bits));
    // The float's exact bits are compared, so no rounding tolerance can hide a different
    // resolution.
    EXPECT_EQ(u32Bits, 0x44E2C925u);
    EXPECT_EQ(reset.m_fYResolution, reset.m_fXResolution);
    EXPECT_TRUE(Devices().empty());
    EXPECT_EQ(sim.OpenHandleCount(), 0);
}

TEST_F(SensorSetTest, DialogRecordsFollowTheSensorListAndShareItsPointers)
{
    // With no scanner settings attached yet, the dialog's record holds a null pointer.
    EXPECT_EQ(GuiTwainParameters().GetSettings(), nullptr);

    Start(kTwoSensors);
    ASSERT_TRUE(scanner->updateDevicesList());
    GuiParameters parameters;
    parameters.m_TwainParameters.SetSettings(&scanner->GetSettings());
    scanner->GetGuiParameters(parameters.m_vecDeviceParameters);
    ASSERT_EQ(parameters.m_vecDeviceParameters.size(), 2u);
    EXPECT_EQ(parameters.m_vecDeviceParameters[0].GetDeviceName(), "Sensor A");
    EXPECT_EQ(parameters.m_vecDeviceParameters[0].GetSerialNumber(), "000000A1");
    EXPECT_EQ(parameters.m_vecDeviceParameters[1].GetDeviceName(), "Sensor B");
    EXPECT_FALSE(parameters.m_vecDeviceParameters[1].IsFfcAvailable());

    {
        // A copy shares the settings and device pointers with the original rather than making its
        // own.
        const GuiParameters copy = parameters;
        EXPECT_EQ(copy.m_TwainParameters.GetSettings(), &scanner->GetSettings());
        EXPECT_EQ(copy.m_vecDeviceParameters[1].GetDevice(), parameters.m_vecDeviceParameters[1].GetDevice());
    }
    // Destroying the copy leaves the original's record usable.
    EXPECT_EQ(parameters.m_vecDeviceParameters[1].GetDeviceName(), "Sensor B");

    // Enabling again with one sensor: the refilled list has one entry.
    ASSERT_EQ(sim.Unplug(0), 1);
    ASSERT_TRUE(scanner->updateDevicesList());
    // Refilling replaces the vector's contents rather than adding to them, so the old two entries
    // are gone and only Sensor B remains.
    scanner->GetGuiParameters(parameters.m_vecDeviceParameters);
    ASSERT_EQ(parameters.m_vecDeviceParameters.size(), 1u);
    EXPECT_EQ(parameters.m_vecDeviceParameters[0].GetDeviceName(), "Sensor B");
}
