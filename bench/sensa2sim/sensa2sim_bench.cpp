// How long the simulated SDK takes to hand over one 1852 x 2574 image: reading the collected image
// again, and a whole new exposure (arm, expose, wait, read). The first read of a sensor's size is
// left out of both: it draws the noise-free picture that the later reads reuse.
#include "tests/support/Sensa2SimLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

constexpr int kWidth = 1852;
constexpr int kHeight = 2574;
constexpr std::int32_t kBytes = kWidth * kHeight * 2;

// The library with one manual sensor of the benchmark's size, open, with one image collected.
struct Sensor
{
    Sensa2SimLibrary sim;
    SENSA2_HANDLE hDevice = nullptr;
    std::vector<std::uint16_t> vecImage = std::vector<std::uint16_t>(std::size_t(kWidth) * kHeight);

    Sensor()
    {
        const std::string strScenario =
            "sensor size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " exposure=manual\n";
        Sensa2_DEVICE_ENTRY entry{};
        std::int32_t i32Count = 1;
        if (!sim.IsLoaded() || !sim.LoadScenario(strScenario) || sim.InitLib(0) != 1 ||
            sim.SearchDevices(&entry, &i32Count, SENSA2_SEARCH_ALL) != 1 || i32Count != 1 ||
            sim.OpenDevice(entry, &hDevice, 0) != 1 || !Exposure())
            hDevice = nullptr;
    }

    bool Exposure()
    {
        return sim.ArmDevice(hDevice, 0) == 1 && sim.Expose(0) == 1 && sim.WaitForImage(hDevice, 0) == 1 &&
               Read();
    }

    bool Read() { return sim.GetImageFile(hDevice, vecImage.data(), kBytes, 0, 0) == 1; }
};

Sensor& TheSensor()
{
    static Sensor sensor;
    return sensor;
}

void BM_ReadCollectedImage(benchmark::State& state)
{
    Sensor& sensor = TheSensor();
    if (sensor.hDevice == nullptr)
        return state.SkipWithError("the simulated sensor does not deliver an image");
    for (auto _ : state)
        if (!sensor.Read())
            return state.SkipWithError(sensor.sim.LastErrorText().c_str());
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_ReadCollectedImage)->Unit(benchmark::kMillisecond);

void BM_NewExposure(benchmark::State& state)
{
    Sensor& sensor = TheSensor();
    if (sensor.hDevice == nullptr)
        return state.SkipWithError("the simulated sensor does not deliver an image");
    for (auto _ : state)
        if (!sensor.Exposure())
            return state.SkipWithError(sensor.sim.LastErrorText().c_str());
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_NewExposure)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
