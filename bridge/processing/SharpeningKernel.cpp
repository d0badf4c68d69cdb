// SharpeningKernel: the two-band unsharp mask of CProcessing, fused into one pass over the rows.
#include "bridge/processing/SharpeningKernel.h"

#include "bridge/processing/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr int kMaxLevel = 4095;
// Beyond this the Gaussian is wider than any structure worth sharpening, and its cost grows with it.
constexpr double kMaxSigma = 64.0;

// An odd size of at most `extent` and kMaxMeanSize, so the window is centred on its pixel.
int oddSize(int size, int extent)
{
    size = std::min({size, extent, SharpeningKernel::kMaxMeanSize});
    if (size % 2 == 0)
        size = size + 1 <= std::min(extent, SharpeningKernel::kMaxMeanSize) ? size + 1 : size - 1;
    return size;
}

// Mirrors an index into 0..n-1 without repeating the edge (OpenCV's BORDER_REFLECT_101).
inline int reflect(int p, int n)
{
    if (n == 1)
        return 0;
    while (p < 0 || p >= n)
        p = p < 0 ? -p : 2 * (n - 1) - p;
    return p;
}

// The smoothing profile along one axis: the mean of the two Gaussians, as a half kernel (weights at
// distance 0, 1, ...) summing to 1 over the whole kernel, cut at 2.5 sigmas (where a Gaussian is down
// to 4 % of its peak and the rest of it weighs less than 2 %) and to the image. Built here because
// OpenCV's builder divides by sigma squared, which becomes NaN for a sigma near zero; a sigma that
// small is no filter at all.
std::vector<float> smoothingProfile(double sigmaBF, double sigmaHF, int extent)
{
    const double sigmas[2] = {std::min(sigmaBF, kMaxSigma), std::min(sigmaHF, kMaxSigma)};
    int radius = 0;
    for (double sigma : sigmas)
        if (sigma >= 0.05)
            radius = std::max(radius, static_cast<int>(std::ceil(2.5 * sigma)));
    radius = std::min(radius, (extent - 1) / 2);
    std::vector<double> w(radius + 1, 0.0);
    for (double sigma : sigmas)
    {
        std::vector<double> g(radius + 1, 0.0);
        double sum = 0.0;
        for (int i = 0; i <= radius; ++i)
        {
            g[i] = i == 0 ? 1.0 : sigma < 0.05 ? 0.0 : std::exp(-0.5 * i * i / (sigma * sigma));
            sum += i == 0 ? g[i] : 2.0 * g[i];
        }
        for (int i = 0; i <= radius; ++i)
            w[i] += 0.5 * g[i] / sum;
    }
    return std::vector<float>(w.begin(), w.end());
}

struct Plan
{
    int width;
    int height;
    float gain;
    const std::vector<float>* kx;
    const std::vector<float>* ky;
    const std::vector<SharpeningKernel::Mean>* means;
};

// Sixteen lanes through GCC's vector extensions: the scan and the final combination below need lane
// shuffles, which the vectoriser does not make from plain loops.
constexpr int kLanes = 16;
typedef std::uint32_t u32v __attribute__((vector_size(4 * kLanes)));
typedef std::int32_t i32v __attribute__((vector_size(4 * kLanes)));
typedef float f32v __attribute__((vector_size(4 * kLanes)));
typedef std::uint16_t u16v __attribute__((vector_size(2 * kLanes)));

