// The sensor's parameter file (its byte layout, the fallback to the default file) and the record in
// force (applied to the sensor, and the image size and resolution read back).
#include "source/SensorResolution.h"
#include "tests/support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using qvtest::DevicePtr;

// A record whose 18 fields hold first, first + 1, ... in order.
_tDeviceParameters Record(std::int32_t first)
{
    std::int32_t values[18];
    for (int i = 0; i < 18; ++i)
        values[i] = first + i;
    _tDeviceParameters record;
    std::memcpy(&record, values, sizeof(record));
    return record;
}

bool Same(const _tDeviceParameters& a, const _tDeviceParameters& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

std::string BigEndian(const std::vector<std::int32_t>& values)
{
    std::string bytes;
    for (std::int32_t value : values)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((static_cast<std::uint32_t>(value) >> shift) & 0xFF);
    return bytes;
}

// The file of a record: its fields in order, Param10 (field 10) twice.
std::string FileOf(std::int32_t first)
{
    std::vector<std::int32_t> values;
    for (int i = 0; i < 18; ++i)
    {
        values.push_back(first + i);
        if (i == 10)
            values.push_back(first + i);
    }
    return BigEndian(values);
}

class DeviceParameters : public qvtest::DeviceTest
{
protected:
    // A sensor object without an SDK handle: the files need none.
    QuorvikDevice& Device()
    {
        if (!m_device)
        {
            Sensa2_DEVICE_INFO info{};
            std::strcpy(info.szName, "SENSA2 Size1");
            const char id[4] = {0x00, 0x1A, static_cast<char>(0xB2), static_cast<char>(0xFF)};
            m_device.reset(new QuorvikDevice(nullptr, info, id, 4, 64, 48));
        }
        return *m_device;
    }
    std::string Folder() const { return env.AppFolder() + "sensors_parameters/"; }
    std::string OwnFile() const { return Folder() + "001AB2FF.bin"; }
    std::string DefaultFile() const { return Folder() + "default_sensor_parameters.bin"; }
    int Warnings() { return qvtest::CountLines(Log(), "[warning]"); }

    DevicePtr m_device;
};

TEST_F(DeviceParameters, SavedFileIsByteExactAndReadsBack)
{
    const _tDeviceParameters record = Record(1);
    ASSERT_TRUE(Device().SaveParameters(record));
    const std::string expected =
        BigEndian({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 12, 13, 14, 15, 16, 17, 18});
    ASSERT_EQ(expected.size(), 76u);
    EXPECT_EQ(qvtest::ReadTextFile(OwnFile()), expected);

    _tDeviceParameters loaded = Record(0);
    ASSERT_TRUE(Device().LoadParameters(loaded));
    EXPECT_TRUE(Same(loaded, record));
}

TEST_F(DeviceParameters, TheSecondCopyOfParam10Counts)
{
    std::string bytes = FileOf(1);
    bytes.replace(40, 4, BigEndian({100}));
    bytes.replace(44, 4, BigEndian({200}));
    qvtest::WriteTextFile(OwnFile(), bytes);

    _tDeviceParameters loaded{};
    ASSERT_TRUE(Device().LoadParameters(loaded));
    EXPECT_EQ(loaded.Param9, 10);
    EXPECT_EQ(loaded.Param10, 200);
    EXPECT_EQ(loaded.Param11, 12);
    EXPECT_EQ(loaded.DoseOptimization, 18);
}

// The sensor's own file, else the default file; a file of fewer than 76 bytes does not count.
TEST_F(DeviceParameters, SourcesOfTheParameters)
{
    enum FileState
    {
        Missing,
        Short,
        Whole
    };
    struct Case
    {
        FileState own;
        FileState fallback;
        bool bLoaded;
        std::int32_t firstLoaded; // the record's first field; 7 for the untouched record
        int warnings;
    };
    const Case cases[] = {
        {Whole, Whole, true, 100, 0},    {Missing, Whole, true, 200, 1}, {Short, Whole, true, 200, 1},
        {Missing, Missing, false, 7, 2}, {Missing, Short, false, 7, 2},  {Short, Short, false, 7, 2},
    };
    const auto place = [](const std::string& path, FileState state, std::int32_t first)
    {
        std::filesystem::remove(path);
        if (state != Missing)
            qvtest::WriteTextFile(path, FileOf(first).substr(0, state == Short ? 40 : 76));
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "own " << c.own << ", default " << c.fallback);
        place(OwnFile(), c.own, 100);
        place(DefaultFile(), c.fallback, 200);
        const int warningsBefore = Warnings();
        _tDeviceParameters loaded = Record(7);
        EXPECT_EQ(Device().LoadParameters(loaded), c.bLoaded);
        EXPECT_TRUE(Same(loaded, Record(c.firstLoaded)));
        EXPECT_EQ(Warnings() - warningsBefore, c.warnings);
    }
}

