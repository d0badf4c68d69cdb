// The simulated SDK's sensors: exports, search, exclusive open, information, parameters,
// flat fields, images, the corner mask, the per-thread error text, scripted failures and the call log.
#include "tests/sensa2sim/Sensa2SimTest.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace
{
// Two sensors whose scenario order gives them the indexes 0 and 1 that Open, FailCall, Plug and
// Unplug use below. With exposure=manual, a sensor makes an image only when a test calls Expose,
// so no image arrives unasked.
const char* const kTwoSensors = "sensor name=\"Front\" id=001AB2FF size=64x48 type=6 exposure=manual\n"
                                "sensor name=\"Back\" id=0A0B0C0D size=80x96 type=5 exposure=manual\n";

// Reads a 16-bit field at a byte offset from the start of any record, the way a caller that knows
// only the layout would. memcpy avoids both the alignment and the aliasing rules a cast pointer
// would break.
template <typename Record> std::uint16_t U16At(const Record& record, std::size_t nOffset)
{
    std::uint16_t u16 = 0;
    std::memcpy(&u16, reinterpret_cast<const char*>(&record) + nOffset, sizeof(u16));
    return u16;
}

// The 32-bit counterpart of U16At, copied out with memcpy for the same reason.
template <typename Record> std::int32_t I32At(const Record& record, std::size_t nOffset)
{
    std::int32_t i32 = 0;
    std::memcpy(&i32, reinterpret_cast<const char*>(&record) + nOffset, sizeof(i32));
    return i32;
}
} // namespace

TEST_F(Sensa2SimTest, ExportsEverySdkFunctionAndControl)
{
    const char* const names[] = {"InitLib",
                                 "TerminateLib",
                                 "SearchDevices",
                                 "GetDeviceInfo",
                                 "GetSensorType",
                                 "GetImageInfos",
                                 "OpenDevice",
                                 "CloseDevice",
                                 "GetSensorInfo",
                                 "SetSensorInfo",
                                 "GetStatus",
                                 "GetParameters",
                                 "SetParameters",
                                 "ArmDevice",
                                 "DisarmDevice",
                                 "WaitForImage",
                                 "GetImageFileSize",
                                 "GetContextualDatasSize",
                                 "GetImageFile",
                                 "GetLastError",
                                 "GetLastErrorText",
                                 "GetUsbNotification",
                                 "GetEvent",
                                 "GetFfcSize",
                                 "LoadCorrectionImageFile",
                                 "LoadCorrectionImageBuffer",
                                 "ApplyCorrectionToImage",
                                 "AutoTest",
                                 "DownloadFfc",
                                 "UploadFfc",
                                 "SetCustomerKeyLock",
                                 "WriteCustomerZone",
                                 "ReadCustomerZone",
                                 "ReadTemperature",
                                 "SetTemperatureAlert",
                                 "ReadFlashCount",
                                 "GetSoftwareVersion",
                                 "GetComponentVersion",
                                 "SetStatisticsParameters",
                                 "GetStatisticsParameters",
                                 "EnableStatistics",
                                 "GetStatistics",
                                 "CreateLogFile",
                                 "CloseLogFile",
                                 "ActivateLog",
                                 "SetParametersExt",
                                 "GetParametersExt",
                                 "FfcGeneratorInitialize",
                                 "FfcGeneratorTerminate",
                                 "FfcGeneratorArm",
                                 "FfcGeneratorGetImage",
                                 "FfcGeneratorClearImageList",
                                 "FfcGeneratorComputeFfc",
                                 "UpgradeDevice",
                                 "GetImageMaskCornerZone"};
    // Guards the list itself: dropping or duplicating a name changes the count and fails here,
    // before the symbol checks run.
    ASSERT_EQ(std::size(names), 55u);
    for (const char* pszName : names)
        EXPECT_NE(sim.Symbol((std::string("Sensa2_") + pszName).c_str()), nullptr) << pszName;

    // A function the simulation does not model fails cleanly with a text.
    auto readTemperature = reinterpret_cast<tSensa2_ReadTemperature>(sim.Symbol("Sensa2_ReadTemperature"));
    std::int32_t i32Temperature = 0;
    EXPECT_EQ(readTemperature(nullptr, &i32Temperature), 0);
    EXPECT_NE(sim.LastErrorText().find("not supported"), std::string::npos);
    // Nothing but the SDK and the controls leaves the library.
    EXPECT_EQ(sim.Symbol("_ZN9sensa2sim10Simulation8InstanceEv"), nullptr);
}

