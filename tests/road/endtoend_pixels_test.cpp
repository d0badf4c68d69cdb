// A second opinion on the pixels of a whole acquisition: sample points of the default processing
// chain (two-band unsharp mask with K 4, means of 30, sigmas 0.55 and 0.8, then inversion), computed
// here from the raw exposure by the formula alone, without the processing bridge that the source uses.
#include "tests/support/EndToEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace
{

constexpr int kMaxLevel = 4095;

// The defaults of a fresh "processing.ini".
constexpr double kSharpnessK = 4.0;
constexpr int kMeanSize = 30; // both bands; an even size counts as the next odd one
constexpr double kSigmaBF = 0.55;
constexpr double kSigmaHF = 0.8;

// Mirrors an index into 0..n-1 without repeating the edge pixel.
int Reflect(int p, int n)
{
    while (p < 0 || p >= n)
        p = p < 0 ? -p : 2 * (n - 1) - p;
    return p;
}

// The smoothing profile along one axis, as a half kernel: the mean of the two normalised Gaussians,
// each cut at 2.5 sigmas of the wider one.
std::vector<double> Profile()
{
    const int radius = static_cast<int>(std::ceil(2.5 * std::max(kSigmaBF, kSigmaHF)));
    std::vector<double> weights(radius + 1, 0.0);
    for (double sigma : {kSigmaBF, kSigmaHF})
    {
        std::vector<double> g(radius + 1);
        double sum = 0.0;
        for (int i = 0; i <= radius; ++i)
        {
            g[i] = std::exp(-0.5 * i * i / (sigma * sigma));
            sum += i == 0 ? g[i] : 2.0 * g[i];
        }
        for (int i = 0; i <= radius; ++i)
            weights[i] += 0.5 * g[i] / sum;
    }
    return weights;
}

// The 12-bit value that the chain gives at (x, y): v = s + (K - 1) * ((P s - M s) + (P s - M s)) / 2,
// P the separable profile, M the mean over a 31 x 31 square, both mirrored at the edges; v cut to
// 0..4095 and rounded; then inverted, 4095 - v.
double ExpectedLevel(const qvtest::RawImage& raw, int x, int y)
{
    const auto s = [&raw](int px, int py) {
        return double(raw.samples[std::size_t(Reflect(py, raw.height)) * raw.width + Reflect(px, raw.width)]);
    };
    const std::vector<double> w = Profile();
    const int r = static_cast<int>(w.size()) - 1;
    double smoothed = 0.0;
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i)
            smoothed += w[std::abs(i)] * w[std::abs(j)] * s(x + i, y + j);
    const int half = (kMeanSize + 1) / 2;
    double mean = 0.0;
    for (int j = -half; j <= half; ++j)
        for (int i = -half; i <= half; ++i)
            mean += s(x + i, y + j);
    mean /= double(2 * half + 1) * double(2 * half + 1);
    const double sharpened = s(x, y) + (kSharpnessK - 1.0) * (smoothed - mean);
    return kMaxLevel - std::clamp(std::round(sharpened), 0.0, double(kMaxLevel));
}

// 0, 7, 14, ... and the last index.
std::vector<int> Coordinates(int n)
{
    std::vector<int> values;
    for (int v = 0; v < n; v += 7)
        values.push_back(v);
    if (values.back() != n - 1)
        values.push_back(n - 1);
    return values;
}

class PixelSamples : public qvtest::EndToEndTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(PixelSamples, FollowTheDefaultChainFromTheRawExposure)
{
    const int depth = GetParam();
    const std::vector<qvtest::RawImage> raws = qvtest::TakeExposures(m_Sim, Scenario(), 1);
    ASSERT_EQ(raws.size(), 1u);
    const qvtest::RawImage& raw = raws[0];
    ASSERT_EQ(raw.width, 150);
    ASSERT_EQ(raw.height, 200);

    const TW_UINT32 app = OpenApplication();
    // 16 bits pair only with a file format that holds them, also for a native transfer.
    if (depth == 16)
    {
        ASSERT_EQ(SetOneValue(app, ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_TIFF), TWRC_SUCCESS);
    }
    ASSERT_EQ(SetOneValue(app, ICAP_BITDEPTH, TWTY_UINT16, depth), TWRC_SUCCESS);
    Enable(app);
    qvtest::Pixels got;
    ASSERT_EQ(Native(app, got), TWRC_XFERDONE);
    ASSERT_EQ(got.width, raw.width);
    ASSERT_EQ(got.height, raw.height);

    // Points every 7 pixels, the last row and column too, so that many lie within a mean's reach of
    // an edge, where both filters mirror the image. Float arithmetic inside the filter may round a
    // level the other way. Points that the chain drives to black or white (the sensor's cut corners,
    // say) prove little, so enough must lie in between.
    int compared = 0;
    int inBetween = 0;
    int sharpened = 0; // points where the sharpening moved the level away from the plain inversion
    for (int y : Coordinates(raw.height))
        for (int x : Coordinates(raw.width))
        {
            const double expected = ExpectedLevel(raw, x, y);
            const std::size_t at = std::size_t(y) * raw.width + x;
            const int level = depth == 16 ? got.bytes[2 * at] | got.bytes[2 * at + 1] << 8 : got.bytes[at];
            const double want = depth == 16 ? expected : std::floor(expected / 16.0);
            EXPECT_LE(std::abs(level - want), 1.0) << "at (" << x << ", " << y << ") raw " << raw.samples[at];
            ++compared;
            if (expected > 100.0 && expected < kMaxLevel - 100.0)
                ++inBetween;
            if (std::abs(expected - (kMaxLevel - raw.samples[at])) > 2.0)
                ++sharpened;
        }
    EXPECT_GE(inBetween, compared / 4);
    EXPECT_GE(sharpened, compared / 4)
        << "the points do not tell a sharpened image from a merely inverted one";
}

INSTANTIATE_TEST_SUITE_P(Depth, PixelSamples, ::testing::Values(8, 16),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return "Bits" + std::to_string(info.param); });

} // namespace
