// The bridge's exports through dlopen of libtonalbridge.so: codes, checks, call order and the chain.
#include "bridge/tonalbridge.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

// The parameter checks must refuse NaN, which fails every ordered comparison and so would slip
// through a plain range test.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The library as the data source loads it; each test runs in its own process, so each starts from the
// state the library has when it is loaded.
class Bridge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves all the bridge's own symbols here, so a missing dependency fails in
        // SetUp with dlerror's text rather than at a later call.
        m_library = dlopen(QV_TONALBRIDGE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
        // A failed ASSERT inside resolve returns only from resolve, but gtest skips the test body
        // after a fatal failure in SetUp.
        resolve(loadBuffer, "Proc_LoadBuffer");
        resolve(setStep, "Proc_SetProcessingStep");
        resolve(setParameters, "Proc_SetProcessingParameters");
        resolve(setParameters1, "Proc_SetProcessingParameters1");
        resolve(start, "Proc_StartProcessing");
        resolve(start1, "Proc_StartProcessing1");
        resolve(errorText, "Proc_GetErrorDesciption");
    }
    void TearDown() override
    {
        // SetUp can fail before dlopen succeeds; dlclose is only called on a handle that was
        // opened.
        if (m_library != nullptr)
            dlclose(m_library);
    }

    // F is deduced from the member's pointer type, so each symbol is cast to exactly the type the
    // bridge header declares for it.
    template <typename F> void resolve(F*& function, const char* name)
    {
        function = reinterpret_cast<F*>(dlsym(m_library, name));
        ASSERT_NE(function, nullptr) << name;
    }

    // The factory settings with every parameter overridable, in the second variant's order.
    struct Parameters1
    {
        // These defaults pass every check: set1(Parameters1{}) returns 0 in the tests below.
        double lower = 0.0, upper = 0.0;
        int sizeBF = 30, sizeHF = 30;
        double k = 4.0, sigmaBF = 0.55, sigmaHF = 0.8, contrast = 1.1, brightness = 0.0;
        double curve = 0.45, translation = 0.65, saturation = 0.0, gamma = 1.5;
        int flip = 0, rotation = 0;
    };
    int set1(const Parameters1& p)
    {
        return setParameters1(p.lower, p.upper, p.sizeBF, p.sizeHF, p.k, p.sigmaBF, p.sigmaHF, p.contrast,
                              p.brightness, p.curve, p.translation, p.saturation, p.gamma, p.flip,
                              p.rotation);
    }
    // Switches by name: only those listed are on.
    enum Step
    {
        kHistogram = 1,
        kSharpness = 2,
        kContrast = 4,
        kDisplay = 8,
        kInversion = 16,
        kGamma = 32,
        kFlip = 64,
        kRotation = 128
    };
    // Each switch gets its bit's value, not 1: steps(kFlip) passes 64 as the flip switch and 0 for
    // the rest, and the flip tests pass only if the bridge takes any nonzero value as on.
    int steps(int on)
    {
        return setStep(on & kHistogram, on & kSharpness, on & kContrast, on & kDisplay, on & kInversion,
                       on & kGamma, on & kFlip, on & kRotation);
    }

    // A 4 x 3 image whose samples differ, and a mask with no corner zone.
    static constexpr int kWidth = 4;
    static constexpr int kHeight = 3;
    std::vector<std::uint16_t> image()
    {
        // Every sample fits in 12 bits and each row differs from its mirror, so a flip or an
        // inversion is visible in the result.
        return {100, 200, 300, 400, 1100, 1200, 1300, 1400, 2100, 2200, 2300, 2400};
    }
    std::vector<std::uint16_t> m_image = image();
    std::vector<std::uint16_t> m_mask = std::vector<std::uint16_t>(kWidth * kHeight, 1);
    // Sixteen bits a sample; the bridge works on m_image in place, which is why the tests compare
    // it after a start.
    int load() { return loadBuffer(m_image.data(), kWidth, kHeight, 16, m_mask.data()); }

    void* m_library = nullptr;
    decltype(&Proc_LoadBuffer) loadBuffer = nullptr;
    decltype(&Proc_SetProcessingStep) setStep = nullptr;
    decltype(&Proc_SetProcessingParameters) setParameters = nullptr;
    decltype(&Proc_SetProcessingParameters1) setParameters1 = nullptr;
    decltype(&Proc_StartProcessing) start = nullptr;
    decltype(&Proc_StartProcessing1) start1 = nullptr;
    decltype(&Proc_GetErrorDesciption) errorText = nullptr;
};

