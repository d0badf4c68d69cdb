// Shared set-up of the sensor set's tests: a fresh application folder with the log on, the SDK binding
// on the simulated SDK, recorded message boxes and a sensor set made on demand.
#pragma once

#include "logging/Log.h"
#include "source/CScanner_Quorvik.h"
#include "source/DynamicLoadQuorvik.h"
#include "source/GuiDeviceParameters.h"
#include "source/MessageBox.h"
#include "source/QuorvikDevice.h"
#include "tests/support/TempHome.h"
#include "tests/support/Sensa2SimLibrary.h"

#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class SensorSetTest : public ::testing::Test
{
protected:
    // Every bounded wait; far above what any step takes, so only a hang reaches it.
    static constexpr std::uint32_t kBoundMs = 20000;

    void SetUp() override
    {
        qvtest::WriteTextFile(env.LogPath(), "");
        ASSERT_TRUE(sim.IsLoaded()) << "cannot load " << Sensa2SimLibrary::BuiltPath();
        ASSERT_TRUE(QuorvikDevice::CreateDefaultTwainAppFolders());
        gpDynamicLoadQuorvik = new DynamicLoadQuorvik;
        const std::string strSdkFolder =
            std::filesystem::path(Sensa2SimLibrary::BuiltPath()).parent_path().string();
        ASSERT_TRUE(gpDynamicLoadQuorvik->Load(QString::fromStdString(strSdkFolder)));
        MessageBox::SetHook([this](_tErrorType, const QString& strTitle, const QString& strText)
                            { vecBoxes.push_back((strTitle + "|" + strText).toStdString()); });
    }

    void TearDown() override
    {
        scanner.reset();
        MessageBox::SetHook(nullptr);
        if (sim.IsLoaded())
            sim.TerminateLib();
        delete gpDynamicLoadQuorvik;
        gpDynamicLoadQuorvik = nullptr;
    }

    // Loads the scenario, initialises the SDK and makes the sensor set.
    void Start(const std::string& strScenario)
    {
        ASSERT_TRUE(sim.LoadScenario(strScenario)) << sim.LastErrorText();
        ASSERT_EQ(sim.InitLib(0), 1) << sim.LastErrorText();
        scanner = std::make_unique<CScanner_Quorvik>();
    }

    // Two sensors that expose only when told, found by a search, with the SDK's call log cleared.
    void StartTwo(const std::string& strExtra = "")
    {
        Start(std::string("sensor name=\"Sensor A\" id=000000A1 size=64x48 exposure=manual\n"
                          "sensor name=\"Sensor B\" id=000000B2 size=80x40 exposure=manual\n") +
              strExtra);
        ASSERT_TRUE(scanner->updateDevicesList());
        ASSERT_EQ(Devices().size(), 2u);
        sim.ClearCallLog();
    }

    QuorvikDevice* Device(std::size_t nIndex) const { return Devices()[nIndex].GetDevice(); }

    std::vector<GuiDeviceParameters> Devices() const
    {
        std::vector<GuiDeviceParameters> vecDevices;
        scanner->GetGuiParameters(vecDevices);
        return vecDevices;
    }

    std::vector<std::string> DeviceNames() const
    {
        std::vector<std::string> vecNames;
        for (const GuiDeviceParameters& device : Devices())
            vecNames.push_back(device.GetDeviceName());
        return vecNames;
    }

    std::string LogText() const
    {
        logs::Log::getInstance()->Flush();
        return qvtest::ReadTextFile(env.LogPath());
    }

    // Lines of the SDK's call log, in call order.
    std::vector<std::string> CallLines() const
    {
        std::vector<std::string> vecLines;
        std::istringstream in(sim.CallLog());
        for (std::string strLine; std::getline(in, strLine);)
            vecLines.push_back(strLine);
        return vecLines;
    }

    // Index of the first call-log line at or after `nFrom` that starts with the text; -1 when none.
    int FindCall(const std::string& strStart, int nFrom = 0) const
    {
        const std::vector<std::string> vecLines = CallLines();
        for (std::size_t i = static_cast<std::size_t>(nFrom); i < vecLines.size(); ++i)
            if (vecLines[i].rfind(strStart, 0) == 0)
                return static_cast<int>(i);
        return -1;
    }

    // Polls a condition of the code under test until it holds or the bound passes.
    template <typename Condition> static bool WaitUntil(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    qvtest::TempHome env;
    Sensa2SimLibrary sim;
    std::unique_ptr<CScanner_Quorvik> scanner;
    std::vector<std::string> vecBoxes;
};
