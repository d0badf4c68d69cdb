// CProcessing: the image-processing chain for 12-bit intra-oral X-ray images, on OpenCV.
#include "bridge/processing/CProcessing.h"

#include "bridge/processing/BufferPool.h"
#include "bridge/processing/SharpeningKernel.h"
#include "bridge/processing/VectorClones.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace
{

constexpr int kLevels = 4096;
constexpr int kMaxLevel = kLevels - 1;
constexpr long long kMaxSamples = 1LL << 28;
// OpenCV's adaptive equalization keeps a 16-bit table per tile: 16 x 16 tiles already take 32 MB.
constexpr int kMaxTiles = 16;

using Table = std::array<std::uint16_t, kLevels>;

std::uint16_t toLevel(double v)
{
    if (!(v > 0.0)) // NaN too
        return 0;
    if (v >= kMaxLevel)
        return kMaxLevel;
    return static_cast<std::uint16_t>(v + 0.5);
}

bool isFinite(double v)
{
    return std::isfinite(v);
}

// A mirror and a turn: first the image is mirrored left to right when `mirror`, then turned by
// `quarters` quarter turns clockwise. Every flip and rotation, and any chain of them, is one of the eight.
struct Turn
{
    bool mirror = false;
    int quarters = 0;

    bool identity() const { return !mirror && quarters == 0; }
    bool swapsAxes() const { return (quarters & 1) != 0; }
};

// `next` applied after `first`. A mirror reverses the sense of the turns made before it.
Turn then(Turn first, Turn next)
{
    if (next.mirror)
        return {!first.mirror, ((next.quarters - first.quarters) % 4 + 4) % 4};
    return {first.mirror, (first.quarters + next.quarters) % 4};
}

// Where the source sample of destination pixel (X, Y) lies: origin + X * along + Y * down, in samples.
struct Walk
{
    std::ptrdiff_t origin;
    std::ptrdiff_t along;
    std::ptrdiff_t down;
};

// The walk that writes a w x h source, rows `stride` samples apart, turned by t.
Walk walkFor(Turn t, int w, int h, std::ptrdiff_t stride)
{
    const std::ptrdiff_t lastRow = (h - 1) * stride;
    const std::ptrdiff_t lastColumn = w - 1;
    switch ((t.mirror ? 4 : 0) + t.quarters)
    {
    case 1: // a quarter turn clockwise: destination rows run up the source columns
        return {lastRow, -stride, 1};
    case 2:
        return {lastRow + lastColumn, -1, -stride};
    case 3:
        return {lastColumn, stride, -1};
    case 4: // left and right change places
        return {lastColumn, -1, stride};
    case 5: // mirror, then a quarter turn clockwise: the transpose about the other diagonal
        return {lastRow + lastColumn, -stride, -1};
    case 6: // top and bottom change places
        return {lastRow, 1, -stride};
    case 7: // mirror, then a quarter turn counter-clockwise: the transpose
        return {0, stride, 1};
    default:
        return {0, 1, stride};
    }
}

// A table that only shifts the levels: v' = offset + v, or offset - v when negate. No table and the
// inversion are of this kind, and run vectorised.
struct Shift
{
    int offset = 0;
    bool negate = false;
};

// d[x] = shift(min(s[x * along], 4095)) for x < n, along 1 or -1; d may be s itself when along is 1.
QV_VECTOR_CLONES void shiftRow(const std::uint16_t* s, std::ptrdiff_t along, std::uint16_t* d, int n,
                               Shift shift)
{
    const int offset = shift.offset;
    const int sign = shift.negate ? -1 : 1;
    if (s == d) // in place: one pointer, so the vectoriser needs no overlap check
        for (int x = 0; x < n; ++x)
            d[x] = static_cast<std::uint16_t>(offset + sign * std::min<int>(d[x], kMaxLevel));
    else if (along == 1)
        for (int x = 0; x < n; ++x)
            d[x] = static_cast<std::uint16_t>(offset + sign * std::min<int>(s[x], kMaxLevel));
    else
        for (int x = 0; x < n; ++x)
            d[x] = static_cast<std::uint16_t>(offset + sign * std::min<int>(s[-x], kMaxLevel));
}

// d[x] = table[min(s[x * along], 4095)] for x < n. A lookup per sample, which the vectoriser would
// only turn into slower gathers.
template <typename Out>
__attribute__((optimize("no-tree-vectorize"))) void lookUpRow(const std::uint16_t* s, std::ptrdiff_t along,
                                                              Out* d, int n, const Out* table)
{
    for (int x = 0; x < n; ++x, s += along)
        d[x] = table[std::min<int>(*s, kMaxLevel)];
}

typedef std::uint16_t u16x8 __attribute__((vector_size(16)));
typedef std::uint32_t u32x4 __attribute__((vector_size(16)));
typedef std::uint64_t u64x2 __attribute__((vector_size(16)));

// Destination rows that run down source columns (the quarter turns and the transposes), eight by eight:
// eight source rows are loaded, transposed in registers and stored as eight destination rows, shifted
// on the way. Rows and columns beyond whole blocks go one sample at a time.
QV_VECTOR_CLONES void turnBlocks(const std::uint16_t* origin, Walk walk, std::uint16_t* dst,
                                 std::ptrdiff_t dstStride, int cols, int rows, int firstRow, int lastRow,
                                 Shift shift)
{
    const int sign = shift.negate ? -1 : 1;
    auto level = [&](std::uint16_t v)
    { return static_cast<std::uint16_t>(shift.offset + sign * std::min<int>(v, kMaxLevel)); };
    const u16x8 white = u16x8{} + kMaxLevel;
    const u16x8 offset = u16x8{} + static_cast<std::uint16_t>(shift.offset);
    const int wholeCols = cols / 8 * 8;
    for (int y0 = firstRow; y0 < lastRow; y0 += 8)
    {
        if (y0 + 8 > rows)
        {
            for (int y = y0; y < rows; ++y)
                for (int x = 0; x < cols; ++x)
                    dst[y * dstStride + x] = level(origin[x * walk.along + y * walk.down]);
            continue;
        }
        for (int x0 = 0; x0 < wholeCols; x0 += 8)
        {
            // Source row i holds destination column x0 + i; along it, destination rows y0 .. y0 + 7
            // lie forwards (down 1) or backwards (down -1).
            u16x8 r[8];
            for (int i = 0; i < 8; ++i)
            {
                const std::uint16_t* p = origin + (x0 + i) * walk.along + y0 * walk.down;
                if (walk.down == 1)
                    std::memcpy(&r[i], p, sizeof r[i]);
                else
                {
                    std::memcpy(&r[i], p - 7, sizeof r[i]);
                    r[i] = __builtin_shuffle(r[i], u16x8{7, 6, 5, 4, 3, 2, 1, 0});
                }
            }
            u16x8 t[8];
            for (int i = 0; i < 4; ++i)
            {
                t[2 * i] = __builtin_shuffle(r[2 * i], r[2 * i + 1], u16x8{0, 8, 1, 9, 2, 10, 3, 11});
                t[2 * i + 1] = __builtin_shuffle(r[2 * i], r[2 * i + 1], u16x8{4, 12, 5, 13, 6, 14, 7, 15});
            }
            u32x4 u[8];
            for (int i = 0; i < 2; ++i)
                for (int h = 0; h < 2; ++h)
                {
                    const u32x4 a = (u32x4)t[4 * i + h];
                    const u32x4 b = (u32x4)t[4 * i + 2 + h];
                    u[4 * i + 2 * h] = __builtin_shuffle(a, b, u32x4{0, 4, 1, 5});
                    u[4 * i + 2 * h + 1] = __builtin_shuffle(a, b, u32x4{2, 6, 3, 7});
                }
            for (int j = 0; j < 4; ++j)
            {
                const u64x2 a = (u64x2)u[j];
                const u64x2 b = (u64x2)u[4 + j];
                u16x8 column[2] = {(u16x8)__builtin_shuffle(a, b, u64x2{0, 2}),
                                   (u16x8)__builtin_shuffle(a, b, u64x2{1, 3})};
                for (int h = 0; h < 2; ++h)
                {
                    u16x8 v = column[h] < white ? column[h] : white;
                    v = shift.negate ? offset - v : offset + v;
                    std::memcpy(dst + (y0 + 2 * j + h) * dstStride + x0, &v, sizeof v);
                }
            }
        }
        for (int y = y0; y < y0 + 8; ++y)
            for (int x = wholeCols; x < cols; ++x)
                dst[y * dstStride + x] = level(origin[x * walk.along + y * walk.down]);
    }
}

// Writes src (CV_16U) mapped through table (null: levels only cut to 4095) and turned by t into dst,
// CV_16U or CV_8U (the table's levels scaled to 0..255). A dst with the turned size and the right type
// is written in place, which the caller's buffer relies on; dst may be src itself only when t is the
// identity.
void mapAndTurn(const cv::Mat& src, cv::Mat& dst, const std::uint16_t* table, Turn t, int type)
{
    dst.create(t.swapsAxes() ? cv::Size(src.rows, src.cols) : src.size(), type);
    const Walk walk = walkFor(t, src.cols, src.rows, std::ptrdiff_t(src.step1()));
    const std::uint16_t* origin = src.ptr<std::uint16_t>() + walk.origin;
    const bool rowWalk = walk.along == 1 || walk.along == -1;
    Table levels;
    for (int v = 0; v < kLevels; ++v)
        levels[v] = table != nullptr ? table[v] : static_cast<std::uint16_t>(v);

    if (type == CV_8U)
    {
        std::array<std::uint8_t, kLevels> narrow;
        for (int v = 0; v < kLevels; ++v)
            narrow[v] = static_cast<std::uint8_t>((levels[v] * 255 + kMaxLevel / 2) / kMaxLevel);
        cv::Mat turned = src;
        Walk rows = walk;
        if (!rowWalk)
        {
            turned = BufferPool::instance().take(dst.size(), CV_16U);
            mapAndTurn(src, turned, nullptr, t, CV_16U);
            rows = Walk{0, 1, std::ptrdiff_t(turned.step1())};
        }
        const std::uint16_t* from = turned.ptr<std::uint16_t>() + rows.origin;
        for (int y = 0; y < dst.rows; ++y)
            lookUpRow(from + y * rows.down, rows.along, dst.ptr<std::uint8_t>(y), dst.cols, narrow.data());
        if (!rowWalk)
            BufferPool::instance().give(turned);
        return;
    }

    Shift shift{levels[0], false};
    bool up = true;
    bool down = true;
    for (int v = 0; v < kLevels && (up || down); ++v)
    {
        up = up && levels[v] == shift.offset + v;
        down = down && levels[v] == shift.offset - v;
    }
    shift.negate = !up && down;
    const bool shifts = up || down;
    const int bands = std::max(1, std::min(cv::getNumThreads(), dst.rows / 64));
    cv::parallel_for_(
        cv::Range(0, bands),
        [&](const cv::Range& r)
        {
            // Whole blocks of eight rows for each band.
            const int first = (dst.rows * r.start / bands) / 8 * 8;
            const int last = r.end == bands ? dst.rows : (dst.rows * r.end / bands) / 8 * 8;
            if (rowWalk)
                for (int y = first; y < last; ++y)
                {
                    std::uint16_t* d = dst.ptr<std::uint16_t>(y);
                    if (shifts)
                        shiftRow(origin + y * walk.down, walk.along, d, dst.cols, shift);
                    else
                        lookUpRow(origin + y * walk.down, walk.along, d, dst.cols, levels.data());
                }
            else
            {
                turnBlocks(origin, walk, dst.ptr<std::uint16_t>(), std::ptrdiff_t(dst.step1()), dst.cols,
                           dst.rows, first, last, shifts ? shift : Shift{});
                if (!shifts)
                    for (int y = first; y < last; ++y)
                    {
                        std::uint16_t* d = dst.ptr<std::uint16_t>(y);
                        lookUpRow(d, 1, d, dst.cols, levels.data());
                    }
            }
        },
        bands);
}

} // namespace

