// CProcessing on small images: ranges, refusals, geometry, statistics, and the deferred steps.
#include "bridge/processing/CProcessing.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using Samples = std::vector<std::uint16_t>;
using Step = std::function<int(CProcessing&)>;

// Non-finite values for the refusal test, where each must give PROC_INVALID_PARAMETER.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Seeded, so a test gets the same image on every run; each sample is taken modulo top + 1, which
// gives 0..4095 for top 4095.
Samples noise(int count, int top, unsigned seed)
{
    // A fixed seed per call site keeps images distinct between tests yet reproducible.
    std::mt19937 random(seed);
    Samples s(count);
    for (std::uint16_t& v : s)
        v = static_cast<std::uint16_t>(random() % (top + 1));
    return s;
}

// Runs the steps on one instance over `image`, then copies back; gives the last non-zero result.
int run(Samples& image, int width, int height, const std::vector<Step>& steps, const Samples* mask = nullptr)
{
    // The mask flag follows whether a mask was passed, so callers never give a flag and pointer
    // that disagree.
    CProcessing p(width, height, PROC_BUFFER_16BIT, image.data(), mask != nullptr,
                  mask ? mask->data() : nullptr);
    // Only non-zero results overwrite this, so a refused step is still reported when later steps
    // succeed.
    int result = 0;
    for (const Step& step : steps)
        if (int r = step(p); r != 0)
            result = r;
    // One copy-back after all steps, so whatever the instance holds back is written to `image`
    // before the caller checks it.
    p.CopyBackProcessedImageToOriginalSourceBuffer();
    return result;
}

// ImageFlip's outcome is not read; bad directions throw (see RefusedTurnsChangeNothing), so the
// step itself always reports 0.
Step flip(int direction)
{
    return [direction](CProcessing& p)
    {
        p.ImageFlip(direction);
        return 0;
    };
}
// Like flip: RotateImage throws on bad rotations, and the step always reports 0.
Step rotate(int rotation)
{
    return [rotation](CProcessing& p)
    {
        p.RotateImage(rotation);
        return 0;
    };
}
Step invert()
{
    return [](CProcessing& p) { return p.InvertImage(); };
}
// Captures by value, so the step can be stored in a list and run long after this call returns.
Step sharpen(int bf, int hf, double k, double sigmaBF, double sigmaHF)
{
    return [=](CProcessing& p) { return p.AddSharpness2(bf, hf, k, sigmaBF, sigmaHF); };
}

// Each case should make the constructor throw std::invalid_argument, and its label is printed with
// any failure. 2^16 x 2^16 is 2^32 samples, which does not fit a 32-bit int count. Depth 2 is cast
// into the enum without being one of the two named depths the tests use.
TEST(Processing, TheConstructorRefusesWhatItCannotWorkOn)
{
    // Both buffers hold 16 samples, so each case differs from a valid 4 x 4 call in one argument
    // only.
    Samples image(16), mask(16);
    struct Case
    {
        const char* what;
        int width, height, depth;
        std::uint16_t* image;
        bool useMask;
        const std::uint16_t* mask;
    } cases[] = {
        {"width 0", 0, 4, 1, image.data(), true, mask.data()},
        {"height -1", 4, -1, 1, image.data(), true, mask.data()},
        {"2^16 x 2^16 samples", 65536, 65536, 1, image.data(), true, mask.data()},
        {"depth 2", 4, 4, 2, image.data(), true, mask.data()},
        {"no image", 4, 4, 1, nullptr, true, mask.data()},
        {"no mask", 4, 4, 1, image.data(), true, nullptr},
    };
    // EXPECT rather than ASSERT, so every case is tried even after one fails.
    for (const Case& c : cases)
        EXPECT_THROW(CProcessing(c.width, c.height, static_cast<_tProcBufferBitDepth>(c.depth), c.image,
                                 c.useMask, c.mask),
                     std::invalid_argument)
            << c.what;
    // A null mask is accepted when the flag says no mask is used; the "no mask" case above refuses
    // it only because the flag is true.
    EXPECT_NO_THROW(CProcessing(4, 4, PROC_BUFFER_16BIT, image.data(), false, nullptr));
}