// Inversion within 12 bits: 100 becomes 3995, and inverting twice gives the sample back.
std::vector<std::uint16_t> inverted(std::vector<std::uint16_t> v)
{
    for (std::uint16_t& s : v)
        s = static_cast<std::uint16_t>(4095 - s);
    return v;
}

// "Contrast processing error" has 25 characters, so a size of 26 holds it with its NUL and 25 is
// refused; codes outside 0 to -6, a size of 0 or less and a null buffer all give -1.
TEST_F(Bridge, ErrorTextsAndTheirBounds)
{
    struct Case
    {
        int code;
        int size;
        int result;
        const char* text; // null: the buffer stays untouched
    } cases[] = {
        {0, 260, 0, "Success"},
        {-1, 260, 0, "Invalid argument"},
        {-2, 260, 0, "Histogram processing error"},
        {-3, 260, 0, "Sharpness processing error"},
        {-4, 26, 0, "Contrast processing error"},
        {-4, 25, -1, nullptr},
        {-5, 260, 0, "Enhance Display processing error"},
        {-6, 260, 0, "Invert image processing error"},
        {1, 260, -1, nullptr},
        {-7, 260, -1, nullptr},
        {0, 0, -1, nullptr},
        {0, -5, -1, nullptr},
    };
    for (const Case& c : cases)
    {
        char buffer[260];
        // Filling with '#' tells an untouched buffer from a written one, even one written with an
        // empty text.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(errorText(c.code, buffer, c.size), c.result) << c.code << " size " << c.size;
        if (c.text != nullptr)
            EXPECT_STREQ(buffer, c.text);
        else
            EXPECT_EQ(buffer[0], '#') << c.code << " size " << c.size;
    }
    EXPECT_EQ(errorText(0, nullptr, 260), -1);
}

// Both variants share the checks: lower and upper each in 0 to 100 with no order between them,
// gamma positive and not NaN, flip 0 or 1, rotation 0 to 2.
TEST_F(Bridge, ParameterChecksOfBothVariants)
{
    struct Case
    {
        double lower, upper, gamma;
        int flip, rotation;
        int result;
    } cases[] = {
        {0.0, 100.0, 1.5, 0, 0, 0},  {100.0, 0.0, 1.5, 1, 2, 0}, // the lower may exceed the upper
        {100.5, 0.0, 1.5, 0, 0, -1}, {0.0, 100.5, 1.5, 0, 0, -1}, {-0.01, 0.0, 1.5, 0, 0, -1},
        {0.0, -0.01, 1.5, 0, 0, -1}, {kNaN, 0.0, 1.5, 0, 0, -1},  {0.0, kNaN, 1.5, 0, 0, -1},
        {0.0, 0.0, 0.0, 0, 0, -1},   {0.0, 0.0, -1.0, 0, 0, -1},  {0.0, 0.0, kNaN, 0, 0, -1},
        {0.0, 0.0, 1e-300, 0, 0, 0}, {0.0, 0.0, 1.5, -1, 0, -1},  {0.0, 0.0, 1.5, 2, 0, -1},
        {0.0, 0.0, 1.5, 0, -1, -1},  {0.0, 0.0, 1.5, 0, 3, -1},
    };
    for (const Case& c : cases)
    {
        Parameters1 p;
        p.lower = c.lower;
        p.upper = c.upper;
        p.gamma = c.gamma;
        p.flip = c.flip;
        p.rotation = c.rotation;
        EXPECT_EQ(set1(p), c.result) << c.lower << " " << c.upper << " " << c.gamma << " " << c.flip << " "
                                     << c.rotation;
        EXPECT_EQ(setParameters(c.lower, c.upper, 1, 1, 1, 1, 1, 0.45, 0.65, 0, c.gamma, c.flip, c.rotation),
                  c.result);
    }
}