TEST_F(Sensa2SimTest, SearchReportsPluggedSensorsUpToTheCapacity)
{
    // Sensor 3 is unplugged from the start, and sensor 4 first shows up at the third search. The
    // searches below count from here.
    Start(std::string(kTwoSensors) + "sensor id=00000003 size=32x32 plugged=no\n"
                                     "sensor id=00000004 size=32x32 appear=3\n");
    // The first search: two sensors are plugged, but a capacity of 1 keeps the count at 1.
    EXPECT_EQ(Search(1).size(), 1u) << "never more entries than the caller has room for";
    EXPECT_EQ(Search().size(), 2u);
    std::vector<std::string> vecEntries = Search();
    // The third search is the one where sensor 4 appears, so it is the third entry.
    ASSERT_EQ(vecEntries.size(), 3u) << "the fourth sensor appears at the third search";
    EXPECT_NE(vecEntries[2].find("00000004"), std::string::npos);
    // Index 2 is the scenario's third sensor, the one declared plugged=no. After plugging it, all
    // four are found.
    ASSERT_EQ(sim.Plug(2), 1);
    EXPECT_EQ(Search().size(), 4u);

    Sensa2_DEVICE_INFO info;
    ASSERT_EQ(sim.GetDeviceInfo(vecEntries[1].c_str(), &info), 1);
    // The sensor's name sits at the start of the record and reads as a C string.
    EXPECT_STREQ(reinterpret_cast<const char*>(&info), "Back");
    // The 32-bit field at byte 296 carries the scenario's type=5 for the Back sensor.
    EXPECT_EQ(I32At(info, 296), 5);
    EXPECT_STREQ(info.szSerialNumber, "0A0B0C0D");
    // An entry naming an id that no scenario sensor has is refused.
    EXPECT_EQ(sim.GetDeviceInfo("sensa2sim:FFFFFFFF", &info), 0);

    std::int32_t i32Count = -1;
    // The entries array is required even when a count is given, and both pointers null are refused
    // too.
    EXPECT_EQ(sim.SearchDevices(nullptr, &i32Count, SENSA2_SEARCH_ALL), 0);
    EXPECT_EQ(sim.SearchDevices(nullptr, nullptr, SENSA2_SEARCH_ALL), 0);
}

TEST_F(Sensa2SimTest, OpenIsExclusiveNeedsTheLibraryAndAConnectedSensor)
{
    ASSERT_TRUE(sim.LoadScenario(kTwoSensors));
    const std::string strEntry = "sensa2sim:001AB2FF";
    SENSA2_HANDLE hDevice = nullptr;
    // LoadScenario alone does not initialise the library, so opening fails until InitLib.
    EXPECT_EQ(sim.OpenDevice(strEntry.c_str(), &hDevice, 0), 0);
    EXPECT_NE(sim.LastErrorText().find("not initialised"), std::string::npos);
    ASSERT_EQ(sim.InitLib(0), 1);

    ASSERT_EQ(sim.OpenDevice(strEntry.c_str(), &hDevice, 0), 1);
    ASSERT_NE(hDevice, nullptr);
    SENSA2_HANDLE hSecond = nullptr;
    EXPECT_EQ(sim.OpenDevice(strEntry.c_str(), &hSecond, 0), 0);
    EXPECT_NE(sim.LastErrorText().find("already open"), std::string::npos);

    // Unplugged: the handle stays until closed, but calls on it fail and the sensor cannot be opened.
    ASSERT_EQ(sim.Unplug(0), 1);
    // The handle from before the unplug still exists, but calls through it fail with a text that
    // says why.
    EXPECT_EQ(sim.ArmDevice(hDevice, 0), 0);
    EXPECT_NE(sim.LastErrorText().find("disconnected"), std::string::npos);
    EXPECT_EQ(sim.OpenHandleCount(), 1);
    EXPECT_EQ(sim.CloseDevice(hDevice), 1);
    // Once closed, a sensor that is still unplugged cannot be opened again.
    EXPECT_EQ(sim.OpenDevice(strEntry.c_str(), &hSecond, 0), 0);
    EXPECT_NE(sim.LastErrorText().find("not connected"), std::string::npos);

    ASSERT_EQ(sim.Plug(0), 1);
    ASSERT_EQ(sim.OpenDevice(strEntry.c_str(), &hSecond, 0), 1);
    // A fresh open gets a new handle even though the old one was closed, so a stale handle can
    // never reach the new session.
    EXPECT_NE(hSecond, hDevice) << "a closed handle's id is not given out again";
    // Closing the same handle twice fails, and so does closing null.
    EXPECT_EQ(sim.CloseDevice(hDevice), 0) << "a closed handle is invalid";
    EXPECT_EQ(sim.CloseDevice(nullptr), 0);

    EXPECT_EQ(sim.TerminateLib(), 1);
    // After TerminateLib, no handle is left open, including the one never closed above.
    EXPECT_EQ(sim.OpenHandleCount(), 0) << "terminating closes every handle";
}