// Every step, however extreme, must succeed and leave every sample at or below 4095.
TEST(Processing, ExtremeParametersKeepEveryLevelIn12Bits)
{
    // The parameters sit at or beyond sensible ranges: strengths of plus or minus 30, means wider
    // than the image, sigmas near zero or huge, and full-range brightness.
    const std::vector<std::pair<const char*, Step>> steps = {
        {"sharpen k 30", sharpen(5, 31, 30.0, 0.1, 3.0)},
        {"sharpen k -30, means larger than the image", sharpen(1000, 999, -30.0, 64.0, 1e9)},
        {"sharpen tiny sigmas", sharpen(1, 2, 30.0, 1e-300, 1e-30)},
        {"brightness +32768", [](CProcessing& p) { return p.AdjustBrightnessAndContrast(32768, 1.0); }},
        {"brightness -32767, contrast 100",
         [](CProcessing& p) { return p.AdjustBrightnessAndContrast(-32767, 100); }},
        {"contrast -5", [](CProcessing& p) { return p.AdjustBrightnessAndContrast(0, -5); }},
        {"curve 100", [](CProcessing& p) { return p.EnhanceDisplay(100, 0.5, 0.0); }},
        {"curve -100, translation 5", [](CProcessing& p) { return p.EnhanceDisplay(-100, 5, 0.5); }},
        {"saturation 1", [](CProcessing& p) { return p.EnhanceDisplay(0.45, 0.65, 1.0); }},
        {"saturation 7", [](CProcessing& p) { return p.EnhanceDisplay(0.45, 0.65, 7.0); }},
        {"gamma 0.1", [](CProcessing& p) { return p.GammaCorrection(0.1f); }},
        {"gamma 10", [](CProcessing& p) { return p.GammaCorrection(10.0f); }},
        {"stretch 50 50", [](CProcessing& p) { return p.StretchHistogram(50, 50); }},
        {"stretch 0 99.99", [](CProcessing& p) { return p.StretchHistogram(0, 99.99); }},
        {"adaptive, 100 tiles",
         [](CProcessing& p) {
             // 100 x 100 tiles on a 23 x 17 image is more tiles than pixels on either side.
             return p.AdjustContrast({100, 100}, 1000, 1.0);
         }},
        {"adaptive, no clip",
         [](CProcessing& p) {
             // A clip of 0 with unequal tile counts on the two axes.
             return p.AdjustContrast({1, 3}, 0, 0.5);
         }},
    };
    // Neither side is a multiple of 8, so any block-wise work leaves partial blocks.
    const int width = 23, height = 17;
    for (const auto& [what, step] : steps)
    {
        // A fresh image per case, so one case's output never feeds the next.
        Samples image = noise(width * height, 4095, 3);
        image[7] = 65535; // beyond 12 bits: cut by the first step that reads it
        // Each step is followed by a strong sharpening, so the levels the first step leaves are
        // checked again after further work, and the run must report 0.
        EXPECT_EQ(run(image, width, height, {step, sharpen(3, 3, 8.0, 0.5, 0.5)}), 0) << what;
        for (std::uint16_t v : image)
            ASSERT_LE(v, 4095) << what;
    }
}