TEST_F(DeviceParameters, SaveReportsWriteFailuresAndKeepsTheFallback)
{
    qvtest::WriteTextFile(DefaultFile(), FileOf(200));
    // A folder where the file should be, then no folder at all.
    std::filesystem::create_directories(OwnFile());
    EXPECT_FALSE(Device().SaveParameters(Record(1)));
    std::filesystem::remove_all(OwnFile());
    std::filesystem::remove_all(Folder());
    EXPECT_FALSE(Device().SaveParameters(Record(1)));
    EXPECT_EQ(qvtest::CountLines(Log(), "SaveParameters error"), 2);
    // Each line names the file and why it could not be written.
    EXPECT_EQ(
        qvtest::CountLines(Log(), "SaveParameters error opening file " + OwnFile() + ": not a regular file"),
        1);
    EXPECT_EQ(qvtest::CountLines(Log(), "SaveParameters error opening file " + OwnFile() +
                                            ": No such file or directory"),
              1);
    EXPECT_FALSE(std::filesystem::exists(OwnFile()));
}

// A link to a FIFO where the file should be: saving would replace the FIFO with the file.
TEST_F(DeviceParameters, SaveLeavesANameThatIsNoRegularFileAlone)
{
    const std::string fifo = Folder() + "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, OwnFile());
    EXPECT_FALSE(Device().SaveParameters(Record(1)));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_symlink(OwnFile()));
    EXPECT_EQ(qvtest::CountLines(Log(), "SaveParameters error"), 1);
}

TEST_F(DeviceParameters, RecordInForceAndImageSize)
{
    Start("sensor id=001AB2FF size=64x48 type=6 exposure=manual\n");
    DevicePtr device = Open();
    ASSERT_TRUE(device);
    _tDeviceParameters binned = Record(0);
    binned.Binning = 1;
    binned.DoseOptimization = 1;

    // Applied: the sensor holds the record, and the binned size is read back.
    ASSERT_TRUE(device->SetParameters(binned, true));
    _tDeviceParameters inSensor{};
    ASSERT_EQ(binding.m_Sensa2_GetParameters(device->GetHandle(), &inSensor), 1);
    std::uint32_t dose = 0;
    ASSERT_EQ(binding.m_Sensa2_GetParametersExt(device->GetHandle(), 6, &dose), 1);
    inSensor.DoseOptimization = static_cast<std::int32_t>(dose);
    EXPECT_TRUE(Same(inSensor, binned));
    EXPECT_TRUE(Same(device->GetParameters(), binned));
    EXPECT_EQ(device->GetWidth(), 32);
    EXPECT_EQ(device->GetHeight(), 24);
    EXPECT_EQ(device->GetResolution(), kSensorNativeResolutionDpi / 2);

    // A refused apply keeps the record in force, the size and the resolution.
    for (const char* function : {"Sensa2_SetParameters", "Sensa2_SetParametersExt"})
    {
        SCOPED_TRACE(function);
        ASSERT_EQ(sim.FailCall(function, 0, 1, "refused"), 1);
        EXPECT_FALSE(device->SetParameters(Record(50), true));
        EXPECT_TRUE(Same(device->GetParameters(), binned));
        EXPECT_EQ(device->GetWidth(), 32);
        EXPECT_EQ(device->GetResolution(), kSensorNativeResolutionDpi / 2);
    }

    // Stored without applying: nothing is set in the sensor, whose current size is read all the same.
    _tDeviceParameters unbinned = binned;
    unbinned.Binning = 0;
    ASSERT_EQ(binding.m_Sensa2_SetParameters(device->GetHandle(), &unbinned), 1);
    sim.ClearCallLog();
    ASSERT_TRUE(device->SetParameters(Record(60), false));
    EXPECT_EQ(sim.CountCalls("Sensa2_SetParameters") + sim.CountCalls("Sensa2_SetParametersExt"), 0);
    EXPECT_TRUE(Same(device->GetParameters(), Record(60)));
    EXPECT_EQ(device->GetWidth(), 64);
    EXPECT_EQ(device->GetHeight(), 48);
    EXPECT_EQ(device->GetResolution(), kSensorNativeResolutionDpi); // Binning 62 bins nothing

    // An unreadable size keeps the old one, and the resolution that goes with it; the record is in
    // force.
    ASSERT_EQ(sim.FailCall("Sensa2_GetSensorInfo", 0, 1, "no info"), 1);
    EXPECT_TRUE(device->SetParameters(binned, true));
    EXPECT_TRUE(Same(device->GetParameters(), binned));
    EXPECT_EQ(device->GetWidth(), 64);
    EXPECT_EQ(device->GetResolution(), kSensorNativeResolutionDpi);
}

} // namespace