struct CProcessing::Work
{
    int width = 0; // as given to the constructor: the layout of the mask
    int height = 0;
    _tProcBufferBitDepth depth = PROC_BUFFER_16BIT;
    std::uint16_t* image = nullptr; // borrowed from the caller for the life of the instance
    bool useMask = false;
    const std::uint16_t* mask = nullptr; // borrowed, read only inside StretchHistogram
    Turn bufferTurn;                     // how the caller's buffer lies against the mask

    bool loaded = false;
    // The image as the steps left it. Until a step has to write pixels it is a view of the caller's
    // 16-bit buffer (`borrowed`), which may hold levels above 4095: every reader cuts them.
    cv::Mat pixels;
    bool borrowed = false;
    Turn pixelsTurn;  // how `pixels` lies against the mask
    Turn pendingTurn; // still to be applied to `pixels`
    Table table;      // still to be applied to `pixels`
    bool tableIsIdentity = true;
    LevelMap linear; // says whether `table` is a linear map, which the sharpening computes on the fly

    // Not through the pool: at the process's exit the pool may already be gone when the bridge's
    // instance is deleted.
    ~Work() { pixels.release(); }

    cv::Size sizeFor(Turn t) const
    {
        return t.swapsAxes() ? cv::Size(height, width) : cv::Size(width, height);
    }