// Each refused step must return PROC_INVALID_PARAMETER and leave the image exactly as the same
// chain without it would.
TEST(Processing, UnusableParametersAreRefusedAndChangeNothing)
{
    // Sizes of 0 or below, sigmas of 0, below 0 or non-finite, NaN strengths, a contrast of 1e300,
    // a gamma of 0 and thresholds outside 0..100 are among the refused values.
    const std::vector<std::pair<const char*, Step>> refused = {
        {"mean size 0", sharpen(0, 5, 4, 0.5, 0.5)},
        {"mean size -1", sharpen(5, -1, 4, 0.5, 0.5)},
        {"sigma 0", sharpen(5, 5, 4, 0.0, 0.5)},
        {"sigma -1", sharpen(5, 5, 4, 0.5, -1.0)},
        {"sigma NaN", sharpen(5, 5, 4, kNaN, 0.5)},
        {"sigma infinite", sharpen(5, 5, 4, 0.5, kInf)},
        {"k NaN", sharpen(5, 5, kNaN, 0.5, 0.5)},
        {"first variant, sigma 0", [](CProcessing& p) { return p.AddSharpness(35, 4, 0); }},
        {"brightness NaN", [](CProcessing& p) { return p.AdjustBrightnessAndContrast(kNaN, 1); }},
        {"contrast infinite", [](CProcessing& p) { return p.AdjustBrightnessAndContrast(0, kInf); }},
        {"contrast 1e300", [](CProcessing& p) { return p.AdjustBrightnessAndContrast(0, 1e300); }},
        {"curve NaN", [](CProcessing& p) { return p.EnhanceDisplay(kNaN, 0.5, 0); }},
        {"saturation NaN", [](CProcessing& p) { return p.EnhanceDisplay(0.5, 0.5, kNaN); }},
        {"gamma 0", [](CProcessing& p) { return p.GammaCorrection(0.0f); }},
        {"gamma NaN", [](CProcessing& p) { return p.GammaCorrection(std::nanf("")); }},
        {"gamma infinite", [](CProcessing& p) { return p.GammaCorrection(INFINITY); }},
        {"threshold -1", [](CProcessing& p) { return p.StretchHistogram(-1, 0); }},
        {"threshold 101", [](CProcessing& p) { return p.StretchHistogram(0, 101); }},
        {"threshold NaN", [](CProcessing& p) { return p.StretchHistogram(kNaN, 0); }},
        {"no tiles",
         [](CProcessing& p) {
             return p.AdjustContrast({0, 4}, 2, 1);
         }},
        {"clip -1",
         [](CProcessing& p) {
             return p.AdjustContrast({4, 4}, -1, 1);
         }},
        {"strength NaN",
         [](CProcessing& p) {
             return p.AdjustContrast({4, 4}, 2, kNaN);
         }},
    };
    // 12 x 9 is not square, so rotate(0) in the chain also changes the shape to 9 x 12 before the
    // refused step.
    const Samples original = noise(12 * 9, 4095, 5);
    Samples without = original;
    // The reference: the same three steps, with nothing refused.
    ASSERT_EQ(run(without, 12, 9, {invert(), rotate(0), sharpen(3, 3, 4, 0.5, 0.5)}), 0);
    for (const auto& [what, step] : refused)
    {
        // The work before the refused step is kept, as if the step had not been called.
        Samples image = original;
        // The run's result is the last non-zero one, which here can only come from the refused
        // step.
        EXPECT_EQ(run(image, 12, 9, {invert(), rotate(0), sharpen(3, 3, 4, 0.5, 0.5), step}),
                  PROC_INVALID_PARAMETER)
            << what;
        EXPECT_EQ(image, without) << what;
    }
}

// Two inversions cancel, so the image ends equal to the original only if the throwing flips and
// rotations changed nothing in between.
TEST(Processing, RefusedTurnsChangeNothing)
{
    const Samples original = noise(10 * 7, 4095, 9);
    Samples image = original;
    CProcessing p(10, 7, PROC_BUFFER_16BIT, image.data(), false, nullptr);
    EXPECT_EQ(p.InvertImage(), 0);
    // Directions 2 and -1 and rotations 3 and -1 lie outside the values the other tests use (flips
    // 0 and 1, rotations 0 to 2).
    EXPECT_THROW(p.ImageFlip(2), std::invalid_argument);
    EXPECT_THROW(p.ImageFlip(-1), std::invalid_argument);
    EXPECT_THROW(p.RotateImage(3), std::invalid_argument);
    EXPECT_THROW(p.RotateImage(-1), std::invalid_argument);
    EXPECT_EQ(p.InvertImage(), 0);
    p.CopyBackProcessedImageToOriginalSourceBuffer();
    EXPECT_EQ(image, original);
}

// Before any step the buffer is not rewritten, so even samples above 12 bits stay. After two
// inversions, 5000 and 65535 are first cut to 4095 and then go 4095 to 0 and back to 4095, while 1
// goes to 4094 and back to 1.
TEST(Processing, CopyingBackWithoutAStepLeavesTheBufferAlone)
{
    Samples image = {1, 5000, 65535, 4095};
    const Samples before = image;
    CProcessing p(2, 2, PROC_BUFFER_16BIT, image.data(), false, nullptr);
    p.CopyBackProcessedImageToOriginalSourceBuffer();
    EXPECT_EQ(image, before);
    EXPECT_EQ(p.InvertImage(), 0);
    EXPECT_EQ(p.InvertImage(), 0);
    p.CopyBackProcessedImageToOriginalSourceBuffer();
    EXPECT_EQ(image, (Samples{1, 4095, 4095, 4095})) << "a step cuts samples to 12 bits";
}

