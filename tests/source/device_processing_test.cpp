// The sensor's processing step through the built bridge with the simulated SDK's mask, and the
// reductions of its 12-bit image to 8 bits and to the top of 16 bits.
#include "tests/support/DeviceFixture.h"

#include "settings/CSettings.h"
#include "source/imageprocessing.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using qvtest::DevicePtr;
using qvtest::WaitFor;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// kCount is 64 × 48 = 3072 samples, which must match the size=64x48 in the scenario below; every
// helper reads or writes exactly this many 16-bit values.
constexpr int kCount = kWidth * kHeight;
const char* const kOneSensor = "sensor id=001AB2FF size=64x48 type=6 exposure=manual\n";

class DeviceProcessing : public qvtest::DeviceTest
{
protected:
    // Each test starts from one captured frame. The sensor is armed and prepared, and its
    // acquisition thread is launched before the simulated exposure. Waiting for the thread to end
    // ensures GetImage holds the finished frame.
    void SetUp() override
    {
        qvtest::DeviceTest::SetUp();
        Start(kOneSensor);
        device = Open();
        ASSERT_TRUE(device);
        ASSERT_TRUE(device->Arm());
        device->PrepareAcquisition();
        device->LaunchAcquisitionThread();
        ASSERT_EQ(sim.Expose(0), 1);
        ASSERT_TRUE(WaitFor([&] { return !device->IsAcquisitionThreadRunning(); }));
        ASSERT_NE(device->GetImage(), nullptr);
    }

    void TearDown() override
    {
        device.reset();
        qvtest::DeviceTest::TearDown();
    }

    // The image's samples; the buffer is the device's, written here to set up cases.
    std::uint16_t* Samples() const
    {
        // GetImage returns const char*, and the cast strips const, so writes through this pointer
        // change the device's own buffer that the steps then read.
        return reinterpret_cast<std::uint16_t*>(const_cast<char*>(device->GetImage()));
    }
    std::vector<std::uint16_t> Image() const
    {
        // A snapshot copy of the samples, used for before-and-after comparisons.
        return std::vector<std::uint16_t>(Samples(), Samples() + kCount);
    }

    // Runs the step with the settings as the sensor set hands them over: a stored rotation of 1 to 3
    // turns rotation on and reaches the bridge as 0 to 2.
    bool Process(imageprocessing* pProcessing, const CSettings& s)
    {
        return device->DoProcessing(pProcessing, kWidth, kHeight, s.GetProcessingValues(), s.getRotation());
    }

    QString SettingsFile() const
    {
        return QString::fromStdString(env.AppFolder() + "processing_parameters/processing.ini");
    }

    DevicePtr device;
};

TEST_F(DeviceProcessing, AnUnloadedBindingChangesNothingAndLogsNothing)
{
    CSettings settings(SettingsFile());
    imageprocessing unloaded;
    const std::vector<std::uint16_t> before = Image();
    // A null binding and one whose library was never loaded both return false before anything else
    // runs. The mask is not requested, no line is logged and no sample changes.
    EXPECT_FALSE(Process(nullptr, settings));
    EXPECT_FALSE(Process(&unloaded, settings));
    EXPECT_EQ(Image(), before);
    EXPECT_EQ(qvtest::CountLines(Log(), "DoProcessing"), 0);
    EXPECT_EQ(sim.CountCalls("Sensa2_GetImageMaskCornerZone"), 0);
}

TEST_F(DeviceProcessing, TheDefaultSettingsProcessWithinTwelveBits)
{
    imageprocessing processing;
    ASSERT_TRUE(processing.LoadProcessingLibrary(QV_PROCESSING_DIR));
    struct Case
    {
        const char* what;
        bool allSteps;
    };
    // The second case turns on every step and stores rotation 2, which reaches the bridge as 1,
    // hence the nRotation=1 line expected below.
    for (const Case c : {Case{"defaults", false}, Case{"every step, a half turn", true}})
    {
        CSettings settings(SettingsFile());
        if (c.allSteps)
        {
            settings.setEnableHistoStretching(true);
            settings.setHistoStretchLowerTreshold(1.0);
            settings.setHistoStretchUpperTreshold(99.0);
            settings.setEnableContrastEnhancement(true);
            settings.setEnableDisplayEnhancement(true);
            settings.setEnableGammaCorrection(true);
            settings.setEnableImageFlip(true);
            settings.setRotation(2);
        }
        const std::vector<std::uint16_t> before = Image();
        EXPECT_TRUE(Process(&processing, settings)) << c.what;
        const std::vector<std::uint16_t> after = Image();
        EXPECT_NE(after, before) << c.what;
        // 4095 is the largest 12-bit value, so each step keeps the image within the sensor's
        // range.
        EXPECT_LE(*std::max_element(after.begin(), after.end()), 4095) << c.what;
    }
    const std::string log = Log();
    // Across the two runs the log holds four DoProcessing lines.
    EXPECT_EQ(qvtest::CountLines(log, "QuorvikDevice::DoProcessing"), 4);
    EXPECT_NE(log.find("bEnableImageRotation=true"), std::string::npos);
    EXPECT_NE(log.find("nRotation=1"), std::string::npos);
    EXPECT_EQ(qvtest::CountLines(log, "[error]"), 0) << log;
}