    void load()
    {
        if (loaded)
            return;
        const cv::Size size = sizeFor(bufferTurn);
        if (depth == PROC_BUFFER_8BIT)
        {
            cv::Mat widen(1, 256, CV_16U);
            for (int v = 0; v < 256; ++v)
                widen.at<std::uint16_t>(v) = static_cast<std::uint16_t>((v * kMaxLevel + 127) / 255);
            pixels = BufferPool::instance().take(size, CV_16U);
            cv::LUT(cv::Mat(size, CV_8U, image), widen, pixels);
            borrowed = false;
        }
        else
        {
            pixels = cv::Mat(size, CV_16U, image);
            borrowed = true;
        }
        pixelsTurn = bufferTurn;
        pendingTurn = Turn{};
        tableIsIdentity = true;
        loaded = true;
    }

    void release(cv::Mat& buffer) { BufferPool::instance().give(buffer); }

    void drop()
    {
        loaded = false;
        if (borrowed)
            pixels.release();
        else
            release(pixels);
        borrowed = false;
        pendingTurn = Turn{};
        tableIsIdentity = true;
    }

    // Replaces the pixels by a buffer of our own (a step is about to write them), cutting levels to 4095.
    void own()
    {
        if (!borrowed)
            return;
        cv::Mat copy = BufferPool::instance().take(pixels.size(), CV_16U);
        cv::min(pixels, kMaxLevel, copy);
        pixels = copy;
        borrowed = false;
    }

