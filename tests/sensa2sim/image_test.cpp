// The simulated SDK's images: the cached noise-free signal plus an exposure's noise gives the samples
// of the image drawn whole, for any size and from several threads at once.
#include "sensa2sim/SignalCache.h"
#include "sensa2sim/SyntheticImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

using sensa2sim::SignalCache;
using sensa2sim::SyntheticImage;

namespace
{

struct Size
{
    int iWidth, iHeight;
};

// Sizes where the chamfers cut nothing, cut whole rows, or meet in the middle of a row.
const Size kSizes[] = {{1, 1}, {2, 9}, {7, 5}, {16, 16}, {300, 17}, {33, 200}, {160, 200}};

std::vector<std::uint16_t> Drawn(const SyntheticImage& image, int iWidth, int iHeight)
{
    std::vector<std::uint16_t> vecImage(std::size_t(iWidth) * iHeight);
    for (int y = 0; y < iHeight; ++y)
        image.Row(y, vecImage.data() + std::size_t(y) * iWidth);
    return vecImage;
}

// The image as GetImageFile builds it: the cached signal and the exposure's noise, into a buffer
// whose old contents must not show through.
std::vector<std::uint16_t> FromCache(SignalCache& cache, std::uint32_t u32Anatomy, std::uint32_t u32Noise,
                                     int iWidth, int iHeight)
{
    const std::shared_ptr<const SignalCache::Signal> signal = cache.Get(u32Anatomy, iWidth, iHeight);
    std::vector<std::uint16_t> vecImage(std::size_t(iWidth) * iHeight, 0xEEEE);
    if (signal->size() != vecImage.size())
        return {};
    for (int y = 0; y < iHeight; ++y)
        SyntheticImage::AddNoise(signal->data() + std::size_t(y) * iWidth, y, iWidth, iHeight, u32Noise,
                                 vecImage.data() + std::size_t(y) * iWidth);
    return vecImage;
}

} // namespace

TEST(Sensa2SimImage, ActiveColumnsAreTheRowOutsideTheCornerZones)
{
    for (const Size& size : kSizes)
        for (int y = 0; y < size.iHeight; ++y)
        {
            int iBegin = -1, iEnd = -1;
            SyntheticImage::ActiveColumns(y, size.iWidth, size.iHeight, &iBegin, &iEnd);
            ASSERT_LE(0, iBegin);
            ASSERT_LE(iBegin, iEnd);
            ASSERT_LE(iEnd, size.iWidth);
            for (int x = 0; x < size.iWidth; ++x)
                ASSERT_EQ(SyntheticImage::InCornerZone(x, y, size.iWidth, size.iHeight),
                          x < iBegin || x >= iEnd)
                    << size.iWidth << "x" << size.iHeight << " at " << x << "," << y;
        }
}

TEST(Sensa2SimImage, CachedSignalWithAnExposuresNoiseGivesTheWholeImage)
{
    SignalCache cache;
    for (const Size& size : kSizes)
        for (std::uint32_t u32Anatomy : {0x001AB2FFu, 0x53321002u})
            for (std::uint32_t u32Noise : {1u, 0xC0FFEEu})
            {
                SCOPED_TRACE(testing::Message() << size.iWidth << "x" << size.iHeight << " anatomy "
                                                << u32Anatomy << " noise " << u32Noise);
                const SyntheticImage image(size.iWidth, size.iHeight, u32Anatomy, u32Noise);
                EXPECT_EQ(FromCache(cache, u32Anatomy, u32Noise, size.iWidth, size.iHeight),
                          Drawn(image, size.iWidth, size.iHeight));
            }
    // The first signals left the table long ago; asked again, they are drawn again, the same.
    const SyntheticImage first(kSizes[0].iWidth, kSizes[0].iHeight, 0x001AB2FFu, 7u);
    EXPECT_EQ(FromCache(cache, 0x001AB2FFu, 7u, kSizes[0].iWidth, kSizes[0].iHeight),
              Drawn(first, kSizes[0].iWidth, kSizes[0].iHeight));
}

TEST(Sensa2SimImage, ExposuresDifferOnlyByTheirNoise)
{
    const SyntheticImage one(160, 200, 0x001AB2FFu, 1u), other(160, 200, 0x001AB2FFu, 2u);
    const std::vector<std::uint16_t> vecOne = Drawn(one, 160, 200), vecOther = Drawn(other, 160, 200);
    ASSERT_NE(vecOne, vecOther);
    double dSum = 0.0;
    for (std::size_t i = 0; i < vecOne.size(); ++i)
        dSum += double(vecOne[i]) - double(vecOther[i]);
    EXPECT_LT(std::abs(dSum / double(vecOne.size())), 2.0) << "the noise has no bias between exposures";
}

// Acquisition threads of several sensors read at once; the first reads of a key race to draw it.
TEST(Sensa2SimImage, ThreadsReadingAtOnceShareOneDrawingPerSensorAndSize)
{
    const Size sizes[] = {{160, 200}, {80, 100}};
    const std::uint32_t anatomies[] = {0x001AB2FFu, 0x53321002u};
    std::vector<std::vector<std::uint16_t>> vecExpected;
    for (const Size& size : sizes)
        for (std::uint32_t u32Anatomy : anatomies)
            vecExpected.push_back(
                Drawn(SyntheticImage(size.iWidth, size.iHeight, u32Anatomy, 9u), size.iWidth, size.iHeight));

    SignalCache cache;
    constexpr int kThreads = 8;
    std::vector<std::vector<std::uint16_t>> vecRead(kThreads);
    std::vector<std::shared_ptr<const SignalCache::Signal>> vecSignals(kThreads);
    std::vector<std::thread> vecThreads;
    for (int i = 0; i < kThreads; ++i)
        vecThreads.emplace_back(
            [&, i]
            {
                const Size& size = sizes[(i / 2) % 2];
                const std::uint32_t u32Anatomy = anatomies[i % 2];
                vecSignals[i] = cache.Get(u32Anatomy, size.iWidth, size.iHeight);
                vecRead[i] = FromCache(cache, u32Anatomy, 9u, size.iWidth, size.iHeight);
            });
    for (std::thread& thread : vecThreads)
        thread.join();
    for (int i = 0; i < kThreads; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(vecRead[i], vecExpected[(i / 2) % 2 * 2 + i % 2]);
        EXPECT_EQ(vecSignals[i], vecSignals[i % 4]) << "one drawing per sensor and size";
    }
}
