// Sensors of the simulated SDK opened as the sensor search opens them, for the sensor device's tests.
#pragma once

#include "logging/Log.h"
#include "source/DialogNotifications.h"
#include "source/DynamicLoadQuorvik.h"
#include "source/QuorvikDevice.h"

#include "tests/support/TempHome.h"
#include "tests/support/Sensa2SimLibrary.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvtest
{

// Waits until `condition` holds; false when the bound ran out, which only a hang reaches.
template <typename Condition> bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Lines of `text` that contain `part`.
inline int CountLines(const std::string& text, const std::string& part)
{
    return CountLines(text, std::initializer_list<std::string>{part});
}

// Stands in for the dialog and counts what reaches it.
class RecordingNotifications : public IDialogNotifications
{
public:
    void NotifyXRayCanBeSent(bool bCanBeSent) override
    {
        ++(bCanBeSent ? xrayCanBeSent : xrayCannotBeSent);
        lastThread = std::this_thread::get_id();
    }
    void NotifyXferReadyIfNeeded() override { ++xferReady; }
    void NotifyIncNbOfImagesAcquired() override {}
    void NotifyEndLastTransfer() override {}
    void NotifyAcquisitionFailed(const std::string& strError) override
    {
        if (onFailure)
            onFailure();
        std::lock_guard<std::mutex> lock(mutex);
        failures.push_back(strError);
    }
    void ProcessAllEvents() override { ++processEvents; }
    std::vector<std::string> Failures()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return failures;
    }

    std::atomic<int> xrayCanBeSent{0};
    std::atomic<int> xrayCannotBeSent{0};
    std::atomic<int> xferReady{0};
    std::atomic<int> processEvents{0};
    std::thread::id lastThread;
    // Runs on the notifying thread as each failure comes in; set before any thread that notifies starts.
    std::function<void()> onFailure;

private:
    std::mutex mutex;
    std::vector<std::string> failures; // the error texts, in order
};

// Releases a sensor as the sensor set does: its handle closed first (which ends its threads' waits
// in the SDK), then the object deleted.
struct DeviceReleaser
{
    void operator()(QuorvikDevice* pDevice) const
    {
        if (pDevice->GetHandle() != nullptr)
            gpDynamicLoadQuorvik->m_Sensa2_CloseDevice(pDevice->GetHandle());
        delete pDevice;
    }
};
using DevicePtr = std::unique_ptr<QuorvikDevice, DeviceReleaser>;

// A fresh application folder with its data sub-folders, the log switched on, the simulated SDK
// loaded as the process-wide binding, and a dialog stand-in receiving the notifications.
class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteTextFile(env.LogPath(), "");
        LoadSdk();
    }

    // The logger (on when the log file in HOME exists), the data sub-folders, the simulated SDK as
    // the process-wide binding, and the dialog stand-in; what SetUp does after the log file.
    void LoadSdk()
    {
        ASSERT_TRUE(sim.IsLoaded()) << "cannot load " << Sensa2SimLibrary::BuiltPath();
        logs::Log::getInstance();
        ASSERT_TRUE(QuorvikDevice::CreateDefaultTwainAppFolders());
        const QString folder =
            QFileInfo(QString::fromStdString(Sensa2SimLibrary::BuiltPath())).absolutePath();
        ASSERT_TRUE(binding.Load(folder));
        gpDynamicLoadQuorvik = &binding;
        routing->SetReceiver(&notifications);
    }

    void TearDown() override
    {
        routing->SetReceiver(nullptr);
        gpDynamicLoadQuorvik = nullptr;
    }

    // Loads the scenario (see sensa2sim/sensa2sim.h) and initialises the SDK.
    void Start(const std::string& scenario)
    {
        ASSERT_TRUE(sim.LoadScenario(scenario)) << sim.LastErrorText();
        ASSERT_EQ(binding.m_Sensa2_InitLib(0), 1) << sim.LastErrorText();
    }

    // Searches, then opens the index-th sensor found and builds its object; null when that fails.
    DevicePtr Open(int index = 0)
    {
        Sensa2_DEVICE_ENTRY entries[2] = {};
        int count = 2;
        if (binding.m_Sensa2_SearchDevices(entries, &count, SENSA2_SEARCH_ALL) != 1 || index >= count)
            return DevicePtr();
        Sensa2_DEVICE_INFO info{};
        void* hDevice = nullptr;
        char id[4] = {};
        unsigned short width = 0;
        unsigned short height = 0;
        if (binding.m_Sensa2_GetDeviceInfo(entries[index], &info) != 1 ||
            binding.m_Sensa2_OpenDevice(entries[index], &hDevice, 0) != 1 ||
            binding.m_Sensa2_GetImageInfos(hDevice, id, 4, &width, &height) != 1)
            return DevicePtr();
        DevicePtr device(new QuorvikDevice(hDevice, info, id, 4, width, height));
        device->SetNotifications(routing);
        return device;
    }

    std::string Log()
    {
        logs::Log::getInstance()->Flush();
        return ReadTextFile(env.LogPath());
    }

    TempHome env;
    Sensa2SimLibrary sim;
    DynamicLoadQuorvik binding;
    RecordingNotifications notifications;
    // This test's source: the sensors opened here notify through it.
    std::shared_ptr<DialogNotifications> routing = std::make_shared<DialogNotifications>();
};

} // namespace qvtest
