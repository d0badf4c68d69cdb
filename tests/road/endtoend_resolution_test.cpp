// The resolution an image states, by each mechanism, taken without and with 2 x 2 binning: the image
// information (in state 6, and in state 7 while memory strips go out), a bitmap's pixels per metre (its
// debug copy's too), a TIFF's resolution and the current ICAP_XRESOLUTION / ICAP_YRESOLUTION, while the
// native resolution stays the sensor's. With two sensors of different binning, each image states the
// resolution of the sensor that took it.
#include "tests/support/EndToEnd.h"
#include "tests/support/ParameterFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using qvtest::Pixels;

// What an image of a 150 x 200 sensor states at one binning: the TW_FIX32 of the image information in
// inches, a bitmap's pixels per metre, a TIFF's dots per inch as a fraction, and its size.
struct Resolution
{
    TW_INT16 whole;
    TW_UINT16 frac;
    std::uint32_t pixelsPerMetre;
    std::uint32_t tiffNumerator;
    std::uint32_t tiffDenominator;
    int width;
    int height;
};

// The sensors' 1814.2857666015625 dots per inch (the float nearest 12700/7, of a 14 µm pitch), stated
// as it always was; 2 x 2 binning halves it exactly, to 907.14288330078125. A TIFF states the pitch's
// fraction itself, as a bitmap's whole pixels per metre cannot.
constexpr Resolution kUnbinned{1814, 18728, 71428, 12700, 7, 150, 200};
constexpr Resolution kBinned{907, 9364, 35714, 6350, 7, 75, 100};

void ExpectFix32(const TW_FIX32& value, TW_INT16 whole, TW_UINT16 frac, const std::string& what)
{
    // Copies: the packed record's fields may sit at addresses unfit for their type.
    const TW_INT16 gotWhole = value.Whole;
    const TW_UINT16 gotFrac = value.Frac;
    EXPECT_EQ(gotWhole, whole) << what;
    EXPECT_EQ(gotFrac, frac) << what;
}

void ExpectInfo(const TW_IMAGEINFO& info, TW_INT16 whole, TW_UINT16 frac, const Resolution& r,
                const std::string& what)
{
    ExpectFix32(info.XResolution, whole, frac, what + ": XResolution");
    ExpectFix32(info.YResolution, whole, frac, what + ": YResolution");
    EXPECT_EQ(info.ImageWidth, r.width) << what;
    EXPECT_EQ(info.ImageLength, r.height) << what;
}

class EndToEndResolution : public qvtest::EndToEndTest
{
protected:
    // The sensor's own parameter file, asking for 2 x 2 binning or for none.
    void WriteParameters(const std::string& serial, bool bBinned)
    {
        _tDeviceParameters parameters{};
        parameters.IntegrationTime = 250;
        parameters.XvisDetectionThreshold = 120;
        parameters.Gain = 3;
        parameters.Binning = bBinned ? 1 : 0;
        qvtest::WriteTextFile(m_Folder.AppFolder() + "sensors_parameters/" + serial + ".bin",
                              qvtest::ParameterFileBytes(parameters));
    }

    TW_FIX32 CurrentFix32(TW_UINT32 app, TW_UINT16 cap)
    {
        const TW_UINT32 item = CurrentItem(app, cap);
        TW_FIX32 value{};
        std::memcpy(&value, &item, sizeof value);
        return value;
    }

    // ICAP_XRESOLUTION and ICAP_YRESOLUTION as the application reads them now (in inches).
    void ExpectResolutionCaps(TW_UINT32 app, const Resolution& r, const std::string& what)
    {
        ExpectFix32(CurrentFix32(app, ICAP_XRESOLUTION), r.whole, r.frac, what + ": ICAP_XRESOLUTION");
        ExpectFix32(CurrentFix32(app, ICAP_YRESOLUTION), r.whole, r.frac, what + ": ICAP_YRESOLUTION");
    }
};

