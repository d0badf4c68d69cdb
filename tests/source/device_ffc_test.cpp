// The sensor's flat-field file: loading it into the SDK, and downloading it from the sensor's flash
// into the file, whole or not at all.
#include "tests/support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using qvtest::DevicePtr;

class DeviceFfc : public qvtest::DeviceTest
{
protected:
    void SetUp() override
    {
        qvtest::DeviceTest::SetUp();
        Start("sensor id=001AB2FF size=64x48 type=6 exposure=manual\n");
        device = Open();
        ASSERT_TRUE(device);
    }
    void TearDown() override
    {
        device.reset();
        qvtest::DeviceTest::TearDown();
    }

    std::string Folder() const { return env.AppFolder() + "sensors_ffc/"; }
    std::string File() const { return Folder() + "001AB2FF.FFC"; }
    // What the sensor's flash holds at the location, as the SDK hands it out.
    std::string Flash(tSensa2FfcLocation location)
    {
        int size = 0;
        EXPECT_EQ(binding.m_Sensa2_GetFfcSize(device->GetHandle(), &size), 1);
        std::vector<char> buffer(static_cast<std::size_t>(size));
        EXPECT_EQ(binding.m_Sensa2_DownloadFfc(device->GetHandle(), location, buffer.data(), size), 1);
        return std::string(buffer.begin(), buffer.end());
    }
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Folder()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    DevicePtr device;
};

TEST_F(DeviceFfc, MissingAndUnreadableFiles)
{
    EXPECT_FALSE(device->CheckFfcExist());
    EXPECT_FALSE(device->LoadFfc());
    EXPECT_FALSE(device->IsFfcLoaded());

    // Something that exists but is no regular file is not handed to the SDK.
    std::filesystem::create_directories(File());
    EXPECT_TRUE(device->CheckFfcExist());
    EXPECT_FALSE(device->LoadFfc());
    EXPECT_FALSE(device->IsFfcLoaded());
    EXPECT_EQ(sim.CountCalls("Sensa2_LoadCorrectionImageFile"), 0);
    EXPECT_EQ(qvtest::CountLines(Log(), "LoadFfc error opening file"), 1);
    EXPECT_EQ(qvtest::CountLines(Log(), "LoadFfc skipped " + File() + ": not a regular file"), 1);
}

TEST_F(DeviceFfc, LoadFromTheFile)
{
    qvtest::WriteTextFile(File(), Flash(tSensa2FfcLocation::Location0));
    EXPECT_TRUE(device->CheckFfcExist());
    EXPECT_TRUE(device->LoadFfc());
    EXPECT_TRUE(device->IsFfcLoaded());

    // A file the SDK refuses: not loaded, also after an earlier success.
    qvtest::WriteTextFile(File(), "not a flat field");
    EXPECT_FALSE(device->LoadFfc());
    EXPECT_FALSE(device->IsFfcLoaded());
}

// Both flash locations write the same file name, each its own content, and load it.
TEST_F(DeviceFfc, DownloadFromEitherLocation)
{
    for (tSensa2FfcLocation location : {tSensa2FfcLocation::Location0, tSensa2FfcLocation::Location1})
    {
        SCOPED_TRACE(static_cast<int>(location));
        ASSERT_TRUE(device->DownloadFfcFromFlash(location));
        EXPECT_TRUE(device->IsFfcLoaded());
        EXPECT_EQ(qvtest::ReadTextFile(File()), Flash(location));
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"001AB2FF.FFC"});
    }
    EXPECT_NE(Flash(tSensa2FfcLocation::Location0), Flash(tSensa2FfcLocation::Location1));
    EXPECT_TRUE(device->LoadFfc());
}

int gFfcSize = 0;
int ReportFfcSize(void*, int* size)
{
    *size = gFfcSize;
    return 1;
}