    void replacePixels(cv::Mat& by)
    {
        if (!borrowed)
            release(pixels);
        pixels = by;
        by.release();
        borrowed = false;
    }

    // A linear step gives its scale and offset, so that the sharpening can compute it instead of
    // looking it up; composed with another step it is a table like any other.
    void addTable(const Table& step, const LevelMap* linearStep = nullptr)
    {
        linear = tableIsIdentity && linearStep != nullptr ? *linearStep : LevelMap{};
        if (tableIsIdentity)
            table = step;
        else
            for (std::uint16_t& v : table)
                v = step[v];
        tableIsIdentity = false;
    }

    // Adds the linear map v * scale + offset, cut to 0..4095 and rounded.
    void addLinear(float scale, float offset)
    {
        Table step;
        SharpeningKernel::linearTable(scale, offset, step.data());
        LevelMap map;
        map.linear = true;
        map.scale = scale;
        map.offset = offset;
        addTable(step, &map);
    }

    void addTurn(Turn t) { pendingTurn = then(pendingTurn, t); }

    // Applies the pending table and turn, for the steps that need the pixels as they are.
    void settle()
    {
        if (tableIsIdentity && pendingTurn.identity())
            return;
        const Turn turn = pendingTurn;
        cv::Mat settled = BufferPool::instance().take(sizeFor(then(pixelsTurn, turn)), CV_16U);
        mapAndTurn(pixels, settled, tableIsIdentity ? nullptr : table.data(), turn, CV_16U);
        replacePixels(settled);
        pixelsTurn = then(pixelsTurn, turn);
        pendingTurn = Turn{};
        tableIsIdentity = true;
    }

    // The int steps of CProcessing, run under guarded().
    int stretchHistogram(double lowerPercent, double upperPercent);
    int sharpen(int meanSizeBF, int meanSizeHF, double k, double sigmaBF, double sigmaHF);
    int equalize(std::pair<int, int> tiles, double clipLimit, double strength);
    int brightnessAndContrast(double brightness, double contrast);
    int enhanceDisplay(double curve, double translation, double saturation);
    int invert();
    int gammaCorrection(float gamma);

