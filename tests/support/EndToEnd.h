// The built source behind our manager with the simulated sensor delivering images: an application's
// steps (negotiate, enable, transfer by each mechanism, end the transfer), the decoding of what each
// mechanism delivers, and the expected pixels computed apart from the source, from the SDK and the
// processing bridge directly.
#pragma once

#include "tests/support/SourceThroughManager.h"
#include "tests/support/Sensa2SimLibrary.h"
#include "twain/twain.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qvtest
{

// One image as rows of packed pixels, top row first: 1 byte a pixel at 8 bits, 2 (low byte first) at 16.
struct Pixels
{
    int width = 0;
    int height = 0;
    int depth = 0;
    std::vector<std::uint8_t> bytes;
    // The resolution the file states: pixels per metre in a bitmap, dots per inch in a TIFF (its
    // rationals' numerators, over the denominators below); 0 where nothing states one (memory strips).
    std::uint32_t xResolution = 0;
    std::uint32_t yResolution = 0;
    std::uint32_t xDenominator = 1;
    std::uint32_t yDenominator = 1;
};

// The sensors' native 1814.2857 dots per inch in a bitmap's header.
constexpr std::uint32_t kNativePixelsPerMetre = 71428;

// The raw 12-bit exposures of the first sensor, in the order the sensor takes them.
struct RawImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> samples;
};

inline std::uint32_t ReadLe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
inline std::uint16_t ReadLe16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

// A Windows bitmap (BITMAPINFOHEADER, palette, bottom-up rows padded to 4 bytes) back into top-down
// packed rows; checks the header fields a gray image of the sensors must carry, the resolution among
// them (an image taken without binning states the native one).
inline Pixels DecodeDib(const std::uint8_t* p, std::size_t size,
                        std::uint32_t pixelsPerMetre = kNativePixelsPerMetre)
{
    Pixels out;
    EXPECT_GE(size, 40u);
    if (size < 40)
        return out;
    EXPECT_EQ(ReadLe32(p), 40u);
    out.width = static_cast<int>(ReadLe32(p + 4));
    out.height = static_cast<int>(ReadLe32(p + 8));
    out.depth = ReadLe16(p + 14);
    EXPECT_EQ(ReadLe16(p + 12), 1);
    EXPECT_EQ(ReadLe32(p + 16), 0u); // BI_RGB
    out.xResolution = ReadLe32(p + 24);
    out.yResolution = ReadLe32(p + 28);
    EXPECT_EQ(out.xResolution, pixelsPerMetre);
    EXPECT_EQ(out.yResolution, pixelsPerMetre);
    const std::uint32_t entries = ReadLe32(p + 32);
    EXPECT_EQ(entries, out.depth == 8 ? 256u : 0u);
    for (std::uint32_t i = 0; i < entries && 40 + 4 * i + 3 < size; ++i)
    {
        const std::uint8_t* e = p + 40 + 4 * i;
        EXPECT_TRUE(e[0] == i && e[1] == i && e[2] == i && e[3] == 0) << "palette entry " << i;
    }
    const std::size_t row = (std::size_t(out.depth) * out.width + 7) / 8;
    const std::size_t stride = (std::size_t(out.depth) * out.width + 31) / 32 * 4;
    EXPECT_EQ(ReadLe32(p + 20), stride * out.height);
    const std::size_t pixels = 40 + 4 * std::size_t(entries);
    EXPECT_EQ(size, pixels + stride * out.height);
    if (size < pixels + stride * out.height)
        return out;
    for (int y = 0; y < out.height; ++y)
    {
        const std::uint8_t* stored = p + pixels + std::size_t(out.height - 1 - y) * stride;
        out.bytes.insert(out.bytes.end(), stored, stored + row);
    }
    return out;
}

inline std::vector<std::uint8_t> ReadBinaryFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Pixels DecodeBmpFile(const std::vector<std::uint8_t>& file,
                            std::uint32_t pixelsPerMetre = kNativePixelsPerMetre)
{
    EXPECT_GE(file.size(), 54u);
    if (file.size() < 54)
        return {};
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(ReadLe32(file.data() + 2), file.size());
    const std::uint32_t entries = ReadLe32(file.data() + 14 + 32);
    EXPECT_EQ(ReadLe32(file.data() + 10), 54 + 4 * entries);
    return DecodeDib(file.data() + 14, file.size() - 14, pixelsPerMetre);
}

