// The exports of libtonalbridge.so: one image buffer run through a fixed chain of processing steps.
#pragma once

#include <cstdint>

#define TONALBRIDGE_EXPORT extern "C" __attribute__((visibility("default")))

// Every function returns 0 for success. -1: refused arguments, or no buffer, switches or parameters
// yet; -2 to -6: the histogram, sharpness, contrast, display-enhancement or inversion step failed.
// No exception leaves a function. The state is process-wide and unguarded: one caller at a time.

// Takes the image (width x height samples of bitDepth 8 or 16, 8-bit data packed one byte a sample)
// and the corner-zone mask (width x height values: non-zero in the active area, 0 in its cut corners,
// as the SDK's Sensa2_GetImageMaskCornerZone fills it) for the next start. Both stay the caller's;
// they are used only inside the start functions. Any earlier buffer is forgotten first, also when
// this call is refused.
TONALBRIDGE_EXPORT int Proc_LoadBuffer(std::uint16_t* image, int width, int height, int bitDepth,
                                       const std::uint16_t* mask);

// Switches the steps on or off, in the order of the chain.
TONALBRIDGE_EXPORT int Proc_SetProcessingStep(bool histogramStretching, bool sharpness, bool contrast,
                                              bool displayEnhancement, bool inversion, bool gamma, bool flip,
                                              bool rotation);

// Parameters of the first chain. Thresholds 0..100 per cent, gamma > 0, flip 0 or 1, rotation 0..2;
// anything else gives -1 and stores nothing.
TONALBRIDGE_EXPORT int Proc_SetProcessingParameters(double histogramLower, double histogramUpper,
                                                    double sharpness1, double sharpness2, double contrast1,
                                                    double contrast2, double contrast3, double displayCurve,
                                                    double displayTranslation, double displaySaturation,
                                                    double gamma, int flip, int rotation);

// Parameters of the second chain, checked as above.
TONALBRIDGE_EXPORT int Proc_SetProcessingParameters1(double histogramLower, double histogramUpper,
                                                     int meanMaskSizeBF, int meanMaskSizeHF,
                                                     double sharpnessK, double sigmaBF, double sigmaHF,
                                                     double contrast, double brightness, double displayCurve,
                                                     double displayTranslation, double displaySaturation,
                                                     double gamma, int flip, int rotation);

// Runs the switched-on steps over the loaded buffer and writes the result into it. A failing step
// ends the run with its code and leaves the buffer as it was; a failing gamma step is passed over.
TONALBRIDGE_EXPORT int Proc_StartProcessing();
TONALBRIDGE_EXPORT int Proc_StartProcessing1();

// Copies the text of a code (0 to -6) with its terminating zero into text when it fits in size bytes.
TONALBRIDGE_EXPORT int Proc_GetErrorDesciption(int code, char* text, int size);
