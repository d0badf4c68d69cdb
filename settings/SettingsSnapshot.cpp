// A copy of every value a CSettings object holds in memory, and of the bank it records as current.
#include "settings/SettingsSnapshot.h"

#include "settings/CSettings.h"

#include <QString>
#include <QVariant>

SettingsSnapshot SettingsSnapshot::Take(CSettings& settings)
{
    SettingsSnapshot snapshot;
    snapshot.m_bAutoScan = settings.getAutoScan();
    snapshot.m_bEnableHistoStretching = settings.getEnableHistoStretching();
    snapshot.m_bEnableSharpnessEnhancement = settings.getEnableSharpnessEnhancement();
    snapshot.m_bEnableContrastEnhancement = settings.getEnableContrastEnhancement();
    snapshot.m_bEnableDisplayEnhancement = settings.getEnableDisplayEnhancement();
    snapshot.m_bEnableInvertImage = settings.getEnableInvertImage();
    snapshot.m_bEnableGammaCorrection = settings.getEnableGammaCorrection();
    snapshot.m_bEnableImageFlip = settings.getEnableImageFlip();
    snapshot.m_bEnableImageRotation = settings.getEnableImageRotation();
    snapshot.m_dHistoStretchLowerTreshold = settings.getHistoStretchLowerTreshold();
    snapshot.m_dHistoStretchUpperTreshold = settings.getHistoStretchUpperTreshold();
    snapshot.m_nSharpnessSizeOfMeanMaskBF = settings.getSharpnessSizeOfMeanMaskBF();
    snapshot.m_nSharpnessSizeOfMeanMaskHF = settings.getSharpnessSizeOfMeanMaskHF();
    snapshot.m_dSharpnessK = settings.getSharpnessK();
    snapshot.m_dSharpenessSigmaOfGaussianMaskBF = settings.getSharpenessSigmaOfGaussianMaskBF();
    snapshot.m_dSharpenessSigmaOfGaussianMaskHF = settings.getSharpenessSigmaOfGaussianMaskHF();
    snapshot.m_dContrast = settings.getContrast();
    snapshot.m_dBrightness = settings.getBrightness();
    snapshot.m_dDisplayEnhancementCurve = settings.getDisplayEnhancementCurve();
    snapshot.m_dDisplayEnhancementTranslation = settings.getDisplayEnhancementTranslation();
    snapshot.m_dDisplayEnhancementSaturation = settings.getDisplayEnhancementSaturation();
    snapshot.m_dGamma = settings.getGamma();
    snapshot.m_nFlip = settings.getFlip();
    snapshot.m_nRotation = settings.getRotation();
    snapshot.m_bXferCountInfinite = settings.getXferCountInfinite();
    snapshot.m_nXferCount = settings.getXferCount();
    snapshot.m_nCurrentBank = settings.LoadParameter(CSettings::CurrentBankKey()).toInt();
    return snapshot;
}

void SettingsSnapshot::RestoreTo(CSettings& settings) const
{
    settings.setAutoScan(m_bAutoScan);
    settings.setEnableHistoStretching(m_bEnableHistoStretching);
    settings.setEnableSharpnessEnhancement(m_bEnableSharpnessEnhancement);
    settings.setEnableContrastEnhancement(m_bEnableContrastEnhancement);
    settings.setEnableDisplayEnhancement(m_bEnableDisplayEnhancement);
    settings.setEnableInvertImage(m_bEnableInvertImage);
    settings.setEnableGammaCorrection(m_bEnableGammaCorrection);
    settings.setEnableImageFlip(m_bEnableImageFlip);
    settings.setEnableImageRotation(m_bEnableImageRotation);
    settings.setHistoStretchLowerTreshold(m_dHistoStretchLowerTreshold);
    settings.setHistoStretchUpperTreshold(m_dHistoStretchUpperTreshold);
    settings.setSharpnessSizeOfMeanMaskBF(m_nSharpnessSizeOfMeanMaskBF);
    settings.setSharpnessSizeOfMeanMaskHF(m_nSharpnessSizeOfMeanMaskHF);
    settings.setSharpnessK(m_dSharpnessK);
    settings.setSharpenessSigmaOfGaussianMaskBF(m_dSharpenessSigmaOfGaussianMaskBF);
    settings.setSharpenessSigmaOfGaussianMaskHF(m_dSharpenessSigmaOfGaussianMaskHF);
    settings.setContrast(m_dContrast);
    settings.setBrightness(m_dBrightness);
    settings.setDisplayEnhancementCurve(m_dDisplayEnhancementCurve);
    settings.setDisplayEnhancementTranslation(m_dDisplayEnhancementTranslation);
    settings.setDisplayEnhancementSaturation(m_dDisplayEnhancementSaturation);
    settings.setGamma(m_dGamma);
    settings.setFlip(m_nFlip);
    settings.setRotation(m_nRotation);
    settings.setXferCountInfinite(m_bXferCountInfinite);
    settings.setXferCount(m_nXferCount);
    const QString currentBankKey = CSettings::CurrentBankKey();
    if (settings.LoadParameter(currentBankKey).toInt() != m_nCurrentBank)
        settings.SaveParameter(currentBankKey, m_nCurrentBank);
}