TEST_F(Sensa2SimTest, ImageInfosSensorInfoAndParametersFollowBinning)
{
    Start(kTwoSensors);
    const SENSA2_HANDLE hDevice = Open(0);
    ASSERT_NE(hDevice, nullptr);

    char id[4] = {};
    std::uint16_t u16Width = 0, u16Height = 0;
    ASSERT_EQ(sim.GetImageInfos(hDevice, id, 4, &u16Width, &u16Height), 1);
    // The scenario id 001AB2FF, as four bytes with the most significant byte first.
    EXPECT_EQ(std::string(id, 4), std::string("\x00\x1A\xB2\xFF", 4));
    EXPECT_EQ(u16Width, 64);
    EXPECT_EQ(u16Height, 48);
    // A buffer of 3 bytes cannot hold the 4-byte id, so the call fails.
    EXPECT_EQ(sim.GetImageInfos(hDevice, id, 3, &u16Width, &u16Height), 0);

    _tDeviceParameters parameters{};
    ASSERT_EQ(sim.GetParameters(hDevice, &parameters), 1);
    EXPECT_EQ(parameters.AutoRearm, 1);
    parameters.Binning = 1;
    parameters.AutoRearm = 0;
    // Param16 is set to a value of its own so the read-back can show that SetParameters kept the
    // whole record.
    parameters.Param16 = -7;
    ASSERT_EQ(sim.SetParameters(hDevice, &parameters), 1);
    ASSERT_EQ(sim.SetParametersExt(hDevice, SENSA2_PARAMETER_EXT_DOSE_OPTIMIZATION, 1), 1);
    // 5 is not a known extended parameter, so setting it is refused.
    EXPECT_EQ(sim.SetParametersExt(hDevice, 5, 1), 0);

    _tDeviceParameters readBack{};
    std::uint32_t u32Dose = 0;
    ASSERT_EQ(sim.GetParameters(hDevice, &readBack), 1);
    ASSERT_EQ(sim.GetParametersExt(hDevice, SENSA2_PARAMETER_EXT_DOSE_OPTIMIZATION, &u32Dose), 1);
    EXPECT_EQ(readBack.Param16, -7);
    EXPECT_EQ(readBack.AutoRearm, 0);
    EXPECT_EQ(u32Dose, 1u);

    // The current size, read as callers do: bytes 24 and 26 of a 96-byte record.
    unsigned char record[96];
    // 0xEE fills the record so that bytes the call never wrote cannot pass as zeros.
    std::memset(record, 0xEE, sizeof(record));
    ASSERT_EQ(sim.GetSensorInfo(hDevice, reinterpret_cast<Sensa2_SENSOR_INFO*>(record)), 1);
    // Binning 1 halves each side: 64x48 becomes 32x24.
    EXPECT_EQ(U16At(record, 24), 32);
    EXPECT_EQ(U16At(record, 26), 24);

    ASSERT_EQ(sim.ArmDevice(hDevice, 0), 1);
    ASSERT_EQ(sim.Expose(0), 1);
    ASSERT_EQ(sim.WaitForImage(hDevice, 0), 1);
    std::int32_t i32Size = 0;
    ASSERT_EQ(sim.GetImageFileSize(hDevice, &i32Size), 1);
    // One binned image is 32 × 24 samples × 2 bytes, which is 1536 bytes.
    EXPECT_EQ(i32Size, 32 * 24 * 2);
}