// On a flat image the smoothed image and both means equal the level itself, so s + (k - 1)(smooth
// - mean) leaves s unchanged for any k.
TEST(Processing, SharpeningLeavesAFlatImageFlat)
{
    // The cases include 1 x 1 images, 1-pixel strips, and means and sigmas far larger than the
    // image.
    struct Case
    {
        int width, height, bf, hf;
        double k, sigmaBF, sigmaHF;
    } cases[] = {
        {40, 30, 30, 30, 4.0, 0.55, 0.8}, {40, 30, 5, 31, 30.0, 0.1, 3.0},  {1, 1, 30, 30, 4.0, 0.55, 0.8},
        {1, 50, 4, 8, 12.0, 2.0, 0.3},    {50, 1, 1000, 2, -8.0, 9.0, 9.0}, {7, 300, 2, 1023, 4.0, 64.0, 0.2},
    };
    for (const Case& c : cases)
        for (std::uint16_t level : {0, 1, 2000, 4095})
        {
            // Levels 0 and 4095 are the ends, where any stray under- or overshoot would be cut
            // visibly.
            Samples image(c.width * c.height, level);
            EXPECT_EQ(run(image, c.width, c.height, {sharpen(c.bf, c.hf, c.k, c.sigmaBF, c.sigmaHF)}), 0);
            EXPECT_EQ(image, Samples(c.width * c.height, level))
                << c.width << "x" << c.height << " level " << level;
        }
}

// The sharpening as its header defines it, computed on the whole image at once with OpenCV's filters
// in double precision. The library works in stripes, rings of rows and running sums; this catches
// their seams.
cv::Mat sharpenedReference(const Samples& image, int width, int height, int bf, int hf, double k,
                           double sigmaBF, double sigmaHF)
{
    // The vertical or horizontal kernel: the mean of two normalized Gaussians, so its taps sum to
    // 1. The radius is the larger ceil(2.5 sigma), capped so the kernel fits the extent; for
    // example, sigma 0.8 gives radius 2 (5 taps), but an extent of 3 caps it at 1.
    auto profile = [&](int extent)
    {
        int radius = 0;
        for (double s : {sigmaBF, sigmaHF})
            radius = std::max(radius, static_cast<int>(std::ceil(2.5 * s)));
        radius = std::min(radius, (extent - 1) / 2);
        cv::Mat kernel(2 * radius + 1, 1, CV_64F, cv::Scalar(0));
        for (double s : {sigmaBF, sigmaHF})
        {
            double sum = 0;
            std::vector<double> g(2 * radius + 1);
            for (int i = -radius; i <= radius; ++i)
                sum += g[i + radius] = std::exp(-0.5 * i * i / (s * s));
            for (int i = 0; i <= 2 * radius; ++i)
                kernel.at<double>(i) += 0.5 * g[i] / sum;
        }
        return kernel;
    };
    // The box size is cut to the extent and made odd: 30 on 37 gives 31, 30 on 19 gives 19, and 2
    // on 2 gives 1, because 3 does not fit.
    auto odd = [](int size, int extent)
    {
        size = std::min(size, extent);
        return size % 2 == 1 ? size : size + 1 <= extent ? size + 1 : size - 1;
    };
    cv::Mat s;
    // A header over the caller's samples, which are only read, converted to double; the const_cast
    // only satisfies cv::Mat's constructor.
    cv::Mat(height, width, CV_16U, const_cast<std::uint16_t*>(image.data())).convertTo(s, CV_64F);
    cv::Mat smooth, meanBF, meanHF;
    // The row profile is sized by the width and the column profile by the height, with mirrored
    // borders that do not repeat the edge pixel.
    cv::sepFilter2D(s, smooth, CV_64F, profile(width), profile(height), cv::Point(-1, -1), 0,
                    cv::BORDER_REFLECT_101);
    // A normalized box filter, so each output is the mean over the odd window.
    cv::boxFilter(s, meanBF, CV_64F, cv::Size(odd(bf, width), odd(bf, height)), cv::Point(-1, -1), true,
                  cv::BORDER_REFLECT_101);
    cv::boxFilter(s, meanHF, CV_64F, cv::Size(odd(hf, width), odd(hf, height)), cv::Point(-1, -1), true,
                  cv::BORDER_REFLECT_101);
    // The definition: the image plus (k - 1) times the smoothed image minus the average of the two
    // means.
    cv::Mat result = s + (k - 1.0) * (smooth - 0.5 * (meanBF + meanHF));
    cv::Mat levels;
    // Converting to 16-bit rounds and saturates, so negative results become 0.
    result.convertTo(levels, CV_16U);
    // Then levels are cut at 12 bits, as the library's output is.
    return cv::min(levels, 4095);
}

