// Shared set-up of the simulated sensor SDK's tests: the loaded library and a few short-hands.
#pragma once

#include "tests/support/Sensa2SimLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>
#include <vector>

class Sensa2SimTest : public ::testing::Test
{
protected:
    // Every bounded wait of these tests; far above what any step takes, so only a hang reaches it.
    static constexpr std::uint32_t kBoundMs = 20000;

    void SetUp() override { ASSERT_TRUE(sim.IsLoaded()) << "cannot load " << Sensa2SimLibrary::BuiltPath(); }

    // Loads the scenario and initialises the library.
    void Start(const std::string& strScenario)
    {
        ASSERT_TRUE(sim.LoadScenario(strScenario)) << sim.LastErrorText();
        ASSERT_EQ(sim.InitLib(0), 1) << sim.LastErrorText();
    }

    std::vector<std::string> Search(std::int32_t i32Capacity = 4)
    {
        std::vector<Sensa2_DEVICE_ENTRY> vecEntries(static_cast<std::size_t>(i32Capacity));
        std::int32_t i32Count = i32Capacity;
        std::vector<std::string> vecFound;
        if (sim.SearchDevices(vecEntries.data(), &i32Count, SENSA2_SEARCH_ALL) != 1)
            return vecFound;
        for (std::int32_t i = 0; i < i32Count; ++i)
            vecFound.emplace_back(vecEntries[static_cast<std::size_t>(i)]);
        return vecFound;
    }

    // Opens the i-th sensor that a search finds; null when that fails.
    SENSA2_HANDLE Open(std::size_t nIndex = 0)
    {
        const std::vector<std::string> vecEntries = Search();
        SENSA2_HANDLE hDevice = nullptr;
        if (nIndex >= vecEntries.size() || sim.OpenDevice(vecEntries[nIndex].c_str(), &hDevice, 0) != 1)
            return nullptr;
        return hDevice;
    }

    // Runs a call on a thread of its own and keeps that thread's error text with the result.
    template <typename Function> std::future<std::pair<int, std::string>> OnThread(Function function)
    {
        return std::async(std::launch::async,
                          [this, function]
                          {
                              const int iResult = function();
                              return std::make_pair(iResult, sim.LastErrorText());
                          });
    }

    // The call's result and error text. A call still blocked after the bound is a hang: the test
    // fails, and terminating the library sets the thread free so the test process can end.
    std::pair<int, std::string> Collect(std::future<std::pair<int, std::string>>& future)
    {
        if (future.wait_for(std::chrono::milliseconds(kBoundMs)) != std::future_status::ready)
        {
            ADD_FAILURE() << "a blocked call did not return";
            sim.TerminateLib();
        }
        return future.get();
    }

    Sensa2SimLibrary sim;
};