TEST_F(Sensa2SimTest, ImageIsTwelveBitDeterministicAndBlackInTheMaskedCorners)
{
    Start("sensor size=160x200 exposure=manual\n");
    const SENSA2_HANDLE hDevice = Open();
    ASSERT_NE(hDevice, nullptr);
    std::int32_t i32Size = 0;
    // No image exists before the first exposure, so even its size cannot be read.
    EXPECT_EQ(sim.GetImageFileSize(hDevice, &i32Size), 0) << "no image before an exposure";

    auto acquire = [&]
    {
        std::vector<std::uint16_t> vecImage(160 * 200, 0xFFFF);
        EXPECT_EQ(sim.ArmDevice(hDevice, 0), 1);
        EXPECT_EQ(sim.Expose(0), 1);
        EXPECT_EQ(sim.WaitForImage(hDevice, 0), 1);
        EXPECT_EQ(sim.GetImageFile(hDevice, vecImage.data(), 160 * 200 * 2, 0, 0), 1) << sim.LastErrorText();
        return vecImage;
    };
    const std::vector<std::uint16_t> vecFirst = acquire();
    std::vector<std::uint16_t> vecAgain(vecFirst.size());
    // Reading again without a new exposure returns the stored image unchanged.
    ASSERT_EQ(sim.GetImageFile(hDevice, vecAgain.data(), 160 * 200 * 2, 0, 0), 1);
    EXPECT_EQ(vecAgain, vecFirst) << "reading the same image twice gives the same samples";
    EXPECT_NE(acquire(), vecFirst) << "each exposure has its own noise";
    // 160 × 200 × 2 is 64000 bytes. A buffer one byte short is refused rather than filled in part.
    EXPECT_EQ(sim.GetImageFile(hDevice, vecAgain.data(), 160 * 200 * 2 - 1, 0, 0), 0);

    std::vector<std::uint16_t> vecMask(vecFirst.size());
    // The mask holds one value per pixel: 0 in a cut corner, 1 everywhere else.
    ASSERT_NE(sim.GetImageMaskCornerZone(160, 200, vecMask.data(), 1), 0);
    std::size_t nDark = 0, nBright = 0;
    for (std::size_t i = 0; i < vecFirst.size(); ++i)
    {
        ASSERT_LE(vecFirst[i], 4095);
        if (vecMask[i] == 0)
            ASSERT_EQ(vecFirst[i], 0) << "pixel " << i << " lies in a cut corner";
        else
        {
            ASSERT_EQ(vecMask[i], 1);
            // Counts only pixels inside the mask, so the forced zeros in the corners do not
            // inflate the dark count.
            nDark += vecFirst[i] < 1500;
            nBright += vecFirst[i] > 3000;
        }
    }
    EXPECT_EQ(vecMask.front(), 0);
    EXPECT_EQ(vecMask.back(), 0);
    // The centre pixel, at row 100 and column 80, lies inside the mask.
    EXPECT_EQ(vecMask[100 * 160 + 80], 1);
    // Teeth and bone beside open field: both ends of the range are well represented.
    EXPECT_GT(nDark, vecFirst.size() / 20);
    EXPECT_GT(nBright, vecFirst.size() / 20);

    // A zero width is refused, and so is a null output buffer.
    EXPECT_EQ(sim.GetImageMaskCornerZone(0, 200, vecMask.data(), 1), 0);
    EXPECT_EQ(sim.GetImageMaskCornerZone(160, 200, nullptr, 1), 0);
}

