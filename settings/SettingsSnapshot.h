// A copy of every value a CSettings object holds in memory, and of the bank it records as current.
#pragma once

class CSettings;

// CSettings owns its file and cannot be copied: this is its values alone, taken and put back through
// the getters and setters. The dialog takes one when it opens for setup, so that Cancel can undo
// what the user changed there.
//
// Plain value; used on the application's thread, as CSettings is.
class SettingsSnapshot
{
public:
    // Reads every value, and the current bank from the file (written with its default when missing).
    static SettingsSnapshot Take(CSettings& settings);
    // Sets every value back. The current bank is written back only when the file now records another
    // one, so that a cancelled bank load does not decide which bank the next source starts from.
    void RestoreTo(CSettings& settings) const;

private:
    bool m_bAutoScan = true;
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
    int m_nSharpnessSizeOfMeanMaskBF = 0;
    int m_nSharpnessSizeOfMeanMaskHF = 0;
    double m_dSharpnessK = 0.0;
    double m_dSharpenessSigmaOfGaussianMaskBF = 0.0;
    double m_dSharpenessSigmaOfGaussianMaskHF = 0.0;
    double m_dContrast = 0.0;
    double m_dBrightness = 0.0;
    double m_dDisplayEnhancementCurve = 0.0;
    double m_dDisplayEnhancementTranslation = 0.0;
    double m_dDisplayEnhancementSaturation = 0.0;
    double m_dGamma = 0.0;
    int m_nFlip = 0;
    int m_nRotation = 0;
    bool m_bXferCountInfinite = false;
    int m_nXferCount = 1;
    int m_nCurrentBank = 0;
};
