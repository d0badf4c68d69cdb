// CProcessing: the image-processing chain for 12-bit intra-oral X-ray images (libprocessing.so).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

// Sample width of the caller's buffer.
enum _tProcBufferBitDepth
{
    PROC_BUFFER_8BIT = 0,  // one byte a sample, 0..255
    PROC_BUFFER_16BIT = 1, // 16-bit samples with 12 significant bits, 0..4095
};

// Results of the int operations.
enum
{
    PROC_OK = 0,
    PROC_INVALID_PARAMETER = 1, // a NaN, an infinity or a value the operation cannot use
    PROC_FAILURE = 2,           // memory or OpenCV failure
};

// One image, processed step by step and written back into the caller's buffer.
//
// The steps work on an internal 12-bit copy (0..4095), taken from the caller's buffer when the first
// step after construction or after a copy-back runs; only CopyBackProcessedImageToOriginalSourceBuffer
// writes to that buffer. A step that refuses its parameters (PROC_INVALID_PARAMETER, or
// std::invalid_argument from the turns) changes nothing. A step that fails on the way (PROC_FAILURE,
// or a throw) drops the copy and everything done since the last copy-back, so the caller's buffer
// stays as it was and the next step starts from it again.
// Point operations (stretching, brightness and contrast, tone curve, inversion, gamma) are gathered
// in one 4096-entry table and flips and rotations in one pending turn; both are applied when the
// pixels are next needed, so a chain reads and writes the image only a few times. Until a step has
// to write pixels, the copy is the caller's buffer itself, read in place. Image-sized buffers are
// kept between instances (a few, for the life of the library), so that consecutive images reuse them.
//
// The caller's image and mask are borrowed: they are read or written only inside the calls below,
// never by the destructor, so the caller may free the mask once the processing calls are done.
// Not thread-safe: one caller at a time. Filters may use OpenCV's worker threads inside a call.
class __attribute__((visibility("default"))) CProcessing
{
public:
    // width x height samples, row after row. With useMask, mask holds width x height values in the
    // layout of the image as given here, as the sensor SDK fills it: a non-zero value marks a pixel of the
    // active area, zero one of the sensor's cut corners (the corner zone), which StretchHistogram leaves out of its statistics. Without useMask the mask is ignored.
    // Throws std::invalid_argument for a size <= 0 or beyond 2^28 samples, an unknown depth, a null
    // image, or a null mask with useMask; std::bad_alloc when memory runs out.
    CProcessing(int width, int height, _tProcBufferBitDepth depth, std::uint16_t* image, bool useMask,
                const std::uint16_t* mask);
    virtual ~CProcessing();

    CProcessing(const CProcessing&) = delete;
    CProcessing& operator=(const CProcessing&) = delete;

    // Linear stretch between two percentiles of the grey levels outside the corner zone: the darkest
    // lowerPercent of the pixels become 0, the brightest upperPercent become 4095 (both 0..100; 0 and 0
    // stretch between the darkest and the brightest pixel). When the two levels leave no range (a flat
    // image, an all-corner mask, thresholds that cross) the image stays as it is.
    int StretchHistogram(double lowerPercent, double upperPercent);

    // AddSharpness2 with one band: both mean sizes meanSize, both sigmas sigma.
    int AddSharpness(int meanSize, double k, double sigma);

    // Two-band unsharp mask. The image is smoothed by a profile that is, along each axis, the mean of
    // the Gaussians of sigmaBF and sigmaHF cut at 2.5 sigmas (this keeps the pixel noise out of the
    // gain); each band is that smoothed image less the mean over a square of the band's size, and the
    // result is image + (k - 1) * (band BF + band HF) / 2: structures smaller than both squares get the
    // full gain, those between the two sizes half of it. k = 1 leaves the image as it is, k < 1 softens; a
    // flat image stays flat. An even size counts as the next odd one so the mean stays centred; sizes are cut
    // to the image and to 1023, sigmas to 64. Sizes <= 0, sigmas <= 0 and a k or sigma that is not finite are
    // refused.
    int AddSharpness2(int meanSizeBF, int meanSizeHF, double k, double sigmaBF, double sigmaHF);

    // Contrast-limited adaptive equalization on a grid of tiles.first x tiles.second tiles (at most
    // 16 x 16, at most one tile a pixel), clipLimit times the mean bin count of a tile's 12-bit
    // histogram (0: no limit), blended with the image by strength (0: image, 1: equalized; cut to 0..1).
    int AdjustContrast(std::pair<int, int> tiles, double clipLimit, double strength);

    // v' = (v - 2047.5) * contrast + 2047.5 + brightness; brightness in grey levels of 0..4095.
    // Values whose product is beyond single precision are refused.
    int AdjustBrightnessAndContrast(double brightness, double contrast);

    // Display tone curve on x = v / 4095: saturation (cut to 0..1) first drives that share of the
    // range, half at each end, to black and white; then an S-curve of steepness 10 * curve centred on
    // translation (a share of the range) maps 0 to 0 and 1 to 1. curve 0 and saturation 0 leave the
    // image as it is; a negative curve flattens the middle instead.
    int EnhanceDisplay(double curve, double translation, double saturation);

    // v' = 4095 - v.
    int InvertImage();

    // v' = 4095 * (v / 4095)^(1 / gamma): gamma > 1 lifts the dark and middle tones. gamma <= 0 is refused.
    int GammaCorrection(float gamma);

    // 0: horizontal (left and right change places), 1: vertical (top and bottom change places).
    // Throws std::invalid_argument for another value.
    void ImageFlip(int direction);

    // 0, 1, 2: a turn of 90, 180, 270 degrees clockwise. After a quarter turn the buffer holds a
    // height x width image (height samples a row). Throws std::invalid_argument for another value.
    void RotateImage(int rotation);

    // Writes the processed image into the caller's buffer in its own sample width (8-bit: the first
    // width x height bytes). Without a step since the last copy-back the buffer is left untouched.
    // Throws std::bad_alloc or cv::Exception before it writes anything.
    void CopyBackProcessedImageToOriginalSourceBuffer();

private:
    struct Work;
    std::unique_ptr<Work> m_work;
};