    // Histogram of the pixels outside the corner zone, as they will be once the pending table is applied.
    std::vector<double> histogram() const
    {
        cv::Mat zone;
        if (useMask)
        {
            const cv::Mat given(height, width, CV_16U, const_cast<std::uint16_t*>(mask));
            if (pixelsTurn.identity())
                zone = given;
            else
                mapAndTurn(given, zone, nullptr, pixelsTurn, CV_16U); // keeps zero and non-zero apart
        }
        // Four counters a level, taken in turn, so that a run of equal levels does not make each
        // count wait for the one before.
        std::vector<std::uint32_t> counts(4 * kLevels, 0);
        std::uint32_t* c[4] = {counts.data(), counts.data() + kLevels, counts.data() + 2 * kLevels,
                               counts.data() + 3 * kLevels};
        const int cols = pixels.cols;
        for (int y = 0; y < pixels.rows; ++y)
        {
            const std::uint16_t* p = pixels.ptr<std::uint16_t>(y);
            const std::uint16_t* m = zone.empty() ? nullptr : zone.ptr<std::uint16_t>(y);
            int x = 0;
            if (m == nullptr)
                for (; x + 4 <= cols; x += 4)
                    for (int i = 0; i < 4; ++i)
                        ++c[i][std::min<int>(p[x + i], kMaxLevel)];
            else
                for (; x + 4 <= cols; x += 4)
                    for (int i = 0; i < 4; ++i)
                        c[i][std::min<int>(p[x + i], kMaxLevel)] += m[x + i] != 0 ? 1u : 0u;
            for (; x < cols; ++x)
                c[0][std::min<int>(p[x], kMaxLevel)] += m == nullptr || m[x] != 0 ? 1u : 0u;
        }
        std::vector<double> result(kLevels, 0.0);
        for (int v = 0; v < kLevels; ++v)
            result[tableIsIdentity ? v : table[v]] +=
                double(counts[v]) + counts[kLevels + v] + counts[2 * kLevels + v] + counts[3 * kLevels + v];
        return result;
    }
};

CProcessing::CProcessing(int width, int height, _tProcBufferBitDepth depth, std::uint16_t* image,
                         bool useMask, const std::uint16_t* mask)
    : m_work(std::make_unique<Work>())
{
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxSamples)
        throw std::invalid_argument("CProcessing: image size out of range");
    if (depth != PROC_BUFFER_8BIT && depth != PROC_BUFFER_16BIT)
        throw std::invalid_argument("CProcessing: unknown sample width");
    if (image == nullptr || (useMask && mask == nullptr))
        throw std::invalid_argument("CProcessing: missing image or mask");
    m_work->width = width;
    m_work->height = height;
    m_work->depth = depth;
    m_work->image = image;
    m_work->useMask = useMask;
    m_work->mask = mask;
}

CProcessing::~CProcessing() = default;

namespace
{
// Runs one int step. Refused parameters change nothing; a failure or a throw on the way may have left
// the work half done, so it drops the work since the last copy-back.
template <typename Work, typename Step> int guarded(Work& work, Step step)
{
    int result = PROC_FAILURE;
    try
    {
        result = step();
    }
    catch (...)
    {
        result = PROC_FAILURE;
    }
    if (result == PROC_FAILURE)
        work.drop();
    return result;
}
} // namespace

int CProcessing::Work::stretchHistogram(double lowerPercent, double upperPercent)
{
    if (!(lowerPercent >= 0.0 && lowerPercent <= 100.0 && upperPercent >= 0.0 && upperPercent <= 100.0))
        return PROC_INVALID_PARAMETER;
    load();
    const std::vector<double> counts = histogram();
    double total = 0.0;
    for (double c : counts)
        total += c;
    // The darkest level whose share from below exceeds lowerPercent, and the brightest
    // whose share from above exceeds upperPercent; kLevels and -1 when none does.
    const double lowLimit = total * lowerPercent / 100.0;
    int low = 0;
    for (double below = 0.0; low < kLevels && (below += counts[low]) <= lowLimit;)
        ++low;
    const double highLimit = total * upperPercent / 100.0;
    int high = kMaxLevel;
    for (double above = 0.0; high >= 0 && (above += counts[high]) <= highLimit;)
        --high;
    if (high <= low) // a flat image, no pixel outside the corner zone, or crossed thresholds
        return PROC_OK;
    const float scale = float(kMaxLevel) / float(high - low);
    addLinear(scale, -float(low) * scale);
    return PROC_OK;
}

