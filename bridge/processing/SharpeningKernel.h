// SharpeningKernel: the two-band unsharp mask of CProcessing, fused into one pass over the rows.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

// How the input levels are mapped before sharpening: not at all, or through a table of 4096 levels. A
// table made by SharpeningKernel::linearTable says so, and the map is then computed on the fly.
struct LevelMap
{
    const std::uint16_t* table = nullptr;
    bool linear = false;
    float scale = 1.0f;
    float offset = 0.0f;
};

// out = s + (k - 1) * ((P s - B_BF s) + (P s - B_HF s)) / 2, cut to 0..4095 and rounded, where s is
// the image with samples cut to 4095 (and mapped through a table when one is given), B the mean over an
// odd square, and P the smoothing profile: along each axis the mean of the Gaussians of sigma BF and
// sigma HF. Both are mirrored at the edges without repeating the edge pixel.
//
// One pass over the image: each input row is converted once into a ring of float rows, the Gaussians
// and the column sums of the means are taken from the ring, and each output row is written once, so the
// working set of a row stays in the core's cache. The kernel is built for the machine's vector width.
class SharpeningKernel
{
public:
    // Sizes > 0: an even size counts as the next odd one, and sizes are cut to the image extent and to
    // kMaxMeanSize. Sigmas > 0, cut to 64 (the Gaussian is cut to the image too).
    SharpeningKernel(int width, int height, int meanSizeBF, int meanSizeHF, double k, double sigmaBF,
                     double sigmaHF);

    // Writes rows [first, last) of out (CV_16U, the image's size) from src (CV_16U, the image's size,
    // never out itself: the rows around each output row are read).
    void run(const cv::Mat& src, const LevelMap& levels, cv::Mat& out, int first, int last) const;

    // table[v] = v * scale + offset, cut to 0..4095 and rounded, for v = 0..4095: computed by the code that
    // maps the rows on the fly, so that both agree to the last level.
    static void linearTable(float scale, float offset, std::uint16_t* table);

    // Larger means would make the window sums overflow 32 bits.
    static constexpr int kMaxMeanSize = 1023;

    struct Mean
    {
        int width;
        int height;
        float scale; // band weight / area
    };

private:
    int m_width;
    int m_height;
    float m_gain;
    std::vector<float> m_profileX; // half kernels of the smoothing profile
    std::vector<float> m_profileY;
    std::vector<Mean> m_means; // one or two: equal sizes share one
};
