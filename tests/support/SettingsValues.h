// Every value a CSettings object holds in memory, by its setting's name, as numbers, so that a test
// can tell which setting a change reached and that no other one moved.
#pragma once

#include "settings/CSettings.h"

#include <map>
#include <string>

namespace qvtest
{

// Each getter's result becomes a double, so a flag reads as 0 or 1. A test compares two maps,
// taken before and after a change, key by key to find the one value that moved. A setting that
// CSettings gains needs its own entry here, or a change to it goes unseen. The map iterates in key
// order, not in the order listed.
inline std::map<std::string, double> SettingValues(const CSettings& s)
{
    // If the same name were listed twice, the map's initialiser list would keep only the first
    // entry, and the second getter's value would never be compared.
    return {
        {"AutoScan", s.getAutoScan()},
        {"EnableHistoStretching", s.getEnableHistoStretching()},
        {"EnableSharpnessEnhancement", s.getEnableSharpnessEnhancement()},
        {"EnableContrastEnhancement", s.getEnableContrastEnhancement()},
        {"EnableDisplayEnhancement", s.getEnableDisplayEnhancement()},
        {"EnableInvertImage", s.getEnableInvertImage()},
        {"EnableGammaCorrection", s.getEnableGammaCorrection()},
        {"EnableImageFlip", s.getEnableImageFlip()},
        {"EnableImageRotation", s.getEnableImageRotation()},
        {"HistoStretchLowerTreshold", s.getHistoStretchLowerTreshold()},
        {"HistoStretchUpperTreshold", s.getHistoStretchUpperTreshold()},
        {"SharpnessSizeOfMeanMaskBF", s.getSharpnessSizeOfMeanMaskBF()},
        {"SharpnessSizeOfMeanMaskHF", s.getSharpnessSizeOfMeanMaskHF()},
        {"SharpnessK", s.getSharpnessK()},
        {"SharpenessSigmaOfGaussianMaskBF", s.getSharpenessSigmaOfGaussianMaskBF()},
        {"SharpenessSigmaOfGaussianMaskHF", s.getSharpenessSigmaOfGaussianMaskHF()},
        {"Contrast", s.getContrast()},
        {"Brightness", s.getBrightness()},
        {"DisplayEnhancementCurve", s.getDisplayEnhancementCurve()},
        {"DisplayEnhancementTranslation", s.getDisplayEnhancementTranslation()},
        {"DisplayEnhancementSaturation", s.getDisplayEnhancementSaturation()},
        {"Gamma", s.getGamma()},
        {"Flip", s.getFlip()},
        {"Rotation", s.getRotation()},
        {"XferCountInfinite", s.getXferCountInfinite()},
        {"XferCount", s.getXferCount()},
    };
}

} // namespace qvtest
