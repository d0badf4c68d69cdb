// The record and control functions of the test stand-in for the processing bridge.
#pragma once

// What one Proc_StartProcessing1 received: the buffer's shape, the eight switches and the fifteen
// values of the last successful Proc_SetProcessingParameters1, and what it answered.
struct FakeBridgeRun
{
    int nWidth;
    int nHeight;
    int nDepth;
    bool bMask;
    bool bSteps[8];
    double dLower;
    double dUpper;
    int nMaskBF;
    int nMaskHF;
    double dK;
    double dSigmaBF;
    double dSigmaHF;
    double dContrast;
    double dBrightness;
    double dCurve;
    double dTranslation;
    double dSaturation;
    double dGamma;
    int nFlip;
    int nRotation;
    int nResult;
};

// Reached by tests through dlsym on the library the source loaded.
extern "C"
{
    typedef void (*tFakeBridge_Reset)();
    // The next nCount starts fail with nCode and leave the buffer untouched.
    typedef void (*tFakeBridge_FailStarts)(int nCode, int nCount);
    typedef int (*tFakeBridge_RunCount)();
    typedef int (*tFakeBridge_GetRun)(int nIndex, FakeBridgeRun* pRun);
}
