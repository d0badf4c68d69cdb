// The road of one 1852 x 2574 image from the simulated exposure to the application's memory (our manager,
// the built quorviktwain.ds, the simulated SDK, native transfer, factory processing), beside the
// processing chain alone on an image of the simulated SDK of that size, in wall-clock time: counter
// overhead_ms is what waiting and copying add to the chain, overhead_less_sdk_ms the same without the
// simulated SDK's own drawing of the image (measured apart, so it carries the noise of a shared machine).
#include "bridge/tonalbridge.h"
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/ManagerWithBuiltSource.h"
#include "tests/support/Sensa2SimLibrary.h"
#include "twain/twain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <time.h>
#include <vector>

namespace
{

constexpr int kWidth = 1852;
constexpr int kHeight = 2574;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Processor time of the calling thread.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// One process-wide installed application folder with two simulated sensors of the benchmark's size
// that expose the moment they are armed: the source's, and a second one, unplugged, that the benchmark
// plugs in only while it reads an image itself. The simulator reads its scenario when it is first
// loaded, so this comes before anything loads it.
qvtest::InstalledAppFolder& Folder()
{
    static qvtest::InstalledAppFolder folder; // to the end of the process: the source's folders point into it
    static const bool bScenario = []
    {
        const std::string strScenario = folder.Root() + "/scenario.txt";
        const std::string strSensor =
            "sensor size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " exposure=0";
        qvtest::WriteTextFile(strScenario, strSensor + "\n" + strSensor + " plugged=no\n");
        return setenv("SENSA2_SIM_SCENARIO", strScenario.c_str(), 1) == 0;
    }();
    (void)bScenario;
    return folder;
}

// The simulated SDK, the very instance the source loads; kept loaded for the whole process.
Sensa2SimLibrary& Sdk()
{
    Folder();
    static Sensa2SimLibrary sdk;
    if (!sdk.IsLoaded())
        throw std::runtime_error("the simulated SDK does not load");
    return sdk;
}

// The benchmark's own sensor: the second of the scenario, whose identification the simulator makes
// 53 32 10 02.
constexpr std::int32_t kReaderSensor = 1;
constexpr const char* kReaderEntry = "sensa2sim:53321002";

// Reads one image from the benchmark's own sensor into `image` and gives the time of the read alone:
// the simulator draws every image when it is read, in the source's acquisition thread as here, so this
// is the part of the road that is the simulated SDK's own rather than the source's.
// `cpuMs` gets the processor time of the read added: what it costs when the machine is not shared.
double SdkReadMs(std::vector<std::uint16_t>& image, double& cpuMs)
{
    Sensa2SimLibrary& sdk = Sdk();
    SENSA2_HANDLE hDevice = nullptr;
    if (sdk.Plug(kReaderSensor) != 1 || sdk.OpenDevice(kReaderEntry, &hDevice, 0) != 1 ||
        sdk.ArmDevice(hDevice, 0) != 1 || sdk.WaitForImage(hDevice, 5000) != 1)
        throw std::runtime_error("no image from the simulated SDK: " + sdk.LastErrorText());
    image.resize(std::size_t(kWidth) * kHeight);
    const double cpu0 = ThreadCpuMs();
    const Clock::time_point t0 = Clock::now();
    const int read = sdk.GetImageFile(hDevice, image.data(), std::int32_t(image.size() * 2), 0, 0);
    const double ms = Milliseconds(t0, Clock::now());
    cpuMs += ThreadCpuMs() - cpu0;
    sdk.CloseDevice(hDevice);
    sdk.Unplug(kReaderSensor);
    if (read != 1)
        throw std::runtime_error("the simulated SDK does not give its image: " + sdk.LastErrorText());
    return ms;
}

// A raw image and its corner mask as the simulated SDK delivers them, and the mean time of a read
// before any source runs.
struct SdkImage
{
    std::vector<std::uint16_t> raw;
    std::vector<std::uint16_t> mask;
    double readMs = 0.0;
    double readCpuMs = 0.0;
};

const SdkImage& Image()
{
    static const SdkImage image = []
    {
        SdkImage result;
        Sensa2SimLibrary& sdk = Sdk();
        if (sdk.InitLib(0) != 1)
            throw std::runtime_error("the simulated SDK does not start: " + sdk.LastErrorText());
        constexpr int kReads = 5;
        for (int i = 0; i < kReads; ++i)
            result.readMs += SdkReadMs(result.raw, result.readCpuMs) / kReads;
        result.readCpuMs /= kReads;
        result.mask.resize(result.raw.size());
        sdk.GetImageMaskCornerZone(kWidth, kHeight, result.mask.data(), 1);
        sdk.TerminateLib();
        return result;
    }();
    return image;
}

// One run of the chain as the source calls it with the factory settings (sharpening and inversion on,
// no rotation), over a fresh copy of the raw image; the copy is not timed.
double ChainMs(std::vector<std::uint16_t>& work)
{
    const SdkImage& image = Image();
    work = image.raw;
    const Clock::time_point t0 = Clock::now();
    int result = Proc_LoadBuffer(work.data(), kWidth, kHeight, 16, image.mask.data());
    result |= Proc_SetProcessingStep(false, true, false, false, true, false, false, false);
    result |=
        Proc_SetProcessingParameters1(0.0, 0.0, 30, 30, 4.0, 0.55, 0.8, 1.1, 0.0, 0.45, 0.65, 0.0, 1.5, 0, 0);
    result |= Proc_StartProcessing1();
    const double ms = Milliseconds(t0, Clock::now());
    if (result != 0)
        throw std::runtime_error("the chain failed");
    return ms;
}

// The application's side: our manager with the built source open, the bit depth set, and the count
// of images to transfer.
class Application
{
public:
    Application(int bits, int xferCount)
    {
        if (!m_Manager.IsLoaded())
            throw std::runtime_error("the built source does not load: " + m_Manager.LastError());
        m_App = m_Manager.AddApplication("road benchmark");
        if (m_Manager.Dsm().OpenSource(m_App) != TWRC_SUCCESS)
            throw std::runtime_error("the source does not open: " + m_Manager.LastError());
        // 16 bits cannot go with the default BMP file format, even for a native transfer.
        if (bits == 16 && SetOne(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_TIFF) != TWRC_SUCCESS)
            throw std::runtime_error("the source refuses the TIFF format");
        if (SetOne(ICAP_BITDEPTH, TWTY_UINT16, TW_UINT32(bits)) != TWRC_SUCCESS ||
            SetOne(CAP_XFERCOUNT, TWTY_INT16, TW_UINT32(TW_UINT16(xferCount))) != TWRC_SUCCESS)
            throw std::runtime_error("the source refuses the bit depth or the count");
    }
    ~Application()
    {
        TW_PENDINGXFERS xfers{};
        m_Manager.Call(m_App, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &xfers);
        TW_USERINTERFACE ui{};
        m_Manager.Call(m_App, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        m_Manager.Dsm().CloseSource(m_App);
    }

    bool Enable()
    {
        TW_USERINTERFACE ui{};
        ui.ShowUI = 0;
        const bool bEnabled =
            m_Manager.Call(m_App, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) == TWRC_SUCCESS;
        while (m_Manager.Dsm().TakeNotification(m_App))
        {
        }
        return bEnabled;
    }
    bool Disable()
    {
        TW_USERINTERFACE ui{};
        return m_Manager.Call(m_App, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui) == TWRC_SUCCESS;
    }

    TW_UINT16 ImageInfo(TW_IMAGEINFO& info)
    {
        return m_Manager.Call(m_App, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
    }

    // The three triplets of one image, each phase's time added to the sums; false when one fails.
    bool TransferOne(double& infoMs, double& xferMs, double& endMs)
    {
        const Clock::time_point t0 = Clock::now();
        TW_IMAGEINFO info{};
        if (ImageInfo(info) != TWRC_SUCCESS || info.ImageWidth != kWidth || info.ImageLength != kHeight)
            return false;
        const Clock::time_point t1 = Clock::now();
        TW_HANDLE hImage = nullptr;
        if (m_Manager.Call(m_App, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hImage) != TWRC_XFERDONE ||
            hImage == nullptr)
            return false;
        m_Manager.Dsm().Memory().Free(hImage); // the application has it; what it does with it is its own
        const Clock::time_point t2 = Clock::now();
        TW_PENDINGXFERS xfers{};
        if (m_Manager.Call(m_App, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &xfers) != TWRC_SUCCESS)
            return false;
        const Clock::time_point t3 = Clock::now();
        infoMs += Milliseconds(t0, t1);
        xferMs += Milliseconds(t1, t2);
        endMs += Milliseconds(t2, t3);
        return true;
    }

private:
    TW_UINT16 SetOne(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 value)
    {
        auto& memory = m_Manager.Dsm().Memory();
        TW_CAPABILITY request{};
        request.Cap = cap;
        request.ConType = TWON_ONEVALUE;
        request.hContainer = memory.Allocate(16);
        auto* p = static_cast<TW_UINT8*>(memory.Lock(request.hContainer));
        std::memcpy(p, &itemType, 2);
        std::memcpy(p + 2, &value, 4);
        memory.Unlock(request.hContainer);
        const TW_UINT16 rc = m_Manager.Call(m_App, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &request);
        memory.Free(request.hContainer);
        return rc;
    }

    qvtest::ManagerWithBuiltSource m_Manager;
    TW_UINT32 m_App = 0;
};

// Sums of one benchmark run, reported as means per image.
struct Sums
{
    double roadMs = 0.0, chainMs = 0.0, sdkMs = 0.0, sdkCpuMs = 0.0, infoMs = 0.0, xferMs = 0.0, endMs = 0.0,
           enableMs = 0.0;
    int yardsticks = 1;

    // The chain alone and the simulated SDK's read, as often as the road ran (at most 10 times),
    // right after it and with nothing of it running, so they see about the same load.
    void Yardsticks(benchmark::IterationCount iterations, std::vector<std::uint16_t>& work)
    {
        yardsticks = int(std::min<benchmark::IterationCount>(iterations, 10));
        for (int i = 0; i < yardsticks; ++i)
        {
            chainMs += ChainMs(work);
            sdkMs += SdkReadMs(work, sdkCpuMs);
        }
    }

    void Report(benchmark::State& state) const
    {
        const double n = double(state.iterations());
        const double road = roadMs / n;
        const double chain = chainMs / yardsticks;
        state.counters["road_ms"] = road;
        state.counters["chain_ms"] = chain;
        state.counters["overhead_ms"] = road - chain;
        state.counters["info_ms"] = infoMs / n;
        state.counters["xfer_ms"] = xferMs / n;
        state.counters["endxfer_ms"] = endMs / n;
        if (enableMs > 0.0)
            state.counters["enable_ms"] = enableMs / n;
        const double sdk = sdkMs / yardsticks;
        state.counters["sdk_read_ms"] = sdk;
        state.counters["sdk_read_cpu_ms"] = sdkCpuMs / yardsticks;
        state.counters["overhead_less_sdk_ms"] = road - chain - sdk;
    }
};

// The chain alone, the yardstick of the road.
void BM_Chain(benchmark::State& state)
{
    std::vector<std::uint16_t> work;
    double total = 0.0;
    for (auto _ : state)
    {
        const double ms = ChainMs(work);
        state.SetIterationTime(ms / 1000.0);
        total += ms;
    }
    state.counters["chain_ms"] = total / double(state.iterations());
    state.counters["sdk_read_ms"] = Image().readMs;
    state.counters["sdk_read_cpu_ms"] = Image().readCpuMs;
}

// The next image of a 65535-image series: the source re-arms the sensor when the previous transfer
// ends, the simulated sensor exposes at once, and one image is DAT_IMAGEINFO, DAT_IMAGENATIVEXFER and
// MSG_ENDXFER (whose re-arming starts the next exposure). This is the steady state of a series, so
// the time per iteration is the time per image from exposure to the application's memory. (Nothing
// may run between iterations: the next image's acquisition runs meanwhile.)
void BM_RoadSeries(benchmark::State& state)
{
    const int bits = int(state.range(0));
    std::vector<std::uint16_t> work;
    Sums sums;
    try
    {
        Folder();
        Image();
        Application app(bits, -1);
        double ignored = 0.0;
        if (!app.Enable() || !app.TransferOne(ignored, ignored, ignored)) // the first image warms up
        {
            state.SkipWithError("the source does not enable or transfer");
            return;
        }
        for (auto _ : state)
        {
            const Clock::time_point t0 = Clock::now();
            if (!app.TransferOne(sums.infoMs, sums.xferMs, sums.endMs))
            {
                state.SkipWithError("a transfer failed");
                return;
            }
            sums.roadMs += Milliseconds(t0, Clock::now());
        }
        // The last MSG_ENDXFER started the next image: let it arrive, so nothing of the road runs
        // beside the yardsticks.
        TW_IMAGEINFO info{};
        app.ImageInfo(info);
        sums.Yardsticks(state.iterations(), work);
    }
    catch (const std::exception& error)
    {
        state.SkipWithError(error.what());
        return;
    }
    sums.Report(state);
}

// One image per enabling: MSG_ENABLEDS without the dialog (which searches, opens and configures the
// sensor, arms it and starts its acquisition thread), then the three triplets of the one image. The
// disabling between iterations is not timed. Shows what enabling adds for an application that enables
// for every image.
void BM_RoadEnable(benchmark::State& state)
{
    const int bits = int(state.range(0));
    std::vector<std::uint16_t> work;
    Sums sums;
    try
    {
        Folder();
        Image();
        Application app(bits, 1);
        for (auto _ : state)
        {
            const Clock::time_point t0 = Clock::now();
            if (!app.Enable())
            {
                state.SkipWithError("the source does not enable");
                return;
            }
            sums.enableMs += Milliseconds(t0, Clock::now());
            if (!app.TransferOne(sums.infoMs, sums.xferMs, sums.endMs))
            {
                state.SkipWithError("a transfer failed");
                return;
            }
            sums.roadMs += Milliseconds(t0, Clock::now());
            state.PauseTiming();
            app.Disable();
            state.ResumeTiming();
        }
        sums.Yardsticks(state.iterations(), work);
    }
    catch (const std::exception& error)
    {
        state.SkipWithError(error.what());
        return;
    }
    sums.Report(state);
}

} // namespace

BENCHMARK(BM_Chain)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RoadSeries)->Arg(8)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_RoadEnable)->Arg(8)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);

BENCHMARK_MAIN();
