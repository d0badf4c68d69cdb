// The SDK binding: loading by full path, every entry point resolved under its own name, refusal of an
// incomplete library, the library-directory guard, and the names the log texts use.
#include "source/DynamicLoadQuorvik.h"

#include "logging/Log.h"
#include "platform/DllDirectory.h"
#include "platform/DynamicLibrary.h"
#include "source/CAddWindowsLibraryPath.h"
#include "source/Sensa2Types.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Every entry point the SDK must offer.
#define QV_SENSA2_ENTRY_POINTS(X)                                                                            \
    X(InitLib)                                                                                               \
    X(TerminateLib)                                                                                          \
    X(SearchDevices)                                                                                         \
    X(GetDeviceInfo)                                                                                         \
    X(GetSensorType)                                                                                         \
    X(GetImageInfos)                                                                                         \
    X(OpenDevice)                                                                                            \
    X(CloseDevice)                                                                                           \
    X(GetSensorInfo)                                                                                         \
    X(SetSensorInfo)                                                                                         \
    X(GetStatus)                                                                                             \
    X(GetParameters)                                                                                         \
    X(SetParameters)                                                                                         \
    X(ArmDevice)                                                                                             \
    X(DisarmDevice)                                                                                          \
    X(WaitForImage)                                                                                          \
    X(GetImageFileSize)                                                                                      \
    X(GetContextualDatasSize)                                                                                \
    X(GetImageFile)                                                                                          \
    X(GetLastError)                                                                                          \
    X(GetLastErrorText)                                                                                      \
    X(GetUsbNotification)                                                                                    \
    X(GetEvent)                                                                                              \
    X(GetFfcSize)                                                                                            \
    X(LoadCorrectionImageFile)                                                                               \
    X(LoadCorrectionImageBuffer)                                                                             \
    X(ApplyCorrectionToImage)                                                                                \
    X(AutoTest)                                                                                              \
    X(DownloadFfc)                                                                                           \
    X(UploadFfc)                                                                                             \
    X(SetCustomerKeyLock)                                                                                    \
    X(WriteCustomerZone)                                                                                     \
    X(ReadCustomerZone)                                                                                      \
    X(ReadTemperature)                                                                                       \
    X(SetTemperatureAlert)                                                                                   \
    X(ReadFlashCount)                                                                                        \
    X(GetSoftwareVersion)                                                                                    \
    X(GetComponentVersion)                                                                                   \
    X(SetStatisticsParameters)                                                                               \
    X(GetStatisticsParameters)                                                                               \
    X(EnableStatistics)                                                                                      \
    X(GetStatistics)                                                                                         \
    X(CreateLogFile)                                                                                         \
    X(CloseLogFile)                                                                                          \
    X(ActivateLog)                                                                                           \
    X(SetParametersExt)                                                                                      \
    X(GetParametersExt)                                                                                      \
    X(FfcGeneratorInitialize)                                                                                \
    X(FfcGeneratorTerminate)                                                                                 \
    X(FfcGeneratorArm)                                                                                       \
    X(FfcGeneratorGetImage)                                                                                  \
    X(FfcGeneratorClearImageList)                                                                            \
    X(FfcGeneratorComputeFfc)                                                                                \
    X(UpgradeDevice)                                                                                         \
    X(GetImageMaskCornerZone)

// Folders of two fake SDK builds: one with every entry point, one lacking at least one.
const QString kCompleteSdk = QStringLiteral(QV_FAKE_SDK_COMPLETE_DIR);
const QString kIncompleteSdk = QStringLiteral(QV_FAKE_SDK_INCOMPLETE_DIR);

int CountResolved(const DynamicLoadQuorvik& binding)
{
    // Adds one per non-null member, going through the same list used for the name checks.
    int count = 0;
#define X(name) count += binding.m_Sensa2_##name != nullptr;
    QV_SENSA2_ENTRY_POINTS(X)
#undef X
    return count;
}
} // namespace