// A little-endian TIFF with one strip of uncompressed gray rows.
inline Pixels DecodeTiffFile(const std::vector<std::uint8_t>& file)
{
    Pixels out;
    EXPECT_GE(file.size(), 8u);
    if (file.size() < 8)
        return out;
    EXPECT_EQ(file[0], 'I');
    EXPECT_EQ(file[1], 'I');
    EXPECT_EQ(ReadLe16(file.data() + 2), 42);
    const std::size_t ifd = ReadLe32(file.data() + 4);
    if (ifd + 2 > file.size())
    {
        ADD_FAILURE() << "directory past the end";
        return out;
    }
    const int count = ReadLe16(file.data() + ifd);
    std::size_t stripOffset = 0;
    int compression = 1;
    // A rational's numerator and denominator.
    auto rational = [&](std::uint32_t offset, std::uint32_t& numerator, std::uint32_t& denominator)
    {
        if (offset + 8 > file.size())
        {
            ADD_FAILURE() << "resolution past the end";
            return;
        }
        numerator = ReadLe32(file.data() + offset);
        denominator = ReadLe32(file.data() + offset + 4);
    };
    for (int i = 0; i < count && ifd + 2 + 12 * (i + 1) <= file.size(); ++i)
    {
        const std::uint8_t* e = file.data() + ifd + 2 + 12 * i;
        const std::uint16_t tag = ReadLe16(e);
        const std::uint16_t type = ReadLe16(e + 2);
        const std::uint32_t value = type == 3 ? ReadLe16(e + 8) : ReadLe32(e + 8);
        switch (tag)
        {
        case 256:
            out.width = static_cast<int>(value);
            break;
        case 257:
            out.height = static_cast<int>(value);
            break;
        case 258:
            out.depth = static_cast<int>(value);
            break;
        case 259:
            compression = static_cast<int>(value);
            break;
        case 273:
            stripOffset = value;
            break;
        case 282:
            rational(value, out.xResolution, out.xDenominator);
            break;
        case 283:
            rational(value, out.yResolution, out.yDenominator);
            break;
        default:
            break;
        }
    }
    EXPECT_EQ(compression, 1);
    const std::size_t bytes = (std::size_t(out.depth) * out.width + 7) / 8 * out.height;
    EXPECT_GE(file.size(), stripOffset + bytes);
    if (stripOffset != 0 && file.size() >= stripOffset + bytes)
        out.bytes.assign(file.begin() + stripOffset, file.begin() + stripOffset + bytes);
    return out;
}