TEST_F(Bridge, ARefusedParameterCallKeepsWhatWasStored)
{
    ASSERT_EQ(load(), 0);
    ASSERT_EQ(steps(kFlip), 0);
    Parameters1 horizontal; // flip 0: left and right change places
    ASSERT_EQ(set1(horizontal), 0);

    // Each refused set carries flip 1 beside one bad value, so a call that stored part of its
    // values before refusing would change the flip and so the result.
    Parameters1 refused[5];
    refused[0].flip = 2;
    refused[1].flip = 1, refused[1].rotation = 3;
    refused[2].flip = 1, refused[2].lower = 100.5;
    refused[3].flip = 1, refused[3].gamma = 0.0;
    refused[4].flip = 1, refused[4].upper = kNaN;
    for (const Parameters1& p : refused)
        EXPECT_EQ(set1(p), -1);
    EXPECT_EQ(setParameters(0, 0, 1, 1, 1, 1, 1, 0.45, 0.65, 0, 1.5, 1, 3), -1);

    ASSERT_EQ(start1(), 0);
    // The stored flip 0 still holds: each row is reversed, 100 200 300 400 becoming 400 300 200
    // 100.
    EXPECT_EQ(m_image, (std::vector<std::uint16_t>{400, 300, 200, 100, 1400, 1300, 1200, 1100, 2400, 2300,
                                                   2200, 2100}));
}

TEST_F(Bridge, StartNeedsBufferSwitchesAndItsOwnVariantsParameters)
{
    // Neither variant starts without a loaded buffer.
    EXPECT_EQ(start(), -1);
    EXPECT_EQ(start1(), -1);
    ASSERT_EQ(load(), 0);
    ASSERT_EQ(setParameters(0, 0, 1, 1, 1, 1, 1, 0.45, 0.65, 0, 1.5, 0, 0), 0);
    EXPECT_EQ(start(), -1) << "no switches yet";
    ASSERT_EQ(steps(kInversion), 0);
    // Switches and parameters of the first variant are there, yet the second variant is refused
    // and leaves the buffer as it was.
    EXPECT_EQ(start1(), -1) << "the first variant's parameters do not serve the second";
    EXPECT_EQ(m_image, image());
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(m_image, inverted(image()));

    // The second variant inverts the already inverted buffer again, so the original samples come
    // back.
    ASSERT_EQ(set1(Parameters1{}), 0);
    EXPECT_EQ(start1(), 0);
    EXPECT_EQ(m_image, image());
}

// A refused load also drops the buffer loaded before it: start1 then fails and the image stays as
// loaded.
TEST_F(Bridge, ARefusedLoadLeavesNoInstance)
{
    struct Case
    {
        const char* what;
        bool image, mask;
        int width, depth;
    } cases[] = {
        {"depth 12", true, true, kWidth, 12},
        {"no image", false, true, kWidth, 16},
        {"no mask", true, false, kWidth, 16},
        {"width 0", true, true, 0, 16},
    };
    ASSERT_EQ(steps(kInversion), 0);
    ASSERT_EQ(set1(Parameters1{}), 0);
    for (const Case& c : cases)
    {
        // Each case starts from the original samples and a fresh load that succeeds.
        m_image = image();
        ASSERT_EQ(load(), 0);
        EXPECT_EQ(loadBuffer(c.image ? m_image.data() : nullptr, c.width, kHeight, c.depth,
                             c.mask ? m_mask.data() : nullptr),
                  -1)
            << c.what;
        EXPECT_EQ(start1(), -1) << c.what << ": the earlier buffer is gone too";
        EXPECT_EQ(m_image, image()) << c.what;
    }
}

TEST_F(Bridge, WithEverySwitchOffTheBufferComesBackUnchanged)
{
    // 60000 is above 4095; with no step switched on it must come back as it is, not cut to 12
    // bits.
    m_image[5] = 60000; // not even cut to 12 bits
    const std::vector<std::uint16_t> before = m_image;
    ASSERT_EQ(load(), 0);
    ASSERT_EQ(steps(0), 0);
    ASSERT_EQ(set1(Parameters1{}), 0);
    EXPECT_EQ(start1(), 0);
    EXPECT_EQ(m_image, before);
}