TEST(SdkBinding, ResolvesEveryEntryPointUnderItsOwnName)
{
    DynamicLoadQuorvik binding;
    ASSERT_TRUE(binding.Load(kCompleteSdk));
    ASSERT_TRUE(binding.IsLoaded());
    // 55 is the number of names in QV_SENSA2_ENTRY_POINTS.
    EXPECT_EQ(CountResolved(binding), 55);

    // Each member holds the function of its own name, not a neighbour's.
    void* library = platform::LoadLibraryByPath(std::string(QV_FAKE_SDK_COMPLETE_DIR) + "/libsensa2usb.so");
    ASSERT_NE(library, nullptr);
// Expands to one expectation per entry point, labelled with its name.
#define X(name)                                                                                              \
    EXPECT_EQ(reinterpret_cast<void*>(binding.m_Sensa2_##name),                                              \
              platform::GetProcAddress(library, "Sensa2_" #name))                                            \
        << #name;
    QV_SENSA2_ENTRY_POINTS(X)
#undef X
    platform::FreeLibrary(library);

    // Loading again replaces the library; closing clears every entry point.
    ASSERT_TRUE(binding.Load(kCompleteSdk));
    // Closing after a second Load must clear every member, and a second Close with nothing loaded
    // still succeeds.
    EXPECT_TRUE(binding.Close());
    EXPECT_FALSE(binding.IsLoaded());
    EXPECT_EQ(CountResolved(binding), 0);
    EXPECT_TRUE(binding.Close());
}

TEST(SdkBinding, AMissingOrIncompleteLibraryIsNotKept)
{
    qvtest::TempHome env;
    qvtest::WriteTextFile(env.LogPath(), "");
    // One folder that does not exist and one SDK that lacks an export; both must leave the binding
    // empty.
    for (const QString& folder : {QStringLiteral("/nonexistent/quorvik_sdk/x64"), kIncompleteSdk})
    {
        DynamicLoadQuorvik binding;
        EXPECT_FALSE(binding.Load(folder)) << folder.toStdString();
        EXPECT_FALSE(binding.IsLoaded());
        EXPECT_EQ(CountResolved(binding), 0);
        // The library directory is back to none after the attempt.
        EXPECT_EQ(platform::GetDllDirectory(), "");
    }
    // A failed load also drops a library that was loaded before.
    DynamicLoadQuorvik binding;
    ASSERT_TRUE(binding.Load(kCompleteSdk));
    // The earlier, complete library is dropped rather than kept when the new load fails.
    EXPECT_FALSE(binding.Load(kIncompleteSdk));
    EXPECT_FALSE(binding.IsLoaded());

    // The log says which library failed and which entry point it lacks.
    logs::Log::getInstance()->Flush();
    const std::string log = qvtest::ReadTextFile(env.LogPath());
    // The load() line comes from the missing folder. The other two come from the incomplete SDK,
    // which names the absent entry point before its resolve() failure.
    for (const char* line : {"[error]DynamicLoadQuorvikDevice::Load m_pLibrary->load()\r\n",
                             "[error]DynamicLoadQuorvikDevice::Load missing Sensa2_UpgradeDevice\r\n",
                             "[error]DynamicLoadQuorvikDevice::Load m_pLibrary->resolve()\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // Entry points that are present are not named as missing.
    EXPECT_EQ(log.find("missing Sensa2_InitLib"), std::string::npos);
}

TEST(SdkBinding, TheFolderMayEndInASeparatorOrUseBackslashes)
{
    qvtest::TempHome env;
    qvtest::WriteTextFile(env.LogPath(), "");
    const QString folder = kCompleteSdk;
    // Splits off the last folder component, so the second form puts a backslash in place of its
    // '/'; the first form adds a trailing '/'.
    const int lastSlash = folder.lastIndexOf(QLatin1Char('/'));
    for (const QString& form :
         {folder + QLatin1Char('/'), folder.left(lastSlash) + QLatin1Char('\\') + folder.mid(lastSlash + 1)})
    {
        DynamicLoadQuorvik binding;
        EXPECT_TRUE(binding.Load(form)) << form.toStdString();
    }
    // Both forms name the same file, with one '/' before its name.
    logs::Log::getInstance()->Flush();
    const std::string log = qvtest::ReadTextFile(env.LogPath());
    const std::string line = "[info]DynamicLoadQuorvikDevice::Load " + std::string(QV_FAKE_SDK_COMPLETE_DIR) +
                             "/libsensa2usb.so\r\n";
    const std::size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    // The line must appear twice, once per load, so the second search starts after the first
    // match.
    EXPECT_NE(log.find(line, first + 1), std::string::npos) << log;
}

TEST(LibraryPathGuard, SetsTheFolderWithSlashesAndRestoresTheEarlierValue)
{
    // The empty, short and 3000-character values check that the guard restores any earlier value
    // exactly.
    const std::string longPrevious(3000, 'p');
    for (const std::string& previous : {std::string(), std::string("/opt/earlier"), longPrevious})
    {
        platform::SetDllDirectory(previous);
        {
            CAddWindowsLibraryPath guard(QStringLiteral("C:\\app/quorvik_twain\\quorvik_sdk/x64"));
            // Backslashes become slashes in the folder the guard sets.
            EXPECT_EQ(platform::GetDllDirectory(), "C:/app/quorvik_twain/quorvik_sdk/x64");
            {
                CAddWindowsLibraryPath inner(QStringLiteral("/inner"));
                EXPECT_EQ(platform::GetDllDirectory(), "/inner");
            }
            EXPECT_EQ(platform::GetDllDirectory(), "C:/app/quorvik_twain/quorvik_sdk/x64");
        }
        // Nested guards restore in reverse order: the inner one back to the outer folder, the
        // outer one to the earlier value.
        EXPECT_EQ(platform::GetDllDirectory(), previous);
    }
}

TEST(SdkNames, TheProductWordAndTheDeviceWord)
{
    EXPECT_EQ(GetTwainName(), QStringLiteral("Quorvik"));
    EXPECT_EQ(GetDeviceTwainName(), "QuorvikDevice");
}

TEST(SdkRecords, TheDeviceNameIsReadWithinItsField)
{
    Sensa2_DEVICE_INFO info;
    std::memset(&info, 0, sizeof(info));
    // The 18 bytes include an inner NUL, so the name ends at "Sensor A" and the text after it is
    // ignored.
    std::memcpy(info.szName, "Sensor A\0left over", 18);
    EXPECT_EQ(GetSensa2DeviceName(info), "Sensor A");

    // A name that fills its whole field without a NUL stops at the field's end, not in the type after it.
    std::memset(info.szName, 'N', sizeof(info.szName));
    // The field after the name holds non-zero bytes, so reading past the name's end would change
    // the result.
    info.eSensorType = static_cast<tSensorType>(0x41414141);
    EXPECT_EQ(GetSensa2DeviceName(info), std::string(sizeof(info.szName), 'N'));
}
