// The exports of libtonalbridge.so and the process-wide state they share.
#include "bridge/tonalbridge.h"

#include "bridge/processing/CProcessing.h"

#include <cstring>
#include <limits>
#include <memory>

namespace
{

// Results of the exports: zero for success, and each failing step its own negative code. The
// negated code indexes kCodeTexts, so the two must stay in the same order.
enum Code
{
    kSuccess = 0,
    kInvalidArgument = -1,
    kHistogramFailed = -2,
    kSharpnessFailed = -3,
    kContrastFailed = -4,
    kDisplayFailed = -5,
    kInversionFailed = -6,
};

// Indexed by -code, from kSuccess at 0 to kInversionFailed at 6.
const char* const kCodeTexts[] = {
    "Success",
    "Invalid argument",
    "Histogram processing error",
    "Sharpness processing error",
    "Contrast processing error",
    "Enhance Display processing error",
    "Invert image processing error",
};

// Which steps startProcessing runs. Proc_SetProcessingStep replaces all of them in one call. The
// steps run in startProcessing's fixed order, not in the order the switches are listed by the
// caller.
struct Switches
{
    bool histogram = false;
    bool sharpness = false;
    bool contrast = false;
    bool display = false;
    bool inversion = false;
    bool gamma = false;
    bool flip = false;
    bool rotation = false;
};

// One slot a value; the thresholds, the display values, gamma, flip and rotation are shared by both
// parameter calls, so the later call's values count.
struct Parameters
{
    double histogramLower = 0.0;
    double histogramUpper = 0.0;
    double sharpness1 = 0.0; // first chain
    double sharpness2 = 0.0;
    double contrast1 = 0.0;
    double contrast2 = 0.0;
    double contrast3 = 0.0;
    int meanMaskSizeBF = 0; // second chain
    int meanMaskSizeHF = 0;
    double sharpnessK = 0.0;
    double sigmaBF = 0.0;
    double sigmaHF = 0.0;
    double contrast = 0.0;
    double brightness = 0.0;
    double displayCurve = 0.0;
    double displayTranslation = 0.0;
    double displaySaturation = 0.0;
    double gamma = 0.0;
    int flip = 0;
    int rotation = 0;
};

// Process-wide, as the data source's instances share one bridge. The instance is deleted when the
// library is unloaded or the process ends; it never touches the caller's buffers on the way.
std::unique_ptr<CProcessing> gInstance;
Switches gSwitches;
Parameters gParameters;
// These three flags start false and nothing clears them, not even a new Proc_LoadBuffer. After one
// call of each setter, a start function can run any number of times on the stored values.
bool gSwitchesSet = false;
bool gFirstParametersSet = false;
bool gSecondParametersSet = false;

// NaN fails every comparison, so it fails these checks too.
bool parametersValid(double lower, double upper, double gamma, int flip, int rotation)
{
    // flip must be 0 or 1 and rotation 0..2. Casting to unsigned turns a negative int into a huge
    // value, so one comparison refuses both negative and too-large inputs; for example, rotation
    // -1 becomes 4294967295 with a 32-bit unsigned and fails.
    return lower >= 0.0 && lower <= 100.0 && upper >= 0.0 && upper <= 100.0 && gamma > 0.0 &&
           static_cast<unsigned>(flip) <= 1u && static_cast<unsigned>(rotation) <= 2u;
}

// Gamma in single precision; a value beyond float's range becomes infinity (which the step refuses)
// rather than an undefined conversion.
float toSingle(double v)
{
    // Only the upper bound needs a check, because parametersValid has already refused any gamma
    // that is not above zero.
    if (v > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// Contrast value 2 as a whole number of tiles, cut toward zero; NaN gives 0 (which the step refuses)
// and values beyond int's range its limits, rather than an undefined conversion.
int truncateToInt(double v)
{
    // v == v is false only for NaN.
    if (!(v == v))
        return 0;
    // Otherwise the cast truncates toward zero: 7.9 gives 7, -7.9 gives -7, and 3e9 gives INT_MAX.
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// One coded step: a non-zero result or a throw gives the step's code.
template <typename Step> int run(int code, Step step)
{
    try
    {
        // Any non-zero result from the CProcessing call counts as a failure of this step.
        return step() == 0 ? kSuccess : code;
    }
    catch (...)
    {
        return code;
    }
}

// One step without a code of its own: a throw gives -1.
template <typename Step> bool runUncoded(Step step)
{
    try
    {
        // The step's own return value, if it has one, is ignored; only an exception counts as
        // failure.
        step();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// Chooses which parameter set startProcessing reads and which step it calls. First uses
// Proc_SetProcessingParameters with AddSharpness and AdjustContrast. Second uses
// Proc_SetProcessingParameters1 with AddSharpness2 and AdjustBrightnessAndContrast.
enum class Chain
{
    First,
    Second
};

int startProcessing(Chain chain)
{
    // Nothing runs until a buffer is loaded and both the switches and this chain's parameters have
    // been set.
    const bool parametersSet = chain == Chain::First ? gFirstParametersSet : gSecondParametersSet;
    if (!parametersSet || !gSwitchesSet || !gInstance)
        return kInvalidArgument;
    CProcessing& p = *gInstance;
    const Parameters& q = gParameters;
    const Switches& on = gSwitches;
    int result = kSuccess;

    // The first failing step ends the chain with its own code. Every later step, and the copy back
    // at the end, are then skipped.
    if (on.histogram &&
        (result = run(kHistogramFailed,
                      [&] { return p.StretchHistogram(q.histogramLower, q.histogramUpper); })) != kSuccess)
        return result;
    if (on.sharpness && (result = run(kSharpnessFailed,
                                      [&]
                                      {
                                          // The first chain passes 35 as AddSharpness's first
                                          // argument. The second chain passes its own mean sizes,
                                          // K and sigmas.
                                          return chain == Chain::First
                                                     ? p.AddSharpness(35, q.sharpness1, q.sharpness2)
                                                     : p.AddSharpness2(q.meanMaskSizeBF, q.meanMaskSizeHF,
                                                                       q.sharpnessK, q.sigmaBF, q.sigmaHF);
                                      })) != kSuccess)
        return result;
    if (on.contrast &&
        (result = run(kContrastFailed,
                      [&]
                      {
                          if (chain == Chain::First)
                          {
                              // contrast2 supplies both tile counts: 8.7 becomes 8, so
                              // AdjustContrast receives {8, 8}.
                              const int tiles = truncateToInt(q.contrast2);
                              return p.AdjustContrast({tiles, tiles}, q.contrast1, q.contrast3);
                          }
                          return p.AdjustBrightnessAndContrast(q.brightness, q.contrast);
                      })) != kSuccess)
        return result;
    if (on.display && (result = run(kDisplayFailed,
                                    [&] {
                                        return p.EnhanceDisplay(q.displayCurve, q.displayTranslation,
                                                                q.displaySaturation);
                                    })) != kSuccess)
        return result;
    if (on.inversion && (result = run(kInversionFailed, [&] { return p.InvertImage(); })) != kSuccess)
        return result;
    // The gamma step's result is passed over: an unusable gamma leaves the image without it.
    if (on.gamma && !runUncoded([&] { p.GammaCorrection(toSingle(q.gamma)); }))
        return kInvalidArgument;
    // Flip and rotation, like gamma, report failure only through an exception, which becomes
    // kInvalidArgument.
    if (on.flip && !runUncoded([&] { p.ImageFlip(q.flip); }))
        return kInvalidArgument;
    if (on.rotation && !runUncoded([&] { p.RotateImage(q.rotation); }))
        return kInvalidArgument;
    // The copy back runs last, only after every switched-on step has succeeded.
    if (!runUncoded([&] { p.CopyBackProcessedImageToOriginalSourceBuffer(); }))
        return kInvalidArgument;
    return kSuccess;
}

} // namespace

int Proc_LoadBuffer(std::uint16_t* image, int width, int height, int bitDepth, const std::uint16_t* mask)
{
    try
    {
        // The old instance is dropped first. A refused or failed load therefore leaves no
        // instance, and both start functions return kInvalidArgument until a load succeeds.
        gInstance.reset();
        if (image == nullptr || mask == nullptr)
            return kInvalidArgument;
        if (bitDepth != 8 && bitDepth != 16)
            return kInvalidArgument;
        // Only 8 and 16 get this far; each maps to its CProcessing buffer depth.
        const _tProcBufferBitDepth depth = bitDepth == 8 ? PROC_BUFFER_8BIT : PROC_BUFFER_16BIT;
        // Width and height are not checked here. Any exception from the constructor is caught
        // below.
        gInstance = std::make_unique<CProcessing>(width, height, depth, image, true, mask);
        return kSuccess;
    }
    catch (...)
    {
        gInstance.reset();
        return kInvalidArgument;
    }
}

int Proc_SetProcessingStep(bool histogramStretching, bool sharpness, bool contrast, bool displayEnhancement,
                           bool inversion, bool gamma, bool flip, bool rotation)
{
    gSwitches = {histogramStretching, sharpness, contrast, displayEnhancement,
                 inversion,           gamma,     flip,     rotation};
    gSwitchesSet = true;
    return kSuccess;
}

int Proc_SetProcessingParameters(double histogramLower, double histogramUpper, double sharpness1,
                                 double sharpness2, double contrast1, double contrast2, double contrast3,
                                 double displayCurve, double displayTranslation, double displaySaturation,
                                 double gamma, int flip, int rotation)
{
    // A refused call writes no slot, so the earlier parameters and this chain's set flag stay as
    // they were.
    if (!parametersValid(histogramLower, histogramUpper, gamma, flip, rotation))
        return kInvalidArgument;
    Parameters& q = gParameters;
    q.histogramLower = histogramLower;
    q.histogramUpper = histogramUpper;
    q.sharpness1 = sharpness1;
    q.sharpness2 = sharpness2;
    q.contrast1 = contrast1;
    q.contrast2 = contrast2;
    q.contrast3 = contrast3;
    q.displayCurve = displayCurve;
    q.displayTranslation = displayTranslation;
    q.displaySaturation = displaySaturation;
    q.gamma = gamma;
    q.flip = flip;
    q.rotation = rotation;
    gFirstParametersSet = true;
    return kSuccess;
}

// Only the thresholds, gamma, flip and rotation are checked here. The mean sizes, K and sigmas
// reach AddSharpness2 exactly as given.
int Proc_SetProcessingParameters1(double histogramLower, double histogramUpper, int meanMaskSizeBF,
                                  int meanMaskSizeHF, double sharpnessK, double sigmaBF, double sigmaHF,
                                  double contrast, double brightness, double displayCurve,
                                  double displayTranslation, double displaySaturation, double gamma, int flip,
                                  int rotation)
{
    if (!parametersValid(histogramLower, histogramUpper, gamma, flip, rotation))
        return kInvalidArgument;
    Parameters& q = gParameters;
    q.histogramLower = histogramLower;
    q.histogramUpper = histogramUpper;
    q.meanMaskSizeBF = meanMaskSizeBF;
    q.meanMaskSizeHF = meanMaskSizeHF;
    q.sharpnessK = sharpnessK;
    q.sigmaBF = sigmaBF;
    q.sigmaHF = sigmaHF;
    q.contrast = contrast;
    q.brightness = brightness;
    q.displayCurve = displayCurve;
    q.displayTranslation = displayTranslation;
    q.displaySaturation = displaySaturation;
    q.gamma = gamma;
    q.flip = flip;
    q.rotation = rotation;
    gSecondParametersSet = true;
    return kSuccess;
}

int Proc_StartProcessing()
{
    try
    {
        // An exception thrown outside a step's own guard becomes kInvalidArgument.
        return startProcessing(Chain::First);
    }
    catch (...)
    {
        return kInvalidArgument;
    }
}

int Proc_StartProcessing1()
{
    try
    {
        return startProcessing(Chain::Second);
    }
    catch (...)
    {
        return kInvalidArgument;
    }
}

// Copies the code's text and its terminating zero into text, and writes nothing if size is too
// small. For example, code -2 gives "Histogram processing error", which is 26 characters, so size
// must be at least 27.
int Proc_GetErrorDesciption(int code, char* text, int size)
{
    // Positive codes and codes below kInversionFailed have no text.
    if (code > kSuccess || code < kInversionFailed || text == nullptr)
        return kInvalidArgument;
    const char* message = kCodeTexts[-code];
    const int length = static_cast<int>(std::strlen(message));
    // The text needs length + 1 bytes, so size must be larger than the length.
    if (length >= size)
        return kInvalidArgument;
    std::memcpy(text, message, static_cast<std::size_t>(length) + 1);
    return kSuccess;
}