template <typename V, typename T> inline __attribute__((always_inline)) V load(const T* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Running sums within the lanes.
inline __attribute__((always_inline)) u32v inclusiveScan(u32v x)
{
    const u32v zero = {};
    x += __builtin_shuffle(x, zero, u32v{16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    x += __builtin_shuffle(x, zero, u32v{16, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    x += __builtin_shuffle(x, zero, u32v{16, 16, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    x += __builtin_shuffle(x, zero, u32v{16, 16, 16, 16, 16, 16, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7});
    return x;
}

// Radii up to this run with their taps unrolled into one loop; wider ones tap by tap.
constexpr int kUnrolledRadius = 9;

// v = the vertical profile over rows[R + j], the row at offset j.
template <int R>
inline __attribute__((always_inline)) void verticalProfile(const float* const* rows, const float* k, float* v,
                                                           int W)
{
#pragma GCC ivdep
    for (int x = 0; x < W; ++x)
    {
        float a = k[0] * rows[R][x];
        for (int j = 1; j <= R; ++j)
            a += k[j] * (rows[R - j][x] + rows[R + j][x]);
        v[x] = a;
    }
}

// acc = the horizontal profile over v, which is mirrored R columns beyond each edge.
template <int R>
inline __attribute__((always_inline)) void horizontalProfile(const float* v, const float* k, float* acc,
                                                             int W)
{
#pragma GCC ivdep
    for (int x = 0; x < W; ++x)
    {
        float a = k[0] * v[x];
        for (int i = 1; i <= R; ++i)
            a += k[i] * (v[x - i] + v[x + i]);
        acc[x] = a;
    }
}

// Per mean: the column sums over its rows, mirrored beyond the edges, behind one zero (so that the
// window sum of column x is the running sum of sums[x + width] - sums[x]) and zeros to whole vectors.
struct Sums
{
    std::vector<std::uint32_t> sums;
    bool narrow; // every window sum is below 2^31
};

// d = s + gain * (acc - the means), cut to 0..4095 and rounded, a vector at a time. The window sums run
// along the row; they wrap modulo 2^32, but a window's sum stays below 2^32 (see kMaxMeanSize), so
// they are exact.
template <int M>
inline __attribute__((always_inline)) void combineRow(const float* s, const float* acc, const Sums* sums,
                                                      const SharpeningKernel::Mean* means, float gainValue,
                                                      std::uint16_t* d, int W)
{
    const std::uint32_t* c[M];
    int width[M];
    u32v carry[M]; // the window sum of the column before the current vector, in every lane
    f32v scale[M];
    bool narrow = true;
    for (int b = 0; b < M; ++b)
    {
        c[b] = sums[b].sums.data();
        width[b] = means[b].width;
        std::uint32_t before = 0; // column -1's window, without the zero in front
        for (int i = 1; i < width[b]; ++i)
            before += c[b][i];
        carry[b] = u32v{} + before;
        scale[b] = f32v{} + means[b].scale;
        narrow = narrow && sums[b].narrow;
    }
    const f32v gain = f32v{} + gainValue;
    const f32v zero = {};
    const f32v white = zero + float(kMaxLevel);
    const u32v last = u32v{} + (kLanes - 1);
    for (int x = 0; x < W; x += kLanes)
    {
        f32v sum = load<f32v>(acc + x);
        for (int b = 0; b < M; ++b)
        {
            const u32v window =
                inclusiveScan(load<u32v>(c[b] + x + width[b]) - load<u32v>(c[b] + x)) + carry[b];
            carry[b] = __builtin_shuffle(window, last);
            // Below 2^31 the sums convert as signed numbers, which every vector width does directly.
            const f32v mean =
                narrow ? __builtin_convertvector((i32v)window, f32v) : __builtin_convertvector(window, f32v);
            sum -= scale[b] * mean;
        }
        f32v value = load<f32v>(s + x) + gain * sum;
        value = value > zero ? value : zero;
        value = value < white ? value : white;
        const u16v level = __builtin_convertvector(__builtin_convertvector(value + 0.5f, i32v), u16v);
        if (x + kLanes <= W)
            std::memcpy(d + x, &level, sizeof level);
        else
            for (int i = 0; x + i < W; ++i)
                d[x + i] = level[i];
    }
}

// f[x] = min(in[x], 4095) * scale + offset, cut to 0..4095 and rounded, a vector at a time (f has room
// for whole vectors). The level tables of the linear steps come from here too: a fused multiply-add,
// where the machine has one, rounds differently from a multiply and an add, so there must be one piece
// of code for both.
QV_VECTOR_CLONES void mapLinear(const std::uint16_t* in, float* f, int n, float scale, float offset)
{
    const f32v zero = {};
    const f32v white = zero + float(kMaxLevel);
    const u16v cap = u16v{} + kMaxLevel;
    for (int x = 0; x < n; x += kLanes)
    {
        u16v v = {};
        if (x + kLanes <= n)
            std::memcpy(&v, in + x, sizeof v);
        else
            for (int i = 0; x + i < n; ++i)
                v[i] = in[x + i];
        v = v < cap ? v : cap;
        f32v mapped = __builtin_convertvector(v, f32v) * scale + offset;
        mapped = mapped > zero ? mapped : zero;
        mapped = mapped < white ? mapped : white;
        const f32v level = __builtin_convertvector(__builtin_convertvector(mapped + 0.5f, i32v), f32v);
        std::memcpy(f + x, &level, sizeof level);
    }
}

// f[x] = table[min(in[x], 4095)]: a lookup per sample, which the vectoriser would only turn into slower
// gathers.
__attribute__((optimize("no-tree-vectorize"), noinline)) void lookUpRow(const std::uint16_t* in, float* f,
                                                                        int n, const float* table)
{
    for (int x = 0; x < n; ++x)
        f[x] = table[std::min<int>(in[x], kMaxLevel)];
}

// The loops below are written for the compiler's vectoriser; this function is built once for each
// vector width, and the best one for the machine is chosen when the library loads.
QV_VECTOR_CLONES void sharpenRows(const Plan& plan, const cv::Mat& src, const LevelMap& map, cv::Mat& out,
                                  int first, int last)
{
    const int W = plan.width;
    const int H = plan.height;
    const int paddedW = (W + kLanes - 1) / kLanes * kLanes;
    const std::vector<float>& kx = *plan.kx;
    const std::vector<float>& ky = *plan.ky;
    const int rx = int(kx.size()) - 1;
    const int ry = int(ky.size()) - 1;
    const auto& means = *plan.means;
    const int meanCount = int(means.size());

    int reach = ry; // rows above and below an output row that it reads
    for (const auto& m : means)
        reach = std::max(reach, m.height / 2);

    // Rows y - reach - 1 .. y + reach + 1 are kept: the column sums drop row y - reach and add row
    // y + reach + 1 on the way to the next row. A small image keeps all of its rows. Rows are padded
    // with zeros to whole vectors.
    const int ringRows = std::min(H, 2 * reach + 3);
    std::vector<float> ring(std::size_t(ringRows) * paddedW);
    auto rowAt = [&](int p) __attribute__((always_inline))
    {
        return ring.data() + std::size_t(reflect(p, H) % ringRows) * paddedW;
    };
    int converted = std::max(0, first - reach - 1) - 1; // the last row in the ring
    const bool linear = map.table != nullptr && map.linear;
    const bool lookUp = map.table != nullptr && !linear;
    std::vector<float> levels(lookUp ? kMaxLevel + 1 : 0);
    for (std::size_t v = 0; v < levels.size(); ++v)
        levels[v] = map.table[v];

    std::vector<float> acc(paddedW);
    std::vector<float> profile(W + 2 * rx);
    float* v = profile.data() + rx;
    const float* window[2 * kUnrolledRadius + 1];

    std::vector<Sums> sums(meanCount);
    for (int b = 0; b < meanCount; ++b)
    {
        sums[b].sums.assign(paddedW + means[b].width + 1, 0u);
        sums[b].narrow = std::int64_t(means[b].width) * means[b].height * kMaxLevel < (std::int64_t(1) << 31);
    }
    auto mirrorSums = [&](int b) __attribute__((always_inline))
    {
        std::uint32_t* c = sums[b].sums.data() + 1 + means[b].width / 2;
        for (int i = 1; i <= means[b].width / 2; ++i)
        {
            c[-i] = c[reflect(-i, W)];
            c[W - 1 + i] = c[reflect(W - 1 + i, W)];
        }
    };

    for (int y = first; y < last; ++y)
    {
        for (const int upTo = std::min(y + reach + 1, H - 1); converted < upTo;)
        {
            ++converted;
            const std::uint16_t* in = src.ptr<std::uint16_t>(converted);
            float* f = ring.data() + std::size_t(converted % ringRows) * paddedW;
            if (lookUp)
                lookUpRow(in, f, W, levels.data());
            else if (linear)
                mapLinear(in, f, W, map.scale, map.offset);
            else
                for (int x = 0; x < W; ++x)
                    f[x] = static_cast<float>(std::min<int>(in[x], kMaxLevel));
        }
        if (y == first)
            for (int b = 0; b < meanCount; ++b)
            {
                std::uint32_t* c = sums[b].sums.data() + 1 + means[b].width / 2;
                const int r = means[b].height / 2;
                for (int j = -r; j <= r; ++j)
                {
                    const float* row = rowAt(first + j);
                    for (int x = 0; x < W; ++x)
                        c[x] += static_cast<std::uint32_t>(row[x]);
                }
                mirrorSums(b);
            }

        // acc = the smoothing profile of the row: down the columns into v, then along v.
        if (ry <= kUnrolledRadius)
        {
            for (int j = -ry; j <= ry; ++j)
                window[ry + j] = rowAt(y + j);
            switch (ry)
            {
#define QV_VERTICAL(R)                                                                                       \
    case R:                                                                                                  \
        verticalProfile<R>(window, ky.data(), v, W);                                                         \
        break;
                QV_VERTICAL(0)
                QV_VERTICAL(1)
                QV_VERTICAL(2)
                QV_VERTICAL(3) QV_VERTICAL(4) QV_VERTICAL(5) QV_VERTICAL(6) QV_VERTICAL(7) QV_VERTICAL(8)
                    QV_VERTICAL(9)
#undef QV_VERTICAL
            }
        }
        else
        {
            const float* centre = rowAt(y);
            for (int x = 0; x < W; ++x)
                v[x] = ky[0] * centre[x];
            for (int j = 1; j <= ry; ++j)
            {
                const float* up = rowAt(y - j);
                const float* down = rowAt(y + j);
                const float k = ky[j];
                for (int x = 0; x < W; ++x)
                    v[x] += k * (up[x] + down[x]);
            }
        }
        for (int i = 1; i <= rx; ++i)
        {
            v[-i] = v[reflect(-i, W)];
            v[W - 1 + i] = v[reflect(W - 1 + i, W)];
        }
        if (rx <= kUnrolledRadius)
        {
            switch (rx)
            {
#define QV_HORIZONTAL(R)                                                                                     \
    case R:                                                                                                  \
        horizontalProfile<R>(v, kx.data(), acc.data(), W);                                                   \
        break;
                QV_HORIZONTAL(0)
                QV_HORIZONTAL(1)
                QV_HORIZONTAL(2)
                QV_HORIZONTAL(3) QV_HORIZONTAL(4) QV_HORIZONTAL(5) QV_HORIZONTAL(6) QV_HORIZONTAL(7)
                    QV_HORIZONTAL(8) QV_HORIZONTAL(9)
#undef QV_HORIZONTAL
            }
        }
        else
        {
            for (int x = 0; x < W; ++x)
                acc[x] = kx[0] * v[x];
            for (int i = 1; i <= rx; ++i)
            {
                const float k = kx[i];
                for (int x = 0; x < W; ++x)
                    acc[x] += k * (v[x - i] + v[x + i]);
            }
        }

        const float* s = rowAt(y);
        std::uint16_t* d = out.ptr<std::uint16_t>(y);
        if (meanCount == 1)
            combineRow<1>(s, acc.data(), sums.data(), means.data(), plan.gain, d, W);
        else
            combineRow<2>(s, acc.data(), sums.data(), means.data(), plan.gain, d, W);

        if (y + 1 < last)
            for (int b = 0; b < meanCount; ++b)
            {
                std::uint32_t* c = sums[b].sums.data() + 1 + means[b].width / 2;
                const int r = means[b].height / 2;
                const float* leaving = rowAt(y - r);
                const float* entering = rowAt(y + 1 + r);
                for (int x = 0; x < W; ++x)
                    c[x] += static_cast<std::uint32_t>(entering[x]) - static_cast<std::uint32_t>(leaving[x]);
                mirrorSums(b);
            }
    }
}

} // namespace

SharpeningKernel::SharpeningKernel(int width, int height, int meanSizeBF, int meanSizeHF, double k,
                                   double sigmaBF, double sigmaHF)
    : m_width(width), m_height(height), m_gain(static_cast<float>(k - 1.0))
{
    m_profileX = smoothingProfile(sigmaBF, sigmaHF, width);
    m_profileY = smoothingProfile(sigmaBF, sigmaHF, height);
    const cv::Size bf(oddSize(meanSizeBF, width), oddSize(meanSizeBF, height));
    const cv::Size hf(oddSize(meanSizeHF, width), oddSize(meanSizeHF, height));
    const bool oneMean = bf == hf;
    for (cv::Size size : oneMean ? std::vector<cv::Size>{bf} : std::vector<cv::Size>{bf, hf})
        m_means.push_back({size.width, size.height,
                           static_cast<float>((oneMean ? 1.0 : 0.5) / (double(size.width) * size.height))});
}

void SharpeningKernel::linearTable(float scale, float offset, std::uint16_t* table)
{
    std::vector<std::uint16_t> every(kMaxLevel + 1);
    std::vector<float> mapped(kMaxLevel + 1);
    for (int v = 0; v <= kMaxLevel; ++v)
        every[v] = static_cast<std::uint16_t>(v);
    mapLinear(every.data(), mapped.data(), kMaxLevel + 1, scale, offset);
    for (int v = 0; v <= kMaxLevel; ++v)
        table[v] = static_cast<std::uint16_t>(mapped[v]);
}

void SharpeningKernel::run(const cv::Mat& src, const LevelMap& levels, cv::Mat& out, int first,
                           int last) const
{
    const Plan plan{m_width, m_height, m_gain, &m_profileX, &m_profileY, &m_means};
    sharpenRows(plan, src, levels, out, first, last);
}
