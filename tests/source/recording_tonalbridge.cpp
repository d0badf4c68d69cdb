// A stand-in for the processing bridge that records what each run receives, can fail on demand,
// and changes pixels only in two visible ways: inversion (4095 - value) and rotation.
#include "tests/source/recording_tonalbridge.h"

#include "bridge/tonalbridge.h"

#include <cstdint>
#include <cstring>
#include <vector>

// The control functions use the bridge header's export macro so dlsym finds them by name in the
// built library.
#define FAKE_BRIDGE_EXPORT TONALBRIDGE_EXPORT

namespace
{
// Buffer and shape from the last Proc_LoadBuffer, used by the next start.
std::uint16_t* g_pImage = nullptr;
int g_nWidth = 0;
int g_nHeight = 0;
int g_nDepth = 0;
bool g_bMask = false;
// Collects switches and values between calls; each start copies it into its record.
FakeBridgeRun g_Pending{};
std::vector<FakeBridgeRun> g_vecRuns;
// Code and count of the upcoming starts that are to fail; each failing start uses up one.
int g_nFailCode = 0;
int g_nFailCount = 0;

// Rotation 0, 1, 2: a quarter, half and three-quarter turn clockwise.
void Rotate(int nRotation)
{
    const int w = g_nWidth;
    const int h = g_nHeight;
    // The source is copied first, because the turn writes into the same buffer it reads.
    std::vector<std::uint16_t> source(g_pImage, g_pImage + static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const std::uint16_t value = source[static_cast<std::size_t>(y) * w + x];
            std::size_t target = 0;
            if (nRotation == 0) // result is h wide and w high
                target = static_cast<std::size_t>(x) * h + (h - 1 - y);
            else if (nRotation == 1)
                target = static_cast<std::size_t>(h - 1 - y) * w + (w - 1 - x);
            else
                target = static_cast<std::size_t>(w - 1 - x) * h + y;
            g_pImage[target] = value;
        }
}
} // namespace

int Proc_LoadBuffer(std::uint16_t* pImage, int nWidth, int nHeight, int nDepth, const std::uint16_t* pMask)
{
    g_pImage = pImage;
    g_nWidth = nWidth;
    g_nHeight = nHeight;
    g_nDepth = nDepth;
    // The shape is recorded even when the call is refused. Success needs an image, a mask, and a
    // depth of 8 or 16.
    g_bMask = pMask != nullptr;
    return pImage != nullptr && pMask != nullptr && (nDepth == 8 || nDepth == 16) ? 0 : -1;
}

int Proc_SetProcessingStep(bool b0, bool b1, bool b2, bool b3, bool b4, bool b5, bool b6, bool b7)
{
    const bool steps[8] = {b0, b1, b2, b3, b4, b5, b6, b7};
    for (int i = 0; i < 8; ++i)
        g_Pending.bSteps[i] = steps[i];
    // Only stored for the next start; always accepted.
    return 0;
}

int Proc_SetProcessingParameters1(double dLower, double dUpper, int nMaskBF, int nMaskHF, double dK,
                                  double dSigmaBF, double dSigmaHF, double dContrast, double dBrightness,
                                  double dCurve, double dTranslation, double dSaturation, double dGamma,
                                  int nFlip, int nRotation)
{
    // The real bridge's checks, so that a refused value fails here as it would there.
    if (dLower < 0.0 || dLower > 100.0 || dUpper < 0.0 || dUpper > 100.0 || !(dGamma > 0.0) ||
        static_cast<unsigned>(nFlip) > 1 || static_cast<unsigned>(nRotation) > 2)
        return -1;
    // The casts to unsigned turn negative nFlip or nRotation into huge values, so one comparison
    // rejects both ends, and !(dGamma > 0.0) also rejects NaN. A refused call leaves the earlier
    // pending values in place.
    g_Pending.dLower = dLower;
    g_Pending.dUpper = dUpper;
    g_Pending.nMaskBF = nMaskBF;
    g_Pending.nMaskHF = nMaskHF;
    g_Pending.dK = dK;
    g_Pending.dSigmaBF = dSigmaBF;
    g_Pending.dSigmaHF = dSigmaHF;
    g_Pending.dContrast = dContrast;
    g_Pending.dBrightness = dBrightness;
    g_Pending.dCurve = dCurve;
    g_Pending.dTranslation = dTranslation;
    g_Pending.dSaturation = dSaturation;
    g_Pending.dGamma = dGamma;
    g_Pending.nFlip = nFlip;
    g_Pending.nRotation = nRotation;
    return 0;
}

int Proc_StartProcessing1()
{
    FakeBridgeRun run = g_Pending;
    run.nWidth = g_nWidth;
    run.nHeight = g_nHeight;
    run.nDepth = g_nDepth;
    run.bMask = g_bMask;
    run.nResult = 0;
    // A failing start records its code but leaves the buffer untouched.
    if (g_nFailCount > 0)
    {
        --g_nFailCount;
        run.nResult = g_nFailCode;
    }
    else
    {
        const std::size_t nPixels = static_cast<std::size_t>(g_nWidth) * g_nHeight;
        // Inversion runs before rotation, the order the tests' expected pixels follow.
        if (run.bSteps[4])
            for (std::size_t i = 0; i < nPixels; ++i)
                g_pImage[i] = static_cast<std::uint16_t>(4095 - g_pImage[i]);
        if (run.bSteps[7])
            Rotate(run.nRotation);
    }
    g_vecRuns.push_back(run);
    return run.nResult;
}

int Proc_GetErrorDesciption(int nCode, char* pszText, int nSize)
{
    const char* pszMessage = nCode == -4 ? "Contrast processing error" : "Invalid argument";
    // The buffer must hold the message plus its NUL; "Contrast processing error" has 25
    // characters, so nSize must be at least 26.
    if (pszText == nullptr || nSize <= static_cast<int>(std::strlen(pszMessage)))
        return -1;
    std::strcpy(pszText, pszMessage);
    return 0;
}

FAKE_BRIDGE_EXPORT void FakeBridge_Reset()
{
    // The pending switches and values and the buffer state are kept; only the records and failures
    // are cleared.
    g_vecRuns.clear();
    g_nFailCode = 0;
    g_nFailCount = 0;
}

FAKE_BRIDGE_EXPORT void FakeBridge_FailStarts(int nCode, int nCount)
{
    g_nFailCode = nCode;
    g_nFailCount = nCount;
}

FAKE_BRIDGE_EXPORT int FakeBridge_RunCount()
{
    return static_cast<int>(g_vecRuns.size());
}

FAKE_BRIDGE_EXPORT int FakeBridge_GetRun(int nIndex, FakeBridgeRun* pRun)
{
    // Returns 0 for an index outside the records or a null target, and 1 after copying.
    if (nIndex < 0 || nIndex >= static_cast<int>(g_vecRuns.size()) || pRun == nullptr)
        return 0;
    *pRun = g_vecRuns[static_cast<std::size_t>(nIndex)];
    return 1;
}