int CProcessing::Work::sharpen(int meanSizeBF, int meanSizeHF, double k, double sigmaBF, double sigmaHF)
{
    if (meanSizeBF <= 0 || meanSizeHF <= 0 || !isFinite(k) || !(sigmaBF > 0.0) || !(sigmaHF > 0.0) ||
        !isFinite(sigmaBF) || !isFinite(sigmaHF))
        return PROC_INVALID_PARAMETER;
    load();
    if (k == 1.0)
        return PROC_OK;
    // The pending table is applied as the rows are read; a pending turn first, as the image lies.
    if (!pendingTurn.identity())
        settle();
    const cv::Mat& src = pixels;
    const SharpeningKernel kernel(src.cols, src.rows, meanSizeBF, meanSizeHF, k, sigmaBF, sigmaHF);
    LevelMap levels;
    if (!tableIsIdentity)
    {
        levels = linear;
        levels.table = table.data();
    }
    cv::Mat out = BufferPool::instance().take(src.size(), CV_16U);
    // Each stripe re-reads the rows around its edges, so stripes are kept large.
    const int stripes = std::clamp(src.rows / 128, 1, std::max(1, cv::getNumThreads()));
    cv::parallel_for_(
        cv::Range(0, src.rows), [&](const cv::Range& r) { kernel.run(src, levels, out, r.start, r.end); },
        stripes);
    replacePixels(out);
    tableIsIdentity = true;
    return PROC_OK;
}

int CProcessing::Work::equalize(std::pair<int, int> tiles, double clipLimit, double strength)
{
    if (tiles.first <= 0 || tiles.second <= 0 || !(clipLimit >= 0.0) || !isFinite(clipLimit) ||
        std::isnan(strength))
        return PROC_INVALID_PARAMETER;
    load();
    strength = std::clamp(strength, 0.0, 1.0);
    if (strength == 0.0)
        return PROC_OK;
    settle();
    own();
    const cv::Size grid(std::min({tiles.first, kMaxTiles, pixels.cols}),
                        std::min({tiles.second, kMaxTiles, pixels.rows}));
    // OpenCV equalizes 16-bit samples over 65536 levels, of which 12-bit data fills the
    // lowest 4096: the clip limit is scaled to match and the result scaled back to
    // 0..4095.
    cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(clipLimit * (65536.0 / kLevels), grid);
    cv::Mat equalized;
    clahe->apply(pixels, equalized);
    cv::Mat out;
    cv::addWeighted(pixels, 1.0 - strength, equalized, strength * kMaxLevel / 65535.0, 0.0, out, CV_16U);
    cv::min(out, kMaxLevel, pixels);
    return PROC_OK;
}

int CProcessing::Work::brightnessAndContrast(double brightness, double contrast)
{
    if (!isFinite(brightness) || !isFinite(contrast))
        return PROC_INVALID_PARAMETER;
    load();
    const double middle = kMaxLevel / 2.0;
    const float scale = static_cast<float>(contrast);
    const float offset = static_cast<float>(middle * (1.0 - contrast) + brightness);
    if (!std::isfinite(scale) || !std::isfinite(offset))
        return PROC_INVALID_PARAMETER;
    addLinear(scale, offset);
    return PROC_OK;
}

int CProcessing::Work::enhanceDisplay(double curve, double translation, double saturation)
{
    if (!isFinite(curve) || !isFinite(translation) || std::isnan(saturation))
        return PROC_INVALID_PARAMETER;
    load();
    saturation = std::clamp(saturation, 0.0, 1.0);
    const double steepness = 10.0 * curve;
    // The logistic function through tanh, which saturates where exp would overflow.
    auto logistic = [&](double x) { return 0.5 * (1.0 + std::tanh(0.5 * steepness * (x - translation))); };
    const double at0 = logistic(0.0);
    const double span = logistic(1.0) - at0;
    const bool sCurve = std::abs(steepness) > 1e-9 && std::abs(span) > 1e-12;
    Table step;
    for (int v = 0; v < kLevels; ++v)
    {
        double x = double(v) / kMaxLevel;
        if (saturation >= 1.0)
            x = x >= 0.5 ? 1.0 : 0.0;
        else if (saturation > 0.0)
            x = std::clamp((x - saturation / 2.0) / (1.0 - saturation), 0.0, 1.0);
        if (sCurve)
            x = (logistic(x) - at0) / span;
        step[v] = toLevel(x * kMaxLevel);
    }
    addTable(step);
    return PROC_OK;
}