struct Case
{
    const char* name;
    TW_UINT16 mechanism;
    TW_UINT16 format; // file transfers only
    bool bBinned;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case kCases[] = {
    {"NativeUnbinned", TWSX_NATIVE, 0, false},         {"NativeBinned", TWSX_NATIVE, 0, true},
    {"FileBmpUnbinned", TWSX_FILE, TWFF_BMP, false},   {"FileBmpBinned", TWSX_FILE, TWFF_BMP, true},
    {"FileTiffUnbinned", TWSX_FILE, TWFF_TIFF, false}, {"FileTiffBinned", TWSX_FILE, TWFF_TIFF, true},
    {"MemoryUnbinned", TWSX_MEMORY, 0, false},         {"MemoryBinned", TWSX_MEMORY, 0, true},
};

class EndToEndResolutionByMechanism : public EndToEndResolution, public ::testing::WithParamInterface<Case>
{
};

TEST_P(EndToEndResolutionByMechanism, TheImageStatesTheResolutionOfItsBinning)
{
    const Case c = GetParam();
    const Resolution& want = c.bBinned ? kBinned : kUnbinned;
    WriteParameters("001AB2FF", c.bBinned);
    // The debug copies too: each bitmap built is also written to the home folder as "Image1.bmp".
    qvtest::WriteTextFile(m_Folder.AppFolder() + "settings/settings.ini", "[Debug]\nSaveImagesToFile=true\n");
    const TW_UINT32 app = OpenApplication();
    ASSERT_EQ(SetOneValue(app, ICAP_XFERMECH, TWTY_UINT16, c.mechanism), TWRC_SUCCESS);
    if (c.format == TWFF_TIFF)
    {
        ASSERT_EQ(SetOneValue(app, ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_TIFF), TWRC_SUCCESS);
    }
    // No sensor is configured before the first enabling: the sensors' native resolution.
    ExpectResolutionCaps(app, kUnbinned, "before enabling");

    Enable(app);
    ExpectResolutionCaps(app, want, "enabled");
    ExpectFix32(CurrentFix32(app, ICAP_XNATIVERESOLUTION), kUnbinned.whole, kUnbinned.frac,
                "ICAP_XNATIVERESOLUTION");
    ExpectFix32(CurrentFix32(app, ICAP_YNATIVERESOLUTION), kUnbinned.whole, kUnbinned.frac,
                "ICAP_YNATIVERESOLUTION");
    TW_IMAGEINFO info{};
    ASSERT_EQ(ImageInfo(app, info), TWRC_SUCCESS);
    ExpectInfo(info, want.whole, want.frac, want, "state 6");

    Pixels got;
    TW_UINT16 rc = TWRC_FAILURE;
    if (c.mechanism == TWSX_NATIVE)
    {
        rc = Native(app, got, want.pixelsPerMetre);
        EXPECT_EQ(got.xResolution, want.pixelsPerMetre);
    }
    else if (c.mechanism == TWSX_FILE)
    {
        rc = File(app, c.format, got, want.pixelsPerMetre);
        const bool bTiff = c.format == TWFF_TIFF;
        const std::uint32_t stated = bTiff ? want.tiffNumerator : want.pixelsPerMetre;
        const std::uint32_t over = bTiff ? want.tiffDenominator : 1;
        EXPECT_EQ(got.xResolution, stated);
        EXPECT_EQ(got.xDenominator, over);
        EXPECT_EQ(got.yResolution, stated);
        EXPECT_EQ(got.yDenominator, over);
    }
    else
    {
        TW_IMAGEINFO during{};
        rc = Memory(app, 4096, got, &during);
        ExpectInfo(during, want.whole, want.frac, want, "state 7");
    }
    ASSERT_EQ(rc, TWRC_XFERDONE) << "condition " << m_Manager.ConditionCode(app);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    if (c.mechanism == TWSX_NATIVE || c.format == TWFF_BMP)
    {
        const Pixels copy = qvtest::DecodeBmpFile(qvtest::ReadBinaryFile(m_Folder.Root() + "/Image1.bmp"),
                                                  want.pixelsPerMetre);
        EXPECT_EQ(copy.width, want.width);
    }

    TW_PENDINGXFERS xfers{};
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 0);
    EXPECT_EQ(Disable(app), TWRC_SUCCESS);
    // The sensors stay configured until the next enabling.
    ExpectResolutionCaps(app, want, "disabled");
}