// The processing bridge's exports, loaded by the path the source loads them from.
class Bridge
{
public:
    explicit Bridge(const std::string& folder)
    {
        m_pLibrary = dlopen((folder + "/libtonalbridge.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_pLibrary == nullptr)
            return;
        LoadBuffer = reinterpret_cast<decltype(LoadBuffer)>(dlsym(m_pLibrary, "Proc_LoadBuffer"));
        SetStep = reinterpret_cast<decltype(SetStep)>(dlsym(m_pLibrary, "Proc_SetProcessingStep"));
        SetParameters1 =
            reinterpret_cast<decltype(SetParameters1)>(dlsym(m_pLibrary, "Proc_SetProcessingParameters1"));
        Start1 = reinterpret_cast<decltype(Start1)>(dlsym(m_pLibrary, "Proc_StartProcessing1"));
    }
    ~Bridge()
    {
        if (m_pLibrary != nullptr)
            dlclose(m_pLibrary);
    }
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;
    bool IsLoaded() const { return LoadBuffer && SetStep && SetParameters1 && Start1; }

    int (*LoadBuffer)(std::uint16_t*, int, int, int, const std::uint16_t*) = nullptr;
    int (*SetStep)(bool, bool, bool, bool, bool, bool, bool, bool) = nullptr;
    int (*SetParameters1)(double, double, int, int, double, double, double, double, double, double, double,
                          double, double, int, int) = nullptr;
    int (*Start1)() = nullptr;

private:
    void* m_pLibrary = nullptr;
};

// What the source must deliver for a raw exposure: the default processing chain of a fresh
// "processing.ini" (sharpness and inversion on, the rest off; rotation as given: 0, or 1 to 3 for
// 90 to 270 degrees), then 12 to 8 bits (value >> 4, at most 255) or the 16-bit samples as they are.
// The corner mask is the SDK's, filled as the SDK fills it for the sensor's size.
inline Pixels Expected(Bridge& bridge, const Sensa2SimLibrary& sim, RawImage raw, int depth, int rotation = 0)
{
    Pixels out;
    const int w = raw.width;
    const int h = raw.height;
    std::vector<std::uint16_t> mask(std::size_t(w) * h);
    EXPECT_NE(sim.GetImageMaskCornerZone(w, h, mask.data(), 1), 0);
    EXPECT_EQ(bridge.LoadBuffer(raw.samples.data(), w, h, 16, mask.data()), 0);
    EXPECT_EQ(bridge.SetStep(false, true, false, false, true, false, false, rotation != 0), 0);
    EXPECT_EQ(bridge.SetParameters1(0.0, 0.0, 30, 30, 4.0, 0.55, 0.8, 1.1, 0.0, 0.45, 0.65, 0.0, 1.5, 0,
                                    rotation == 0 ? 0 : rotation - 1),
              0);
    EXPECT_EQ(bridge.Start1(), 0);
    const bool turned = rotation == 1 || rotation == 3;
    out.width = turned ? h : w;
    out.height = turned ? w : h;
    out.depth = depth;
    for (std::uint16_t v : raw.samples)
    {
        if (depth == 8)
            out.bytes.push_back(static_cast<std::uint8_t>(std::min(v >> 4, 255)));
        else
        {
            out.bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
            out.bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    return out;
}

// The first sensor's first exposures (its scenario line must say exposure=0), taken through the SDK itself.
// Resets the simulation to the scenario afterwards, so that the source's sensor takes the same exposures
// again.
inline std::vector<RawImage> TakeExposures(Sensa2SimLibrary& sim, const std::string& scenario, int count)
{
    std::vector<RawImage> images;
    EXPECT_TRUE(sim.LoadScenario(scenario));
    EXPECT_EQ(sim.InitLib(0), 1);
    Sensa2_DEVICE_ENTRY entries[8] = {};
    std::int32_t found = 8;
    EXPECT_EQ(sim.SearchDevices(entries, &found, 0x1FF), 1);
    SENSA2_HANDLE hDevice = nullptr;
    if (found < 1 || sim.OpenDevice(entries[0], &hDevice, 0) != 1)
    {
        ADD_FAILURE() << "no sensor: " << sim.LastErrorText();
        return images;
    }
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ(sim.ArmDevice(hDevice, 0), 1);
        EXPECT_EQ(sim.WaitForImage(hDevice, 10000), 1) << sim.LastErrorText();
        std::int32_t size = 0;
        EXPECT_EQ(sim.GetImageFileSize(hDevice, &size), 1);
        Sensa2_SENSOR_INFO info{};
        EXPECT_EQ(sim.GetSensorInfo(hDevice, &info), 1);
        RawImage raw;
        raw.width = info.u16Width;
        raw.height = info.u16Height;
        EXPECT_EQ(std::size_t(size), std::size_t(raw.width) * raw.height * 2);
        raw.samples.resize(static_cast<std::size_t>(size) / 2);
        EXPECT_EQ(sim.GetImageFile(hDevice, raw.samples.data(), size, 0, 0), 1);
        images.push_back(std::move(raw));
    }
    sim.CloseDevice(hDevice);
    EXPECT_TRUE(sim.LoadScenario(scenario));
    return images;
}

// The built source through our manager with the simulated SDK of the scenario that Scenario() gives.
// Each test opens its applications with Open; TearDown releases them and checks that the manager's
// memory was used without a fault and that nothing is left allocated.
class EndToEndTest : public SourceThroughManager
{
protected:
    explicit EndToEndTest(const std::string& leaf = std::string()) : SourceThroughManager(leaf) {}

    virtual std::string Scenario() const { return "sensor id=001AB2FF size=150x200 type=6 exposure=0\n"; }

    void SetUp() override
    {
        // A file transfer before any file setup writes the default name into the working folder.
        ASSERT_EQ(chdir(m_Folder.Root().c_str()), 0);
        WriteTextFile(m_Folder.Root() + "/scenario.txt", Scenario());
        setenv("SENSA2_SIM_SCENARIO", (m_Folder.Root() + "/scenario.txt").c_str(), 1);
        SourceThroughManager::SetUp();
        ASSERT_TRUE(m_Sim.IsLoaded());
        ASSERT_TRUE(m_Sim.LoadScenario(Scenario()));
    }

    void TearDown() override
    {
        for (TW_UINT32 app : m_Opened)
            Release(app);
        EXPECT_EQ(m_Manager.Dsm().RejectedCalls(), 0u);
        EXPECT_EQ(m_Manager.Dsm().ForeignThreadCalls(), 0u);
        const dsm::MemoryStats stats = m_Manager.Dsm().Memory().Stats();
        EXPECT_EQ(stats.Misuses(), 0u) << m_Manager.Dsm().Memory().Report();
        EXPECT_EQ(stats.LiveBlocks, 0u) << m_Manager.Dsm().Memory().Report();
    }

    // "processing.ini" of a fresh application folder with these lines under [Processing].
    void WriteProcessingSettings(const std::string& lines)
    {
        WriteTextFile(m_Folder.AppFolder() + "processing_parameters/processing.ini",
                      "[Processing]\n" + lines);
    }

    TW_UINT32 OpenApplication(const char* name = "test application")
    {
        const TW_UINT32 app = m_Manager.AddApplication(name);
        Open(app);
        m_Opened.push_back(app);
        return app;
    }

    TW_UINT16 SetOneValue(TW_UINT32 app, TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 value)
    {
        dsm::MemoryTable& memory = m_Manager.Dsm().Memory();
        TW_CAPABILITY request{};
        request.Cap = cap;
        request.ConType = TWON_ONEVALUE;
        request.hContainer = memory.Allocate(sizeof(TW_ONEVALUE));
        auto* pOne = static_cast<TW_ONEVALUE*>(memory.Lock(request.hContainer));
        pOne->ItemType = itemType;
        pOne->Item = value;
        memory.Unlock(request.hContainer);
        const TW_UINT16 rc = m_Manager.Call(app, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &request);
        memory.Free(request.hContainer);
        return rc;
    }

    // MSG_ENABLEDS without the dialog: the source must answer success and have told the application
    // that a transfer is ready before the call returned.
    void Enable(TW_UINT32 app)
    {
        TW_USERINTERFACE ui{};
        ui.ShowUI = 0;
        ASSERT_EQ(m_Manager.Call(app, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS)
            << "condition " << m_Manager.ConditionCode(app);
        const auto note = m_Manager.Dsm().TakeNotification(app);
        ASSERT_TRUE(note.has_value());
        EXPECT_EQ(note->Message, MSG_XFERREADY);
    }

    TW_UINT16 Disable(TW_UINT32 app)
    {
        TW_USERINTERFACE ui{};
        return m_Manager.Call(app, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    }

    TW_UINT16 ImageInfo(TW_UINT32 app, TW_IMAGEINFO& info)
    {
        std::memset(&info, 0xA5, sizeof(info));
        return m_Manager.Call(app, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
    }

    // MSG_GETCURRENT of a capability: the 4 bytes of the one-value's item as they are stored (a
    // TW_FIX32 whole), 0xFFFFFFFF when the answer is no one-value.
    TW_UINT32 CurrentItem(TW_UINT32 app, TW_UINT16 cap)
    {
        TW_CAPABILITY request{};
        request.Cap = cap;
        request.ConType = static_cast<TW_UINT16>(TWON_DONTCARE32);
        EXPECT_EQ(m_Manager.Call(app, DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &request), TWRC_SUCCESS);
        if (request.hContainer == nullptr)
            return 0xFFFFFFFF;
        dsm::MemoryTable& memory = m_Manager.Dsm().Memory();
        TW_UINT32 item = 0xFFFFFFFF;
        if (request.ConType == TWON_ONEVALUE)
            std::memcpy(&item, static_cast<const std::uint8_t*>(memory.Lock(request.hContainer)) + 2,
                        sizeof item);
        memory.Unlock(request.hContainer);
        memory.Free(request.hContainer);
        return item;
    }

    TW_UINT16 Pending(TW_UINT32 app, TW_UINT16 MSG, TW_PENDINGXFERS& xfers)
    {
        xfers = TW_PENDINGXFERS{};
        xfers.Count = 0x7777;
        return m_Manager.Call(app, DG_CONTROL, DAT_PENDINGXFERS, MSG, &xfers);
    }

    // State 6 is the only state in which the pending transfers can be read.
    bool IsXferReady(TW_UINT32 app)
    {
        TW_PENDINGXFERS xfers{};
        if (Pending(app, MSG_GET, xfers) == TWRC_SUCCESS)
            return true;
        EXPECT_EQ(m_Manager.ConditionCode(app), TWCC_SEQERROR);
        return false;
    }

    // A bitmap must state `pixelsPerMetre` (Native and File).
    TW_UINT16 Native(TW_UINT32 app, Pixels& pixels, std::uint32_t pixelsPerMetre = kNativePixelsPerMetre)
    {
        TW_MEMREF hImage = nullptr;
        const TW_UINT16 rc = m_Manager.Call(app, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hImage);
        if (rc != TWRC_XFERDONE)
        {
            EXPECT_EQ(hImage, nullptr);
            return rc;
        }
        dsm::MemoryTable& memory = m_Manager.Dsm().Memory();
        const auto* p = static_cast<const std::uint8_t*>(memory.Lock(hImage));
        EXPECT_NE(p, nullptr);
        if (p != nullptr)
            pixels = DecodeDib(p, memory.BlockSize(hImage).value_or(0), pixelsPerMetre);
        memory.Unlock(hImage);
        memory.Free(hImage);
        return rc;
    }

    // Strips of bufferLength bytes until the image is done; checks each record. While the image is
    // being transferred, infoDuring (when given) receives DAT_IMAGEINFO's answer in state 7.
    TW_UINT16 Memory(TW_UINT32 app, TW_UINT32 bufferLength, Pixels& pixels,
                     TW_IMAGEINFO* infoDuring = nullptr)
    {
        std::vector<std::uint8_t> buffer(bufferLength);
        pixels = Pixels{};
        TW_UINT32 nextRow = 0;
        for (int call = 0; call < 100000; ++call)
        {
            std::fill(buffer.begin(), buffer.end(), 0xEE);
            TW_IMAGEMEMXFER xfer{};
            xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
            xfer.Memory.Length = bufferLength;
            xfer.Memory.TheMem = buffer.data();
            const TW_UINT16 rc = m_Manager.Call(app, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
            if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE)
                return rc;
            // The record is packed to 2 bytes: read its fields by value.
            const TW_UINT32 columns = xfer.Columns, rows = xfer.Rows, bytesPerRow = xfer.BytesPerRow;
            const TW_UINT32 xOffset = xfer.XOffset, yOffset = xfer.YOffset, written = xfer.BytesWritten;
            const TW_UINT16 compression = xfer.Compression;
            if (call == 0)
            {
                pixels.width = static_cast<int>(columns);
                pixels.depth = static_cast<int>(bytesPerRow * 8 / std::max<TW_UINT32>(columns, 1));
                if (infoDuring != nullptr)
                {
                    EXPECT_EQ(ImageInfo(app, *infoDuring), TWRC_SUCCESS);
                }
            }
            EXPECT_EQ(compression, TWCP_NONE);
            EXPECT_EQ(xOffset, 0u);
            EXPECT_EQ(yOffset, nextRow);
            EXPECT_EQ(written, rows * bytesPerRow);
            EXPECT_LE(written, bufferLength);
            const std::size_t row = std::size_t(columns) * (pixels.depth == 16 ? 2 : 1);
            EXPECT_EQ(bytesPerRow, (row + 3) / 4 * 4);
            for (TW_UINT32 r = 0; r < rows; ++r)
            {
                const std::uint8_t* start = buffer.data() + std::size_t(r) * bytesPerRow;
                pixels.bytes.insert(pixels.bytes.end(), start, start + row);
            }
            nextRow += rows;
            if (rc == TWRC_XFERDONE)
            {
                pixels.height = static_cast<int>(nextRow);
                return rc;
            }
            EXPECT_GT(rows, 0u);
        }
        ADD_FAILURE() << "the memory transfer never ended";
        return TWRC_FAILURE;
    }

    // DAT_SETUPFILEXFER MSG_SET to a file in the test's folder, then the file transfer.
    TW_UINT16 File(TW_UINT32 app, TW_UINT16 format, Pixels& pixels,
                   std::uint32_t pixelsPerMetre = kNativePixelsPerMetre)
    {
        const std::string path =
            m_Folder.Root() + "/image" + std::to_string(m_nFiles++) + (format == TWFF_TIFF ? ".tif" : ".bmp");
        TW_SETUPFILEXFER setup{};
        std::strncpy(setup.FileName, path.c_str(), sizeof(setup.FileName) - 1);
        setup.Format = format;
        EXPECT_EQ(m_Manager.Call(app, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
        const TW_UINT16 rc = m_Manager.Call(app, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
        if (rc == TWRC_XFERDONE)
        {
            const std::vector<std::uint8_t> file = ReadBinaryFile(path);
            pixels = format == TWFF_TIFF ? DecodeTiffFile(file) : DecodeBmpFile(file, pixelsPerMetre);
        }
        return rc;
    }

    Sensa2SimLibrary m_Sim{m_Folder.SdkLibrary()};
    std::vector<TW_UINT32> m_Opened;
    int m_nFiles = 0;
};

inline void ExpectSameImage(const Pixels& got, const Pixels& want, const std::string& what)
{
    EXPECT_EQ(got.width, want.width) << what;
    EXPECT_EQ(got.height, want.height) << what;
    EXPECT_EQ(got.depth, want.depth) << what;
    ASSERT_EQ(got.bytes.size(), want.bytes.size()) << what;
    std::size_t differ = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < got.bytes.size(); ++i)
        if (got.bytes[i] != want.bytes[i] && differ++ == 0)
            first = i;
    EXPECT_EQ(differ, 0u) << what << ": first difference at byte " << first;
}

} // namespace qvtest