// The library's output must stay within one level of the double-precision reference at every
// pixel.
TEST(Processing, SharpeningMatchesItsDefinitionAcrossTheWholeImage)
{
    struct Case
    {
        int width, height, bf, hf;
        double k, sigmaBF, sigmaHF;
    } cases[] = {
        {41, 700, 30, 30, 4.0, 0.55, 0.8}, // many times round the ring of rows
        {700, 41, 5, 41, 2.5, 0.3, 2.0},   // two means, radius 6
        {37, 19, 30, 6, 3.0, 0.55, 0.8},   // means cut to the image
        {29, 31, 7, 7, 3.0, 4.0, 4.0},     // a profile too wide to unroll
        {2, 3, 2, 2, 2.0, 0.5, 0.5},
    };
    for (const Case& c : cases)
    {
        Samples image = noise(c.width * c.height, 4095, 11);
        const cv::Mat expected =
            sharpenedReference(image, c.width, c.height, c.bf, c.hf, c.k, c.sigmaBF, c.sigmaHF);
        // run overwrites `image`, so the reference must be computed first from the untouched
        // noise.
        ASSERT_EQ(run(image, c.width, c.height, {sharpen(c.bf, c.hf, c.k, c.sigmaBF, c.sigmaHF)}), 0);
        cv::Mat difference;
        cv::absdiff(cv::Mat(c.height, c.width, CV_16U, image.data()), expected, difference);
        double worst = 0;
        cv::minMaxLoc(difference, nullptr, &worst);
        EXPECT_LE(worst, 1.0) << c.width << "x" << c.height << ": float rounding may differ by one level";
    }
}

// A quarter turn plus a three-quarter turn, two half turns, two left-right flips, and a top-bottom
// flip, half turn and left-right flip each give the identity.
TEST(Processing, TwoInversionsAndAFullTurnGiveTheOriginal)
{
    const Samples original = noise(21 * 13, 4095, 13);
    const std::vector<std::vector<Step>> chains = {
        {invert(), invert()}, {rotate(0), rotate(2)},        {rotate(1), rotate(1)},
        {flip(0), flip(0)},   {flip(1), rotate(1), flip(0)},
    };
    for (std::size_t i = 0; i < chains.size(); ++i)
    {
        Samples image = original;
        ASSERT_EQ(run(image, 21, 13, chains[i]), 0);
        EXPECT_EQ(image, original) << "chain " << i;
    }
    // A single inversion maps every level v to 4095 - v.
    Samples image = original;
    ASSERT_EQ(run(image, 21, 13, {invert()}), 0);
    for (std::size_t i = 0; i < image.size(); ++i)
        ASSERT_EQ(image[i], 4095 - original[i]);
}

// The 3 x 2 image shows which way each direction and rotation number goes, and that chained steps
// apply in call order.
TEST(Processing, FlipsAndRotationsLayTheImageOutAsNamed)
{
    // 3 x 2:  1 2 3
    //         4 5 6
    const Samples original = {1, 2, 3, 4, 5, 6};
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        Samples expected;
    } cases[] = {
        {"flip 0: left and right change places", {flip(0)}, {3, 2, 1, 6, 5, 4}},
        {"flip 1: top and bottom change places", {flip(1)}, {4, 5, 6, 1, 2, 3}},
        {"rotation 0: 90 degrees clockwise, 2 x 3", {rotate(0)}, {4, 1, 5, 2, 6, 3}},
        {"rotation 1: 180 degrees", {rotate(1)}, {6, 5, 4, 3, 2, 1}},
        {"rotation 2: 270 degrees clockwise, 2 x 3", {rotate(2)}, {3, 6, 2, 5, 1, 4}},
        {"flip 0, then rotation 0", {flip(0), rotate(0)}, {6, 3, 5, 2, 4, 1}},
        {"rotation 0, then flip 0", {rotate(0), flip(0)}, {1, 4, 2, 5, 3, 6}},
        {"flip 1, then rotation 2", {flip(1), rotate(2)}, {6, 3, 5, 2, 4, 1}},
    };
    for (const Case& c : cases)
    {
        Samples image = original;
        ASSERT_EQ(run(image, 3, 2, c.steps), 0);
        EXPECT_EQ(image, c.expected) << c.what;
    }
}