INSTANTIATE_TEST_SUITE_P(MechanismAndBinning, EndToEndResolutionByMechanism, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info)
                         { return std::string(info.param.name); });

struct UnitsCase
{
    const char* name;
    TW_UINT16 units;
};

void PrintTo(const UnitsCase& c, std::ostream* os)
{
    *os << c.name;
}

// The first sensor binned, the second not; both expose only when told.
class EndToEndTwoBinnings : public EndToEndResolution, public ::testing::WithParamInterface<UnitsCase>
{
protected:
    std::string Scenario() const override
    {
        return "sensor id=001AB2FF size=150x200 type=6 exposure=manual\n"
               "sensor id=001AB300 size=150x200 type=6 exposure=manual\n";
    }
};

// Before an image is there the capabilities name the first sensor's resolution; each image states
// that of the sensor that took it, also in pixels, where the image information holds 1 dot per pixel
// and only the bitmap tells the resolution, and so do the capabilities while it is transferred (states
// 6 and 7).
TEST_P(EndToEndTwoBinnings, EachImageStatesTheResolutionOfTheSensorThatTookIt)
{
    const UnitsCase& u = GetParam();
    WriteParameters("001AB2FF", true);
    WriteParameters("001AB300", false);
    const TW_UINT32 app = OpenApplication();
    ASSERT_EQ(SetOneValue(app, CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(app, ICAP_UNITS, TWTY_UINT16, u.units), TWRC_SUCCESS);
    Enable(app);
    if (u.units == TWUN_INCHES)
        ExpectResolutionCaps(app, kBinned, "enabled");

    // The second sensor, then the first: (sensor index, what its image states).
    const std::pair<int, Resolution> takes[] = {{1, kUnbinned}, {0, kBinned}};
    for (const auto& [sensor, want] : takes)
    {
        const std::string what = "sensor " + std::to_string(sensor);
        ASSERT_EQ(m_Sim.WaitArmed(sensor, 10000), 1) << what;
        ASSERT_EQ(m_Sim.Expose(sensor), 1) << what;
        TW_IMAGEINFO info{};
        ASSERT_EQ(ImageInfo(app, info), TWRC_SUCCESS) << what;
        if (u.units == TWUN_PIXELS)
            ExpectInfo(info, 1, 0, want, what);
        else
            ExpectInfo(info, want.whole, want.frac, want, what);
        if (u.units == TWUN_INCHES)
        {
            ExpectResolutionCaps(app, want, what + ", state 6");
            // One strip of a memory transfer: state 7, whose image is that sensor's too.
            std::vector<std::uint8_t> buffer(4096);
            TW_IMAGEMEMXFER xfer{};
            xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
            xfer.Memory.Length = static_cast<TW_UINT32>(buffer.size());
            xfer.Memory.TheMem = buffer.data();
            ASSERT_EQ(m_Manager.Call(app, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer), TWRC_SUCCESS) << what;
            ExpectResolutionCaps(app, want, what + ", state 7");
            TW_PENDINGXFERS xfers{};
            ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS) << what;
            continue;
        }
        Pixels got;
        ASSERT_EQ(Native(app, got, want.pixelsPerMetre), TWRC_XFERDONE)
            << what << " condition " << m_Manager.ConditionCode(app);
        EXPECT_EQ(got.width, want.width) << what;
        TW_PENDINGXFERS xfers{};
        ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS) << what;
    }
    EXPECT_EQ(Disable(app), TWRC_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Units, EndToEndTwoBinnings,
                         ::testing::Values(UnitsCase{"Inches", TWUN_INCHES},
                                           UnitsCase{"Pixels", TWUN_PIXELS}),
                         [](const ::testing::TestParamInfo<UnitsCase>& info)
                         { return std::string(info.param.name); });

} // namespace
