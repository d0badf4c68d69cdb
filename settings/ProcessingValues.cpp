// ProcessingValues: the values one bank of "processing.ini" holds, as one record, and the bank's keys.
#include "settings/ProcessingValues.h"

namespace
{
// The default's type must be the member's: a mismatch does not compile.
template <typename T>
ProcessingValues::Key KeyOf(const char* pszName, T ProcessingValues::*member, T defaultValue)
{
    // T is deduced from both the member pointer and the default, and it picks the variant's
    // alternative: for example, ("Processing/Contrast", &V::m_dContrast, 1.1) gives T = double and
    // so a Field<double> holding &m_dContrast and 1.1.
    return ProcessingValues::Key{pszName, ProcessingValues::Key::Field<T>{member, defaultValue}};
}
} // namespace

// The names are the file's own, spellings included ("Treshold", "Sharpeness", "SizeMeanOfMask").
const std::vector<ProcessingValues::Key>& ProcessingValues::Keys()
{
    using V = ProcessingValues;
    // A function-local static is built once, on the first call; the language makes that first
    // build safe when threads race to it. The defaults here are not the member initializers:
    // AutoScan, sharpness and inversion are on, Contrast is 1.1 against 1.0, and Gamma is 1.5
    // against 1.0. So Keys' defaults do not give the neutral default record.
    static const std::vector<Key> keys{
        KeyOf("General/AutoScan", &V::m_bAutoScan, true),
        KeyOf("Processing/EnableHistoStretching", &V::m_bEnableHistoStretching, false),
        KeyOf("Processing/EnableSharpnessEnhancement", &V::m_bEnableSharpnessEnhancement, true),
        KeyOf("Processing/EnableContrastEnhancement", &V::m_bEnableContrastEnhancement, false),
        KeyOf("Processing/EnableDisplayEnhancement", &V::m_bEnableDisplayEnhancement, false),
        KeyOf("Processing/EnableInvertImage", &V::m_bEnableInvertImage, true),
        KeyOf("Processing/EnableGammaCorrection", &V::m_bEnableGammaCorrection, false),
        KeyOf("Processing/EnableImageFlip", &V::m_bEnableImageFlip, false),
        KeyOf("Processing/EnableImageRotation", &V::m_bEnableImageRotation, false),
        KeyOf("Processing/HistoStretchLowerTreshold", &V::m_dHistoStretchLowerTreshold, 0.0),
        KeyOf("Processing/HistoStretchUpperTreshold", &V::m_dHistoStretchUpperTreshold, 0.0),
        KeyOf("Processing/SharpnessSizeMeanOfMaskBF", &V::m_nSharpnessSizeOfMeanMaskBF, 30),
        KeyOf("Processing/SharpnessSizeMeanOfMaskHF", &V::m_nSharpnessSizeOfMeanMaskHF, 30),
        KeyOf("Processing/SharpnessK", &V::m_dSharpnessK, 4.0),
        KeyOf("Processing/SharpenessSigmaOfGaussianMaskBF", &V::m_dSharpenessSigmaOfGaussianMaskBF, 0.55),
        KeyOf("Processing/SharpenessSigmaOfGaussianMaskHF", &V::m_dSharpenessSigmaOfGaussianMaskHF, 0.8),
        KeyOf("Processing/Contrast", &V::m_dContrast, 1.1),
        KeyOf("Processing/Brightness", &V::m_dBrightness, 0.0),
        KeyOf("Processing/DisplayEnhancementCurve", &V::m_dDisplayEnhancementCurve, 0.45),
        KeyOf("Processing/DisplayEnhancementTranslation", &V::m_dDisplayEnhancementTranslation, 0.65),
        KeyOf("Processing/DisplayEnhancementSaturation", &V::m_dDisplayEnhancementSaturation, 0.0),
        KeyOf("Processing/Gamma", &V::m_dGamma, 1.5),
        KeyOf("Processing/Flip", &V::m_nFlip, 0),
        KeyOf("Processing/Rotation", &V::m_nRotation, 0),
    };
    // The vector has 24 entries, one for each of the 24 members. The reference stays valid for the
    // rest of the program, and every caller sees the same order.
    return keys;
}