TEST_F(Sensa2SimTest, DefaultSensorExposesOnItsOwnAfterArming)
{
    // With no scenario in the environment, Reset(nullptr) builds the single default sensor.
    unsetenv("SENSA2_SIM_SCENARIO");
    ASSERT_EQ(sim.Reset(nullptr), 1);
    ASSERT_EQ(sim.InitLib(0), 1);
    const std::vector<std::string> vecEntries = Search();
    ASSERT_EQ(vecEntries.size(), 1u);
    Sensa2_DEVICE_INFO info;
    ASSERT_EQ(sim.GetDeviceInfo(vecEntries[0].c_str(), &info), 1);
    EXPECT_EQ(info.eSensorType, tSensorType::Size1);

    const SENSA2_HANDLE hDevice = Open();
    ASSERT_NE(hDevice, nullptr);
    ASSERT_EQ(sim.ArmDevice(hDevice, 0), 1);
    // No Expose call is made. The default sensor exposes by itself after arming, so this infinite
    // wait returns.
    ASSERT_EQ(sim.WaitForImage(hDevice, SENSA2_INFINITE), 1) << sim.LastErrorText();
    std::int32_t i32Size = 0;
    ASSERT_EQ(sim.GetImageFileSize(hDevice, &i32Size), 1);
    // The default sensor's 1500 × 2000 samples at 2 bytes each come to 6,000,000 bytes.
    EXPECT_EQ(i32Size, 1500 * 2000 * 2);
    // The extra byte lets the image start one byte into the buffer.
    std::vector<char> vecImage(static_cast<std::size_t>(i32Size) + 1);
    // An odd address: the caller's buffer need not be aligned for 16-bit samples.
    ASSERT_EQ(sim.GetImageFile(hDevice, vecImage.data() + 1, i32Size, 0, 0), 1);
}

TEST_F(Sensa2SimTest, FlatFieldLocationsDifferAndLoadOnlyIntoTheirOwnSensor)
{
    Start(kTwoSensors);
    const SENSA2_HANDLE hFront = Open(0);
    const SENSA2_HANDLE hBack = Open(1);
    ASSERT_NE(hFront, nullptr);
    ASSERT_NE(hBack, nullptr);

    std::int32_t i32Size = 0;
    ASSERT_EQ(sim.GetFfcSize(hFront, &i32Size), 1);
    // The flat-field record is larger than the 64 × 48 × 2 = 6144 bytes of the image alone.
    ASSERT_GT(i32Size, 64 * 48 * 2);
    std::vector<char> vecLocation0(static_cast<std::size_t>(i32Size)), vecLocation1(vecLocation0.size());
    ASSERT_EQ(sim.DownloadFfc(hFront, tSensa2FfcLocation::Location0, vecLocation0.data(), i32Size), 1);
    ASSERT_EQ(sim.DownloadFfc(hFront, tSensa2FfcLocation::Location1, vecLocation1.data(), i32Size), 1);
    EXPECT_NE(vecLocation0, vecLocation1);
    // Only locations 0 and 1 exist, so 2 is out of range.
    EXPECT_EQ(sim.DownloadFfc(hFront, static_cast<tSensa2FfcLocation>(2), vecLocation0.data(), i32Size), 0);
    // A buffer one byte short of the reported size is refused.
    EXPECT_EQ(sim.DownloadFfc(hFront, tSensa2FfcLocation::Location0, vecLocation0.data(), i32Size - 1), 0);

    EXPECT_EQ(sim.LoadCorrectionImageBuffer(hFront, vecLocation1.data(), i32Size), 1) << sim.LastErrorText();
    // A flat field downloaded from the Front sensor does not load into the Back sensor.
    EXPECT_EQ(sim.LoadCorrectionImageBuffer(hBack, vecLocation1.data(), i32Size), 0);

    const qvtest::TempFolder folder("sensa2sim-ffc");
    ASSERT_NE(folder.Path(), "");
    const std::string strWhole = folder.Path() + "/001AB2FF.FFC";
    const std::string strPart = folder.Path() + "/part.FFC";
    std::ofstream(strWhole, std::ios::binary).write(vecLocation0.data(), i32Size);
    // Writes half the record, standing for a file cut short.
    std::ofstream(strPart, std::ios::binary).write(vecLocation0.data(), i32Size / 2);
    EXPECT_EQ(sim.LoadCorrectionImageFile(hFront, strWhole.c_str()), 1) << sim.LastErrorText();
    EXPECT_EQ(sim.LoadCorrectionImageFile(hFront, strPart.c_str()), 0) << "a partly written file";
    EXPECT_EQ(sim.LoadCorrectionImageFile(hFront, (folder.Path() + "/missing.FFC").c_str()), 0);
}