int CProcessing::Work::invert()
{
    load();
    Table step;
    for (int v = 0; v < kLevels; ++v)
        step[v] = static_cast<std::uint16_t>(kMaxLevel - v);
    addTable(step);
    return PROC_OK;
}

int CProcessing::Work::gammaCorrection(float gamma)
{
    if (!(gamma > 0.0f) || !std::isfinite(gamma))
        return PROC_INVALID_PARAMETER;
    load();
    const double exponent = 1.0 / gamma;
    Table step;
    for (int v = 0; v < kLevels; ++v)
        step[v] = toLevel(kMaxLevel * std::pow(double(v) / kMaxLevel, exponent));
    addTable(step);
    return PROC_OK;
}

int CProcessing::StretchHistogram(double lowerPercent, double upperPercent)
{
    return guarded(*m_work, [&] { return m_work->stretchHistogram(lowerPercent, upperPercent); });
}

int CProcessing::AddSharpness(int meanSize, double k, double sigma)
{
    return AddSharpness2(meanSize, meanSize, k, sigma, sigma);
}

int CProcessing::AddSharpness2(int meanSizeBF, int meanSizeHF, double k, double sigmaBF, double sigmaHF)
{
    return guarded(*m_work, [&] { return m_work->sharpen(meanSizeBF, meanSizeHF, k, sigmaBF, sigmaHF); });
}

int CProcessing::AdjustContrast(std::pair<int, int> tiles, double clipLimit, double strength)
{
    return guarded(*m_work, [&] { return m_work->equalize(tiles, clipLimit, strength); });
}

int CProcessing::AdjustBrightnessAndContrast(double brightness, double contrast)
{
    return guarded(*m_work, [&] { return m_work->brightnessAndContrast(brightness, contrast); });
}

int CProcessing::EnhanceDisplay(double curve, double translation, double saturation)
{
    return guarded(*m_work, [&] { return m_work->enhanceDisplay(curve, translation, saturation); });
}

int CProcessing::InvertImage()
{
    return guarded(*m_work, [&] { return m_work->invert(); });
}

int CProcessing::GammaCorrection(float gamma)
{
    return guarded(*m_work, [&] { return m_work->gammaCorrection(gamma); });
}

void CProcessing::ImageFlip(int direction)
{
    if (direction != 0 && direction != 1)
        throw std::invalid_argument("CProcessing::ImageFlip: direction is 0 or 1");
    try
    {
        m_work->load();
        // A vertical flip is a horizontal one followed by a half turn.
        m_work->addTurn(Turn{true, direction == 0 ? 0 : 2});
    }
    catch (...)
    {
        m_work->drop();
        throw;
    }
}

void CProcessing::RotateImage(int rotation)
{
    if (rotation < 0 || rotation > 2)
        throw std::invalid_argument("CProcessing::RotateImage: rotation is 0, 1 or 2");
    try
    {
        m_work->load();
        m_work->addTurn(Turn{false, rotation + 1});
    }
    catch (...)
    {
        m_work->drop();
        throw;
    }
}

void CProcessing::CopyBackProcessedImageToOriginalSourceBuffer()
{
    Work& w = *m_work;
    if (!w.loaded)
        return;
    try
    {
        const Turn final = then(w.pixelsTurn, w.pendingTurn);
        const int type = w.depth == PROC_BUFFER_8BIT ? CV_8U : CV_16U;
        cv::Mat target(w.sizeFor(final), type, w.image);
        const std::uint16_t* table = w.tableIsIdentity ? nullptr : w.table.data();

        // Everything that can fail (allocation, OpenCV's checks) happens before the first write to the
        // caller's buffer. A borrowed view is the caller's buffer itself: mapping it in place is safe,
        // as each sample is read before it is written, but turning it needs a copy first.
        if (w.borrowed && !w.pendingTurn.identity())
            w.own();
        mapAndTurn(w.pixels, target, table, w.pendingTurn, type);
        CV_Assert(target.data == reinterpret_cast<uchar*>(w.image));
        w.bufferTurn = final;
        w.drop();
    }
    catch (...)
    {
        w.drop();
        throw;
    }
}