TEST_F(DeviceProcessing, AFailureIsLoggedReportedAndLeavesTheImageUnprocessed)
{
    imageprocessing processing;
    ASSERT_TRUE(processing.LoadProcessingLibrary(QV_PROCESSING_DIR));
    struct Case
    {
        const char* what;
        bool failMask;
        double contrast;
        double gamma;
        const char* logLine;
    };
    // Three ways to fail: the simulated mask call fails with its own message, a NaN contrast makes
    // the contrast step fail, and a gamma of 0 is rejected as an invalid argument. Each failure
    // has its own log text.
    const Case cases[] = {
        {"mask", true, 1.1, 1.5, "QuorvikDevice DoProcessing: no mask today"},
        {"contrast step", false, std::nan(""), 1.5, "QuorvikDevice DoProcessing:  Contrast processing error"},
        {"gamma 0", false, 1.1, 0.0, "QuorvikDevice DoProcessing:  Invalid argument"},
    };
    for (const Case& c : cases)
    {
        CSettings settings(SettingsFile());
        settings.setEnableContrastEnhancement(true);
        settings.setContrast(c.contrast);
        settings.setGamma(c.gamma);
        if (c.failMask)
        {
            // Makes the mask call fail with "no mask today", the text the expected log line
            // quotes.
            ASSERT_EQ(sim.FailCall("Sensa2_GetImageMaskCornerZone", -1, 1, "no mask today"), 1);
        }
        const std::vector<std::uint16_t> before = Image();
        // Reported, so that the caller knows a rotation did not happen either; the image is whole.
        EXPECT_FALSE(Process(&processing, settings)) << c.what;
        EXPECT_EQ(Image(), before) << c.what;
        const std::string log = Log();
        EXPECT_EQ(qvtest::CountLines(log, c.logLine), 1) << c.what << "\n" << log;
    }
    // One error line for each of the three cases.
    EXPECT_EQ(qvtest::CountLines(Log(), "[error]"), 3);
}

TEST_F(DeviceProcessing, ReducesTo8BitsSaturatingAndShiftsTo16Bits)
{
    struct Case
    {
        std::uint16_t value;
        unsigned char eightBits;
        std::uint16_t shifted;
    };
    // The shift multiplies by 16 and keeps the low 16 bits: 4096 × 16 = 65536 wraps to 0, and
    // 65535 × 16 = 1048560 keeps 65520. The 8-bit value is the sample divided by 16, capped at
    // 255: 16 gives 1, 15 gives 0, and 4096 or more gives 255.
    const Case cases[] = {{0, 0, 0},          {1, 0, 16},     {15, 0, 240},       {16, 1, 256},
                          {4095, 255, 65520}, {4096, 255, 0}, {65535, 255, 65520}};
    // n is 7, so the samples cycle through the cases by i % n.
    const int n = static_cast<int>(std::size(cases));

    for (int i = 0; i < kCount; ++i)
        Samples()[i] = cases[i % n].value;
    device->Shift16bitMsb(kWidth, kHeight);
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(Samples()[i], cases[i % n].shifted) << "value " << cases[i % n].value;

    // Refilled because the shift overwrote the samples in place.
    for (int i = 0; i < kCount; ++i)
        Samples()[i] = cases[i % n].value;
    device->ConvertMono12ToMono8(kWidth, kHeight);
    // The 8-bit result is packed into the first kCount bytes of the same buffer.
    const auto* bytes = reinterpret_cast<const unsigned char*>(device->GetImage());
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(bytes[i], cases[i % n].eightBits) << "value " << cases[i % n].value;
    // The buffer's upper half, bytes 3072 to 6143, is left zeroed.
    EXPECT_TRUE(std::all_of(bytes + kCount, bytes + 2 * kCount, [](unsigned char b) { return b == 0; }));

    // A zero size does nothing.
    const std::vector<std::uint16_t> before = Image();
    // A zero width or height leaves every sample as it was.
    device->ConvertMono12ToMono8(0, kHeight);
    device->Shift16bitMsb(kWidth, 0);
    EXPECT_EQ(Image(), before);
}

} // namespace