TEST_F(Sensa2SimTest, LastErrorTextIsKeptPerThreadAndCutToTheBuffer)
{
    Start(kTwoSensors);
    const SENSA2_HANDLE hFront = Open(0);
    const SENSA2_HANDLE hBack = Open(1);
    // Each failure is tied to one sensor, index 0 or 1, and fires once.
    ASSERT_EQ(sim.FailCall("Sensa2_ArmDevice", 0, 1, "front failed"), 1);
    ASSERT_EQ(sim.FailCall("Sensa2_ArmDevice", 1, 1, "back failed"), 1);

    // The other thread fails first and reads its text only after this thread has failed too.
    std::promise<void> otherFailed, thisFailed;
    // The promises order the failures: this thread's failure happens after the other thread's. The
    // other thread then reads its text, which must still be its own.
    auto other = OnThread(
        [&]
        {
            const int iResult = sim.ArmDevice(hFront, 0);
            otherFailed.set_value();
            thisFailed.get_future().wait();
            return iResult;
        });
    otherFailed.get_future().wait();
    EXPECT_EQ(sim.ArmDevice(hBack, 0), 0);
    thisFailed.set_value();
    const auto [iOtherResult, strOtherText] = Collect(other);
    EXPECT_EQ(iOtherResult, 0);
    EXPECT_EQ(strOtherText, "front failed");
    EXPECT_EQ(sim.LastErrorText(), "back failed");

    // The scripted failure's single count is used up, so the second arm succeeds.
    EXPECT_EQ(sim.ArmDevice(hBack, 0), 1);
    EXPECT_EQ(sim.LastErrorText(), "back failed") << "a success leaves the text of the last failure";

    const std::string strLong(600, 'x');
    ASSERT_EQ(sim.FailCall("Sensa2_DisarmDevice", -1, 1, strLong.c_str()), 1);
    EXPECT_EQ(sim.DisarmDevice(hBack), 0);
    // The stored text keeps at most 511 characters of the 600 given.
    EXPECT_EQ(sim.LastErrorText(), std::string(511, 'x'));
    char szShort[8];
    ASSERT_EQ(sim.GetLastErrorText(szShort, sizeof(szShort)), 1);
    // 8 bytes hold 7 characters and the terminator.
    EXPECT_STREQ(szShort, "xxxxxxx");
    // A null buffer is refused whatever size comes with it.
    EXPECT_EQ(sim.GetLastErrorText(nullptr, 512), 0);
}

