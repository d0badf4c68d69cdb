// Native, memory and file transfers of one sensor-sized 16-bit image, beside a plain memcpy of
// the image and a plain write of the same bytes to a file.
#include "twain/CTWAINDS_Base.h"
#include "twain/CTWAINContainerInt.h"
#include "twain/DSMInterface.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Each benchmark below reports its bytes per second against this one image size.
constexpr int kWidth = 1852;
constexpr int kHeight = 2574;
constexpr int kBitsPerPixel = 16;
// The cast comes before the multiplication, so the product is computed in std::size_t: 1852 × 2574
// × 2 = 9,534,096 bytes.
constexpr std::size_t kImageBytes = static_cast<std::size_t>(kWidth) * kHeight * 2;

// A source whose image already sits in m_hImageData: each transfer measures the base's own work
// (building the bitmap, the strips or the file), not the concrete source's hand-over copy.
class BenchSource : public CTWAINDS_Base
{
public:
    // The setup is the same for every benchmark: a one-sample gray image of kWidth × kHeight,
    // uncompressed, whose pixels are written once here and read by every later transfer.
    BenchSource()
    {
        auto* pFormat = new CTWAINContainerInt(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWON_ENUMERATION, 31,
                                               TWON_ONEVALUE, TWON_ONEVALUE);
        // BMP is the current file format until setFormat picks another; TIFF is the only other
        // value added.
        pFormat->Add(TWFF_BMP, true);
        pFormat->Add(TWFF_TIFF);
        m_CapabilityMap[ICAP_IMAGEFILEFORMAT].reset(pFormat);

        m_ImageInfo.XResolution = {1814, 18728};
        m_ImageInfo.YResolution = {1814, 18728};
        m_ImageInfo.ImageWidth = kWidth;
        m_ImageInfo.ImageLength = kHeight;
        m_ImageInfo.SamplesPerPixel = 1;
        m_ImageInfo.BitsPerSample[0] = kBitsPerPixel;
        m_ImageInfo.BitsPerPixel = kBitsPerPixel;
        m_ImageInfo.PixelType = TWPT_GRAY;
        m_ImageInfo.Compression = TWCP_NONE;
        m_hImageData = _DSM_Alloc(static_cast<TW_UINT32>(kImageBytes));
        auto* pixels = static_cast<std::uint16_t*>(_DSM_LockMemory(m_hImageData));
        // There are kImageBytes / 2 = 4,767,048 pixels. The mask keeps each value within 12 bits,
        // 0 to 4095; for example, i = 1000 gives 7000 & 4095 = 2904.
        for (std::size_t i = 0; i < kImageBytes / 2; ++i)
            pixels[i] = static_cast<std::uint16_t>((i * 7) & 0x0FFF);
        _DSM_UnlockMemory(m_hImageData);
        // enableDS fails here, so the source is never enabled. Setting the state directly is how
        // each benchmark can begin with a transfer triplet.
        m_CurrentState = dsState_XferReady;
        // app() hands this identity to DS_Entry as the caller of every triplet.
        m_App.Id = 1;
    }
    void setFileName(const std::string& name)
    {
        // At most one byte less than the buffer is copied, so a longer name is cut short.
        std::strncpy(m_CurFileXferName, name.c_str(), sizeof(m_CurFileXferName) - 1);
    }
    void setFormat(int format)
    {
        // The cast holds because the constructor puts a CTWAINContainerInt under this capability.
        static_cast<CTWAINContainerInt*>(m_CapabilityMap[ICAP_IMAGEFILEFORMAT].get())->SetCurrent(format);
    }
    TW_IDENTITY* app() { return &m_App; }

    TW_INT16 transfer() override
    {
        m_nDestScanLine = 0;
        return TWRC_SUCCESS;
    }
    TW_INT16 endXfer(TW_PENDINGXFERS*) override
    {
        // Going back to this state lets the next iteration transfer the image again without
        // enabling.
        m_CurrentState = dsState_XferReady; // the next image, which is the same one
        return TWRC_SUCCESS;
    }

    // None of these operations are sent by the benchmarks; they fail or do nothing.
    TW_INT16 Initialize() override { return TWRC_SUCCESS; }
    TW_INT16 enableDS(TW_USERINTERFACE*) override { return TWRC_FAILURE; }
    TW_INT16 enableDSOnly(TW_USERINTERFACE*) override { return TWRC_FAILURE; }
    TW_INT16 disableDS(TW_USERINTERFACE*) override { return TWRC_FAILURE; }
    TW_INT16 getImageInfo(TW_IMAGEINFO*) override { return TWRC_FAILURE; }
    TW_INT16 openDS(TW_IDENTITY*) override { return TWRC_FAILURE; }
    TW_INT16 closeDS() override { return TWRC_FAILURE; }
    TW_INT16 getMemoryXfer(TW_SETUPMEMXFER*) override { return TWRC_FAILURE; }
    TW_INT16 processEvent(TW_EVENT*) override { return TWRC_FAILURE; }
    TW_INT16 getXfer(TW_PENDINGXFERS*) override { return TWRC_FAILURE; }
    TW_INT16 resetXfer(TW_PENDINGXFERS*) override { return TWRC_FAILURE; }
    void fillIdentityStructure(TW_IDENTITY& identity) override
    {
        CTWAINDS_Base::fillIdentityStructure(identity);
    }

protected:
    // There is no acquisition to wait for, so it reports success at once.
    TW_INT16 WaitForImage(bool) override { return TWRC_SUCCESS; }
};