// A naive reference of the turns, for images larger than the library's 8 x 8 blocks.
struct Plain
{
    // A row-major image for building expected results without the library.
    int width, height;
    Samples s;
    std::uint16_t at(int x, int y) const { return s[y * width + x]; }
};
// Ops 2 and 4 swap the width and height; each output pixel (x, y) is read from the source position
// that the op maps onto it.
Plain turned(const Plain& p, int op) // 0, 1: flip; 2, 3, 4: rotation 0, 1, 2
{
    Plain out{p.width, p.height, Samples(p.s.size())};
    if (op == 2 || op == 4)
        std::swap(out.width, out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            std::uint16_t v = 0;
            switch (op)
            {
            case 0:
                v = p.at(p.width - 1 - x, y);
                break;
            case 1:
                v = p.at(x, p.height - 1 - y);
                break;
            case 2:
                // Quarter turn clockwise: output (0, 0) reads input (0, H - 1), the bottom-left
                // pixel, which is 4 in the 3 x 2 example.
                v = p.at(y, p.height - 1 - x);
                break;
            case 3:
                v = p.at(p.width - 1 - x, p.height - 1 - y);
                break;
            case 4:
                // Three quarters clockwise: output (0, 0) reads input (W - 1, 0), the top-right
                // pixel, which is 3 in the 3 x 2 example.
                v = p.at(p.width - 1 - y, x);
                break;
            }
            out.s[y * out.width + x] = v;
        }
    return out;
}

// 125 chains times 3 modes on each of 3 sizes.
TEST(Processing, EveryChainOfThreeTurnsMatchesTurningStepByStep)
{
    // Sizes with whole 8 x 8 blocks and remainders. Each chain also runs with an inversion (a table
    // applied on the way) and after a sharpening (pixels of the library's own rather than the caller's).
    const int sizes[][2] = {{21, 13}, {16, 24}, {9, 8}};
    for (const auto& size : sizes)
        for (int chain = 0; chain < 5 * 5 * 5; ++chain)
            for (int mode = 0; mode < 3; ++mode)
            {
                // The chain number's three base-5 digits choose the ops; for example, chain 37
                // gives 2, 2, 1.
                const int ops[3] = {chain % 5, chain / 5 % 5, chain / 25};
                // Seeding by chain gives each chain its own image.
                const Samples original = noise(size[0] * size[1], 4095, unsigned(chain));
                Samples image = original;
                std::vector<Step> steps;
                Plain expected{size[0], size[1], original};
                // The inversion comes first, so the expected image is inverted before it is
                // turned.
                if (mode == 1)
                {
                    steps.push_back(invert());
                    for (std::uint16_t& v : expected.s)
                        v = static_cast<std::uint16_t>(4095 - v);
                }
                // The expected pixels come from the library's own sharpening, run alone, so only
                // the turns are compared against Plain.
                if (mode == 2)
                {
                    steps.push_back(sharpen(3, 3, 1.5, 0.5, 0.5));
                    ASSERT_EQ(run(expected.s, size[0], size[1], {sharpen(3, 3, 1.5, 0.5, 0.5)}), 0);
                }
                for (int op : ops)
                {
                    expected = turned(expected, op);
                    // Ops 0 and 1 are flips, and ops 2 to 4 are rotations 0 to 2.
                    steps.push_back(op < 2 ? flip(op) : rotate(op - 2));
                }
                ASSERT_EQ(run(image, size[0], size[1], steps), 0);
                ASSERT_EQ(image, expected.s) << size[0] << "x" << size[1] << " turns " << ops[0] << ops[1]
                                             << ops[2] << " mode " << mode;
            }
}

// Deferred results must equal step-by-step results sample for sample, not just within a level.
TEST(Processing, DeferredStepsGiveWhatStepByStepGives)
{
    // The same chain once in one instance (tables and turns wait, pixels are read in place) and once
    // with a copy-back after every step (each step applied at once).
    const std::vector<std::vector<Step>> chains = {
        {[](CProcessing& p) { return p.StretchHistogram(2, 3); }, sharpen(9, 5, 3, 0.55, 0.8),
         [](CProcessing& p) { return p.AdjustBrightnessAndContrast(-200, 1.3); },
         [](CProcessing& p) { return p.EnhanceDisplay(0.45, 0.65, 0.1); }, invert(),
         [](CProcessing& p) { return p.GammaCorrection(1.5f); }, flip(0), rotate(0)},
        {rotate(2), [](CProcessing& p) { return p.StretchHistogram(1, 1); }, invert(),
         sharpen(3, 3, 2, 0.5, 0.5), flip(1),
         [](CProcessing& p) {
             return p.AdjustContrast({2, 3}, 2.0, 0.7);
         },
         rotate(1)},
        {invert(), [](CProcessing& p) { return p.AdjustBrightnessAndContrast(300, 0.8); }, flip(1),
         [](CProcessing& p) { return p.GammaCorrection(0.7f); }},
    };
    for (std::size_t i = 0; i < chains.size(); ++i)
    {
        const Samples original = noise(19 * 14, 4095, 17);
        Samples deferred = original;
        ASSERT_EQ(run(deferred, 19, 14, chains[i]), 0);
        Samples stepwise = original;
        // A second instance on another buffer, copied back after every step.
        CProcessing p(19, 14, PROC_BUFFER_16BIT, stepwise.data(), false, nullptr);
        for (const Step& step : chains[i])
        {
            ASSERT_EQ(step(p), 0);
            p.CopyBackProcessedImageToOriginalSourceBuffer();
        }
        EXPECT_EQ(deferred, stepwise) << "chain " << i;
    }
}