// A failing step returns its own code (-3 sharpness, -4 contrast, -5 display, as the error texts
// name them) and the buffer stays as loaded, even when earlier steps succeeded.
TEST_F(Bridge, AFailingStepGivesItsCodeAndCopiesNothingBack)
{
    struct Case
    {
        const char* what;
        int switches;
        bool first; // the first variant
        Parameters1 p;
        // Used only by the first-variant cases; the second-variant cases pass 1.0, which those
        // calls ignore.
        double contrast2 = 1.0, sharpness2 = 1.0;
        int code;
    };
    Parameters1 noSize, nanContrast, nanCurve, fine;
    noSize.sizeHF = 0;
    nanContrast.contrast = kNaN;
    nanCurve.curve = kNaN;
    const Case cases[] = {
        {"mean size 0", kHistogram | kSharpness | kInversion, false, noSize, 1.0, 1.0, -3},
        {"contrast NaN", kHistogram | kSharpness | kContrast | kInversion, false, nanContrast, 1.0, 1.0, -4},
        {"curve NaN", kHistogram | kDisplay | kInversion | kRotation, false, nanCurve, 1.0, 1.0, -5},
        {"first variant, sigma 0", kSharpness | kInversion, true, fine, 1.0, 0.0, -3},
        {"first variant, no tiles", kContrast | kInversion, true, fine, 0.0, 1.0, -4},
    };
    for (const Case& c : cases)
    {
        m_image = image();
        ASSERT_EQ(load(), 0);
        ASSERT_EQ(steps(c.switches), 0);
        int result = 0;
        if (c.first)
        {
            // c.sharpness2 is the fourth argument and c.contrast2 the sixth; a 0 in either makes
            // its step fail.
            ASSERT_EQ(setParameters(0, 0, 2.0, c.sharpness2, 2.0, c.contrast2, 1.0, 0.45, 0.65, 0, 1.5, 0, 0),
                      0);
            result = start();
        }
        else
        {
            ASSERT_EQ(set1(c.p), 0);
            result = start1();
        }
        EXPECT_EQ(result, c.code) << c.what;
        EXPECT_EQ(m_image, image()) << c.what;
    }
}

TEST_F(Bridge, AGammaThatTheStepRefusesIsPassedOver)
{
    // 1e-300 passes the check but is zero in single precision, which the gamma step refuses.
    Parameters1 p;
    p.gamma = 1e-300;
    ASSERT_EQ(load(), 0);
    ASSERT_EQ(steps(kInversion | kGamma), 0);
    ASSERT_EQ(set1(p), 0);
    // The run still succeeds: the gamma step is skipped and only the inversion shows.
    EXPECT_EQ(start1(), 0);
    EXPECT_EQ(m_image, inverted(image()));
}

TEST_F(Bridge, TheFirstVariantRunsEveryStep)
{
    ASSERT_EQ(load(), 0);
    // 0xff switches on all eight steps.
    ASSERT_EQ(steps(0xff), 0);
    ASSERT_EQ(setParameters(1.0, 1.0, 3.0, 0.8, 2.0, 2.0, 0.5, 0.45, 0.65, 0.1, 1.5, 1, 0), 0);
    EXPECT_EQ(start(), 0);
    // Whatever the chain does, its output stays within 12 bits.
    for (std::uint16_t v : m_image)
        EXPECT_LE(v, 4095);
}

TEST_F(Bridge, EightBitBuffersKeepTheirWidth)
{
    // Eight-bit samples packed one a byte in the first width x height bytes; the rest stays as it was.
    std::vector<std::uint16_t> buffer(kWidth * kHeight, 0xABCD);
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer.data());
    // i * 20 reaches at most 220, so every sample fits in a byte.
    for (int i = 0; i < kWidth * kHeight; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 20);
    ASSERT_EQ(loadBuffer(buffer.data(), kWidth, kHeight, 8, m_mask.data()), 0);
    ASSERT_EQ(steps(kInversion), 0);
    ASSERT_EQ(set1(Parameters1{}), 0);
    ASSERT_EQ(start1(), 0);
    // Eight-bit inversion works against 255, not 4095: sample 1 (20) becomes 235.
    for (int i = 0; i < kWidth * kHeight; ++i)
        EXPECT_EQ(bytes[i], 255 - i * 20) << i;
    // Elements 6 to 11 hold bytes 12 to 23, past the 12 image bytes, so they keep 0xABCD.
    for (int i = kWidth * kHeight / 2; i < kWidth * kHeight; ++i)
        EXPECT_EQ(buffer[i], 0xABCD);
}

} // namespace