// main sets this before any benchmark runs; the file benchmarks write into it.
std::string gFolder; // tmpfs where there is one

// Each transfer benchmark ends its iteration with this, so endXfer puts the source back in the
// ready state for the next one.
void endTransfer(BenchSource& source)
{
    TW_PENDINGXFERS xfers{};
    source.DS_Entry(source.app(), DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &xfers);
}

void BM_Memcpy(benchmark::State& state)
{
    // Both vectors are written at construction, so their pages are already touched before the
    // timed copies.
    std::vector<unsigned char> from(kImageBytes, 1);
    std::vector<unsigned char> to(kImageBytes, 0);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), kImageBytes);
        // Without these two calls the copy into an otherwise unread buffer could be dropped.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// The application receives a new bitmap handle each time and frees it, as it would.
void BM_NativeTransfer(benchmark::State& state)
{
    BenchSource source;
    for (auto _ : state)
    {
        TW_MEMREF hBitmap = nullptr;
        if (source.DS_Entry(source.app(), DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hBitmap) != TWRC_XFERDONE)
            state.SkipWithError("native transfer failed");
        // The bitmap is freed inside the timed loop, as an application would free it, so memory
        // use stays flat over iterations.
        _DSM_Free(hBitmap);
        endTransfer(source);
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}
BENCHMARK(BM_NativeTransfer)->Unit(benchmark::kMillisecond);

// Strips of the given size into one buffer of the application's.
void BM_MemoryTransfer(benchmark::State& state)
{
    BenchSource source;
    // The buffer size comes from the argument: 65536 bytes, or the whole image.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
    {
        TW_UINT16 twrc = TWRC_SUCCESS;
        // Every TWRC_SUCCESS means one strip was filled, and TWRC_XFERDONE ends the image. With
        // 65536 bytes that takes at least 9,534,096 / 65536 ≈ 146 calls.
        while (twrc == TWRC_SUCCESS)
        {
            TW_IMAGEMEMXFER record{};
            record.Memory = {TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(buffer.size()),
                             buffer.data()};
            twrc = source.DS_Entry(source.app(), DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &record);
            benchmark::DoNotOptimize(buffer.data());
        }
        if (twrc != TWRC_XFERDONE)
            state.SkipWithError("memory transfer failed");
        endTransfer(source);
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}
// The second size takes the whole image in one buffer, which shows the per-strip cost by contrast.
BENCHMARK(BM_MemoryTransfer)->Arg(65536)->Arg(static_cast<int>(kImageBytes))->Unit(benchmark::kMillisecond);

void BM_FileTransfer(benchmark::State& state)
{
    BenchSource source;
    const int format = static_cast<int>(state.range(0));
    source.setFormat(format);
    // The extension follows the format; the name goes into the buffer that the file transfer
    // writes to.
    source.setFileName(gFolder + (format == TWFF_BMP ? "/image.bmp" : "/image.tif"));
    for (auto _ : state)
    {
        // No data pointer is passed, because the file transfer writes to the name set above.
        if (source.DS_Entry(source.app(), DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr) != TWRC_XFERDONE)
            state.SkipWithError("file transfer failed");
        endTransfer(source);
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
    state.SetLabel(format == TWFF_BMP ? "BMP" : "TIFF");
}
BENCHMARK(BM_FileTransfer)->Arg(TWFF_BMP)->Arg(TWFF_TIFF)->Unit(benchmark::kMillisecond);

// The bound of a file transfer: writing the image's bytes to the same folder, nothing more.
void BM_FileWriteOnly(benchmark::State& state)
{
    std::vector<char> bytes(kImageBytes, 1);
    const std::string path = gFolder + "/plain.raw";
    for (auto _ : state)
    {
        // Opening with trunc each time makes every write start on an empty file, as a file
        // transfer would.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.close();
        // Checking after close also catches a failure while flushing.
        if (file.fail())
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}
BENCHMARK(BM_FileWriteOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A home folder without a log file keeps logging off, as it is for most users.
    const std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/qv_transfers_bench_XXXXXX";
    // mkdtemp replaces the XXXXXX in place, which is why the string's own data is passed. On
    // failure the program exits before running any benchmark.
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    gFolder = pattern;
    // HOME is set before the benchmark library starts, so every source built afterwards sees the
    // temporary folder.
    setenv("HOME", gFolder.c_str(), 1);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The error_code overload keeps a failed removal from throwing, so the exit code stays 0.
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
    return 0;
}