TEST_F(Sensa2SimTest, ScriptedFailuresMatchFunctionSensorAndCount)
{
    Start(std::string(kTwoSensors) + "fail function=Sensa2_OpenDevice sensor=0 text=\"USB pipe stalled\"\n");
    EXPECT_EQ(Open(0), nullptr);
    EXPECT_EQ(sim.LastErrorText(), "USB pipe stalled");
    EXPECT_NE(Open(1), nullptr) << "the failure was for the first sensor only";
    const SENSA2_HANDLE hFront = Open(0);
    ASSERT_NE(hFront, nullptr) << "the failure was for one call only";

    // Sensor -1 matches any sensor and count -1 never runs out. An empty text falls back to a
    // generated one.
    ASSERT_EQ(sim.FailCall("Sensa2_GetFfcSize", -1, -1, ""), 1);
    std::int32_t i32Size = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sim.GetFfcSize(hFront, &i32Size), 0);
    EXPECT_EQ(sim.LastErrorText(), "simulated failure of Sensa2_GetFfcSize");

    // A failed wait fails at once, even with a timeout that never runs out.
    ASSERT_EQ(sim.ArmDevice(hFront, 0), 1);
    ASSERT_EQ(sim.FailCall("Sensa2_WaitForImage", 0, 1, "sensor overheated"), 1);
    // An armed wait with an infinite timeout would otherwise block until an exposure, which this
    // scenario never makes.
    EXPECT_EQ(sim.WaitForImage(hFront, SENSA2_INFINITE), 0);
    EXPECT_EQ(sim.LastErrorText(), "sensor overheated");

    // The last argument is the delay. The call must still complete and succeed.
    ASSERT_EQ(sim.DelayCall("Sensa2_DisarmDevice", 0, 1, 10), 1);
    EXPECT_EQ(sim.DisarmDevice(hFront), 1) << "a delayed call still does its work";

    // The refused requests: an unknown function, GetLastErrorText itself, a null name, sensor 2
    // (only 0 and 1 exist) and a count of 0. FailCall and DelayCall refuse each of them alike.
    struct Refused
    {
        const char* pszFunction;
        std::int32_t i32Sensor;
        std::int32_t i32Count;
    } refused[] = {{"Sensa2_NoSuchFunction", -1, 1},
                   {"Sensa2_GetLastErrorText", -1, 1},
                   {nullptr, -1, 1},
                   {"Sensa2_ArmDevice", 2, 1},
                   {"Sensa2_ArmDevice", -1, 0}};
    for (const Refused& r : refused)
    {
        EXPECT_EQ(sim.FailCall(r.pszFunction, r.i32Sensor, r.i32Count, "x"), 0) << r.pszFunction;
        EXPECT_EQ(sim.DelayCall(r.pszFunction, r.i32Sensor, r.i32Count, 1), 0) << r.pszFunction;
    }
}

TEST_F(Sensa2SimTest, CallLogRecordsEachCallWithItsArgumentsAlsoInAFile)
{
    const qvtest::TempFolder folder("sensa2sim-log");
    ASSERT_NE(folder.Path(), "");
    const std::string strFile = folder.Path() + "/calls.txt";
    // Read when the library first builds its state, which is at this process's first call.
    setenv("SENSA2_SIM_CALL_LOG", strFile.c_str(), 1);

    Start(kTwoSensors);
    const SENSA2_HANDLE hFront = Open(0);
    ASSERT_NE(hFront, nullptr);
    EXPECT_EQ(sim.ArmDevice(hFront, 7), 1);
    // Open ran the only search, once, and Start made none.
    EXPECT_EQ(sim.CountCalls("Sensa2_SearchDevices"), 1);
    const std::string strLog = sim.CallLog();
    // Loading the scenario resets the simulation, and that reset's line starts the log.
    EXPECT_EQ(strLog.rfind("Sensa2Sim_Reset(scenario=", 0), 0) << "a reset starts a fresh log";
    EXPECT_NE(strLog.find("Sensa2_OpenDevice(entry=\"sensa2sim:001AB2FF\", mode=0) = 1 h="),
              std::string::npos)
        << strLog;
    EXPECT_NE(strLog.find("Sensa2_ArmDevice(h="), std::string::npos);
    EXPECT_NE(strLog.find(", mode=7) = 1"), std::string::npos);

    char szCut[10];
    // The return value is the length of the whole log, even though only 9 characters and the
    // terminator fit in the buffer.
    EXPECT_EQ(sim.GetCallLog(szCut, sizeof(szCut)), static_cast<int>(strLog.size()));
    EXPECT_STREQ(szCut, "Sensa2Sim");

    std::ifstream file(strFile);
    const std::string strFileText((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The file has to contain the in-memory log. It is only looked for inside the file, so the
    // file may also hold lines from earlier in the process.
    EXPECT_NE(strFileText.find(strLog), std::string::npos);

    // Clearing empties the in-memory log. The file is not checked afterwards.
    ASSERT_EQ(sim.ClearCallLog(), 1);
    EXPECT_EQ(sim.CallLog(), "");
}