// A failed download leaves the earlier file as it was and no partial file; only a refused final
// load keeps the new, complete file (the next opening tries it). The SDK's own reason for its failure
// is in the log line and in what the dialog shows.
TEST_F(DeviceFfc, FailedDownloads)
{
    const std::string previous = "earlier flat field";
    struct Case
    {
        const char* failing; // the SDK function that fails, or a size the SDK reports
        int size;
        bool bNewFileKept;
        const char* reason; // what the dialog is given
    };
    const Case cases[] = {
        {"Sensa2_GetFfcSize", 0, false, "USB pipe stalled"},
        {nullptr, 0, false, "the sensor reports a flat-field image of 0 bytes"},
        {nullptr, -4, false, "the sensor reports a flat-field image of -4 bytes"},
        {"Sensa2_DownloadFfc", 0, false, "USB pipe stalled"},
        {"Sensa2_LoadCorrectionImageBuffer", 0, true, "USB pipe stalled"},
    };
    const PSensa2_GetFfcSize realGetFfcSize = binding.m_Sensa2_GetFfcSize;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.failing ? c.failing : "size ") << c.size);
        ASSERT_TRUE(device->DownloadFfcFromFlash(tSensa2FfcLocation::Location0));
        qvtest::WriteTextFile(File(), previous);
        const int nLines = qvtest::CountLines(Log(), std::string("::DownloadFfcFromFlash error ") +
                                                         (c.failing ? c.failing : "Sensa2_GetFfcSize") +
                                                         " for device SENSA2 Size1: " + c.reason + "\r");
        if (c.failing != nullptr)
            ASSERT_EQ(sim.FailCall(c.failing, 0, 1, "USB pipe stalled"), 1);
        else
        {
            gFfcSize = c.size;
            binding.m_Sensa2_GetFfcSize = &ReportFfcSize;
        }
        EXPECT_FALSE(device->DownloadFfcFromFlash(tSensa2FfcLocation::Location1));
        binding.m_Sensa2_GetFfcSize = realGetFfcSize;
        EXPECT_FALSE(device->IsFfcLoaded());
        EXPECT_EQ(device->GetFileError(), c.reason);
        EXPECT_EQ(qvtest::CountLines(Log(), std::string("::DownloadFfcFromFlash error ") +
                                                (c.failing ? c.failing : "Sensa2_GetFfcSize") +
                                                " for device SENSA2 Size1: " + c.reason + "\r"),
                  nLines + 1);
        EXPECT_EQ(qvtest::ReadTextFile(File()),
                  c.bNewFileKept ? Flash(tSensa2FfcLocation::Location1) : previous);
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"001AB2FF.FFC"});
    }
    // A success leaves nothing to tell.
    ASSERT_TRUE(device->DownloadFfcFromFlash(tSensa2FfcLocation::Location0));
    EXPECT_EQ(device->GetFileError(), "");
}

// A link to a FIFO where the file should be: the download would replace the FIFO with the file. The
// image is loaded into the sensor all the same, and the dialog is told why it was not stored.
TEST_F(DeviceFfc, DownloadLeavesANameThatIsNoRegularFileAlone)
{
    const std::string fifo = Folder() + "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, File());
    EXPECT_TRUE(device->DownloadFfcFromFlash(tSensa2FfcLocation::Location0));
    EXPECT_TRUE(device->IsFfcLoaded());
    EXPECT_EQ(device->GetFileError(), File() + ": not a regular file");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_symlink(File()));
    EXPECT_EQ(qvtest::CountLines(Log(), "LoadFfc error opening file"), 1);
}

// An image whose file cannot be stored is loaded into the sensor for as long as it stays open: the
// sensor can scan, and the next opening finds no file and asks again.
TEST_F(DeviceFfc, AnImageThatCannotBeStoredIsLoadedForTheSession)
{
    std::filesystem::remove_all(Folder());
    EXPECT_TRUE(device->DownloadFfcFromFlash(tSensa2FfcLocation::Location0));
    EXPECT_TRUE(device->IsFfcLoaded());
    EXPECT_EQ(device->GetFileError(), File() + ": No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_FALSE(device->CheckFfcExist());
    const std::string log = Log();
    EXPECT_EQ(qvtest::CountLines(log, "LoadFfc error opening file " + File() + ": No such file or directory"),
              1);
    EXPECT_EQ(qvtest::CountLines(log,
                                 "[warning]QuorvikDevice::DownloadFfcFromFlash for device SENSA2 Size1: "
                                 "the flat-field image is loaded until the sensor is closed but not stored"),
              1);
    EXPECT_EQ(sim.CountCalls("Sensa2_LoadCorrectionImageBuffer"), 1);
}

} // namespace