// With the zone masked out, the stretch's range runs over inside pixels only: index 2 (1002) maps
// to 0 and index 97 (1097) to 4095.
TEST(Processing, StretchingLeavesTheCornerZoneOutOfTheStatistics)
{
    // 10 x 10: inside, levels 1000..1095; the corner zone (mask 0, as the SDK fills it) holds 0 and 4095.
    Samples image(100), zone(100, 1);
    for (int i = 0; i < 100; ++i)
        image[i] = static_cast<std::uint16_t>(1000 + i);
    // Three pixels in the top-left corner and three in the bottom-right; those below index 50 hold
    // 0 and the others hold 4095.
    for (int i : {0, 1, 10, 99, 98, 89})
    {
        zone[i] = 0;
        image[i] = i < 50 ? 0 : 4095;
    }
    Samples stretched = image;
    ASSERT_EQ(run(stretched, 10, 10, {[](CProcessing& p) { return p.StretchHistogram(0, 0); }}, &zone), 0);
    EXPECT_EQ(stretched[2], 0) << "the darkest pixel outside the zone";
    EXPECT_EQ(stretched[97], 4095) << "the brightest pixel outside the zone";
    EXPECT_EQ(stretched[0], 0);
    EXPECT_EQ(stretched[99], 4095);

    // Without a mask, the image's own minimum and maximum are already 0 and 4095, so a stretch
    // with no clipping maps each level to itself.
    Samples unmasked = image;
    ASSERT_EQ(run(unmasked, 10, 10, {[](CProcessing& p) { return p.StretchHistogram(0, 0); }}), 0);
    EXPECT_EQ(unmasked, image) << "without the mask, 0 and 4095 are the ends already";
}

// Levels 40 x i on 100 pixels. The checks pin the low end between 400 and 440 (index 10 cut to 0,
// index 11 above it) and the high end between 3720 and 3760.
TEST(Processing, StretchingClipsTheGivenShares)
{
    // Levels 0, 40, ..., 3960: the darkest 10 and the brightest 5 of the 100 pixels are cut.
    Samples image(100);
    for (int i = 0; i < 100; ++i)
        image[i] = static_cast<std::uint16_t>(40 * i);
    ASSERT_EQ(run(image, 10, 10, {[](CProcessing& p) { return p.StretchHistogram(10, 5); }}), 0);
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(image[i], 0) << i;
    EXPECT_GT(image[11], 0);
    EXPECT_LT(image[93], 4095);
    for (int i = 94; i < 100; ++i)
        EXPECT_EQ(image[i], 4095) << i;

    // A flat image has no range to stretch; thresholds summing to 120 or 100 must leave it
    // unchanged too.
    const Samples flat(30, 1234);
    for (auto thresholds : {std::pair<double, double>{0, 0}, {60, 60}, {100, 0}})
    {
        Samples same = flat;
        ASSERT_EQ(run(same, 6, 5, {[&](CProcessing& p) {
                          return p.StretchHistogram(thresholds.first, thresholds.second);
                      }}),
                  0);
        EXPECT_EQ(same, flat) << "nothing to stretch";
    }
}

