// The bridge's processing chains on a full-size 12-bit intra-oral image, measured against one memcpy of
// it (counter x_memcpy: the chain's mean time over the best memcpy time), on one core.
#include "bridge/tonalbridge.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <time.h>
#include <vector>

namespace
{

constexpr int kWidth = 1852;
constexpr int kHeight = 2574;
constexpr int kCornerRadius = 160;

// A synthetic exposure: a soft gradient, bright rounded "teeth", a dark gap, sensor noise, and the
// sensor's cut corners (dark, and 0 in the mask).
struct Exposure
{
    std::vector<std::uint16_t> original;
    std::vector<std::uint16_t> image;
    std::vector<std::uint16_t> mask;

    Exposure() : original(std::size_t(kWidth) * kHeight), image(original.size()), mask(original.size())
    {
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0.0f, 25.0f);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                float v = 900.0f + 600.0f * y / kHeight;
                for (int tooth = 0; tooth < 3; ++tooth)
                {
                    const float cx = kWidth * (tooth + 0.5f) / 3.0f, cy = kHeight * 0.45f;
                    const float dx = (x - cx) / (kWidth / 7.5f), dy = (y - cy) / (kHeight / 3.2f);
                    if (dx * dx + dy * dy < 1.0f)
                        v += 1800.0f * std::sqrt(1.0f - dx * dx - dy * dy);
                }
                v += noise(random);
                const int ex = std::max({kCornerRadius - x, x - (kWidth - 1 - kCornerRadius), 0});
                const int ey = std::max({kCornerRadius - y, y - (kHeight - 1 - kCornerRadius), 0});
                const bool corner = ex * ex + ey * ey > kCornerRadius * kCornerRadius;
                const std::size_t i = std::size_t(y) * kWidth + x;
                original[i] = corner ? 40 : static_cast<std::uint16_t>(std::clamp(v, 0.0f, 4095.0f));
                mask[i] = corner ? 0 : 1; // as the SDK fills it: 0 in the cut corners
            }
    }

    void restore() { std::memcpy(image.data(), original.data(), original.size() * sizeof(std::uint16_t)); }
};

Exposure& exposure()
{
    static Exposure e;
    return e;
}

// Time on this thread's processor: the machine is shared, and time spent waiting for the processor
// says nothing about the chain.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The best of many copies of the image, the yardstick of the chains.
double memcpySeconds()
{
    static const double best = []
    {
        Exposure& e = exposure();
        double result = 1e9;
        for (int i = 0; i < 200; ++i)
        {
            const double t0 = threadSeconds();
            e.restore();
            benchmark::ClobberMemory();
            result = std::min(result, threadSeconds() - t0);
        }
        return result;
    }();
    return best;
}

void BM_Memcpy(benchmark::State& state)
{
    cv::setNumThreads(1);
    Exposure& e = exposure();
    for (auto _ : state)
    {
        const double t0 = threadSeconds();
        e.restore();
        benchmark::ClobberMemory();
        state.SetIterationTime(threadSeconds() - t0);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(e.image.size() * sizeof(std::uint16_t)));
}

// One image through the second chain, as the data source runs it: load, switches, parameters, start.
void runChain(benchmark::State& state, const bool on[8])
{
    cv::setNumThreads(1);
    Exposure& e = exposure();
    const double yardstick = memcpySeconds();
    double total = 0.0;
    for (auto _ : state)
    {
        e.restore();
        const double t0 = threadSeconds();
        int result = Proc_LoadBuffer(e.image.data(), kWidth, kHeight, 16, e.mask.data());
        result |= Proc_SetProcessingStep(on[0], on[1], on[2], on[3], on[4], on[5], on[6], on[7]);
        // The factory values of the processing settings; rotation 0 is the quarter turn.
        result |= Proc_SetProcessingParameters1(0.0, 0.0, 30, 30, 4.0, 0.55, 0.8, 1.1, 0.0, 0.45, 0.65, 0.0,
                                                1.5, 0, 0);
        result |= Proc_StartProcessing1();
        const double seconds = threadSeconds() - t0;
        if (result != 0)
        {
            state.SkipWithError("the chain failed");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["x_memcpy"] = total / double(state.iterations()) / yardstick;
}

void BM_DefaultChain(benchmark::State& state)
{
    // Sharpening and inversion, the steps the factory settings switch on.
    const bool on[8] = {false, true, false, false, true, false, false, false};
    runChain(state, on);
}

void BM_FullChain(benchmark::State& state)
{
    const bool on[8] = {true, true, true, true, true, true, true, true};
    runChain(state, on);
}

} // namespace

BENCHMARK(BM_Memcpy)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultChain)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullChain)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
