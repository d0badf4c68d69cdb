// ProcessingValues: the values one bank of "processing.ini" holds, as one record, and the bank's keys.
#pragma once

#include <variant>
#include <vector>

// The automatic-scan switch, the eight processing steps in the order they run, and the steps'
// parameters in the order the bridge takes them. CSettings holds the loaded bank's record, the
// dialog's snapshot copies it whole and the processing step reads it.
//
// A default record is neutral: every step off, and parameters that the bridge accepts, so that a
// run with it changes nothing but what the caller switches on (the rotation alone, when a failed
// run must still turn the image).
//
// Plain value; no thread of its own.
struct ProcessingValues
{
    bool m_bAutoScan = false;
    bool m_bEnableHistoStretching = false;
    bool m_bEnableSharpnessEnhancement = false;
    bool m_bEnableContrastEnhancement = false;
    bool m_bEnableDisplayEnhancement = false;
    bool m_bEnableInvertImage = false;
    bool m_bEnableGammaCorrection = false;
    bool m_bEnableImageFlip = false;
    bool m_bEnableImageRotation = false;
    double m_dHistoStretchLowerTreshold = 0.0;
    double m_dHistoStretchUpperTreshold = 0.0;
    int m_nSharpnessSizeOfMeanMaskBF = 30;
    int m_nSharpnessSizeOfMeanMaskHF = 30;
    double m_dSharpnessK = 4.0;
    double m_dSharpenessSigmaOfGaussianMaskBF = 0.55;
    double m_dSharpenessSigmaOfGaussianMaskHF = 0.8;
    double m_dContrast = 1.0;
    double m_dBrightness = 0.0;
    double m_dDisplayEnhancementCurve = 0.45;
    double m_dDisplayEnhancementTranslation = 0.65;
    double m_dDisplayEnhancementSaturation = 0.0;
    double m_dGamma = 1.0;
    int m_nFlip = 0;     // the flip direction: 0 or 1
    int m_nRotation = 0; // 0, 1, 2, 3: no turn, 90, 180, 270 degrees

    // One banked key of "processing.ini": its name in the factory bank ("<group>/<key>"; a user bank
    // adds "_<bank>"), the member that holds it and its default, typed as the member is, which is
    // the type the file is written with.
    struct Key
    {
        template <typename T> struct Field
        {
            T ProcessingValues::*member;
            T defaultValue;
        };
        const char* pszName;
        std::variant<Field<bool>, Field<int>, Field<double>> field;
    };
    // Every member's key, in the file's order: the one place that names them.
    static const std::vector<Key>& Keys();
};