// The mask has to be turned along with the image, or the stretch would leave out the wrong pixel.
TEST(Processing, TheMaskFollowsTheImageThroughTurns)
{
    // 4 x 2 with the zone in the top-left corner; after a quarter turn copied back the zone pixel lies
    // top-right in the 2 x 4 buffer, and the next stretch on the same instance still leaves it out.
    Samples image = {4000, 1000, 1100, 1200, 1300, 1400, 1500, 1600};
    const Samples zone = {0, 1, 1, 1, 1, 1, 1, 1};
    // The mask is on; only index 0 is in the zone.
    CProcessing p(4, 2, PROC_BUFFER_16BIT, image.data(), true, zone.data());
    p.RotateImage(0);
    p.CopyBackProcessedImageToOriginalSourceBuffer();
    ASSERT_EQ(image, (Samples{1300, 4000, 1400, 1000, 1500, 1100, 1600, 1200}));
    // Outside the zone the range is 1000..1600, so the zone's 4000 lies above the top and is cut
    // to 4095.
    ASSERT_EQ(p.StretchHistogram(0, 0), 0);
    p.CopyBackProcessedImageToOriginalSourceBuffer();
    EXPECT_EQ(image[1], 4095) << "the zone pixel, cut at the top of the stretch";
    EXPECT_EQ(image[3], 0) << "1000, the darkest outside the zone";
    EXPECT_EQ(image[6], 4095) << "1600, the brightest outside the zone";
}

// Each case runs on a 2 x 1 image and allows one level of rounding.
TEST(Processing, PointOperationsGiveTheirDefinedLevels)
{
    // Worked checks: contrast 2 about 2047 takes 2547 (500 above) to 3047. For gamma 2, 4095 x
    // (1024 / 4095)^(1/2) is about 2048. With saturation 1 about the middle, 2000 falls to 0 and
    // 2100 rises to 4095.
    struct Case
    {
        const char* what;
        Step step;
        std::uint16_t in, out;
    } cases[] = {
        {"brightness +100", [](CProcessing& p) { return p.AdjustBrightnessAndContrast(100, 1); }, 1000, 1100},
        {"brightness +100 at the top", [](CProcessing& p) { return p.AdjustBrightnessAndContrast(100, 1); },
         4050, 4095},
        {"contrast 2 about the middle", [](CProcessing& p) { return p.AdjustBrightnessAndContrast(0, 2); },
         2547, 3047},
        {"gamma 1", [](CProcessing& p) { return p.GammaCorrection(1.0f); }, 1234, 1234},
        {"gamma 2 lifts the middle", [](CProcessing& p) { return p.GammaCorrection(2.0f); }, 1024, 2048},
        {"no curve, no saturation", [](CProcessing& p) { return p.EnhanceDisplay(0, 0.65, 0); }, 1234, 1234},
        {"saturation 1: black below the middle", [](CProcessing& p) { return p.EnhanceDisplay(0, 0.5, 1); },
         2000, 0},
        {"saturation 1: white above", [](CProcessing& p) { return p.EnhanceDisplay(0, 0.5, 1); }, 2100, 4095},
        {"the curve keeps its ends", [](CProcessing& p) { return p.EnhanceDisplay(0.45, 0.65, 0); }, 4095,
         4095},
    };
    for (const Case& c : cases)
    {
        // The second pixel, at 0, gives the image a range, and only the first is checked.
        Samples image = {c.in, 0};
        ASSERT_EQ(run(image, 2, 1, {c.step}), 0) << c.what;
        EXPECT_NEAR(image[0], c.out, 1) << c.what;
    }
}

// An 8-bit buffer must be worked on and written back as bytes, without touching bytes past the
// image.
TEST(Processing, EightBitBuffersAreWorkedAt12BitsAndWrittenBackAt8)
{
    // 3 x 2 bytes; the two samples after them in the buffer are not the image's.
    Samples buffer(4, 0xEEEE);
    // The 16-bit vector is used as raw bytes; the image fills its first 6.
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer.data());
    const std::uint8_t original[6] = {0, 10, 20, 200, 250, 255};
    std::memcpy(bytes, original, 6);
    // The buffer pointer is typed for 16-bit samples; the depth flag says it holds bytes.
    CProcessing p(3, 2, PROC_BUFFER_8BIT, buffer.data(), false, nullptr);
    ASSERT_EQ(p.InvertImage(), 0);
    p.RotateImage(0);
    p.CopyBackProcessedImageToOriginalSourceBuffer();
    const std::uint8_t expected[6] = {55, 255, 5, 245, 0, 235}; // 255 - v, turned to 2 x 3
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 6), std::vector<std::uint8_t>(expected, expected + 6));
    // buffer[3] covers bytes 6 and 7, just past the image, so it still holding 0xEEEE shows the
    // write-back stopped at 6 bytes.
    EXPECT_EQ(buffer[3], 0xEEEE);
}

} // namespace
