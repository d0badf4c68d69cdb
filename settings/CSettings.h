// The processing and acquisition settings kept in "processing.ini", with a factory bank and three user banks.
#pragma once

#include "settings/ProcessingValues.h"
#include "settings/SettingParameter.h"

#include <QHash>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <string>

// Holds one bank's processing values in memory at a time. Bank 0 is the factory bank (bare key
// names), banks 1 to 3 are user banks (key names with "_1" to "_3"). The bank loaded or saved last is
// recorded in the file and loaded again by the next object. Setters change memory only; SaveBank
// writes to the file. Missing keys are written back with their defaults when they are first read.
//
// Used on the application's thread only (source, sensor set, dialog); no lock.
class CSettings
{
public:
    // `fileName` is the full path of "processing.ini"; its folder must exist for the file to be written.
    explicit CSettings(const QString& fileName);
    virtual ~CSettings();

    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // The file's value of a registered key; a missing one is written with its default, which is
    // returned. An unregistered key gives the integer 0 and touches nothing.
    QVariant LoadParameter(const QString& key);
    // Writes a registered key; an unregistered key is ignored.
    void SaveParameter(const QString& key, const QVariant& value);

    // The keys of the file's bank group, for LoadParameter: the bank loaded or saved last, and the
    // name of user bank 1, 2 or 3.
    static QString CurrentBankKey();
    static QString UserBankNameKey(int bank);

    // Banks outside 0..3 are ignored: nothing is read or written.
    void LoadBank(int bank);
    // Writes the bank into the file at once; SaveError tells whether it got there.
    void SaveBank(int bank);
    void LoadCurrentBank();
    // Why the last SaveBank did not reach the file, for the user: "<path>: <reason>", with the group to
    // join when this user is outside the group that may change the shared data; "" when it did. The
    // values stay in memory, in use, either way.
    const std::string& SaveError() const { return m_strSaveError; }

    // The loaded bank's values as one record; the accessors below read and write its members.
    const ProcessingValues& GetProcessingValues() const { return m_Values; }
    void SetProcessingValues(const ProcessingValues& values) { m_Values = values; }

    bool getAutoScan() const { return m_Values.m_bAutoScan; }
    void setAutoScan(bool value) { m_Values.m_bAutoScan = value; }
    bool getEnableHistoStretching() const { return m_Values.m_bEnableHistoStretching; }
    void setEnableHistoStretching(bool value) { m_Values.m_bEnableHistoStretching = value; }
    bool getEnableSharpnessEnhancement() const { return m_Values.m_bEnableSharpnessEnhancement; }
    void setEnableSharpnessEnhancement(bool value) { m_Values.m_bEnableSharpnessEnhancement = value; }
    bool getEnableContrastEnhancement() const { return m_Values.m_bEnableContrastEnhancement; }
    void setEnableContrastEnhancement(bool value) { m_Values.m_bEnableContrastEnhancement = value; }
    bool getEnableDisplayEnhancement() const { return m_Values.m_bEnableDisplayEnhancement; }
    void setEnableDisplayEnhancement(bool value) { m_Values.m_bEnableDisplayEnhancement = value; }
    bool getEnableInvertImage() const { return m_Values.m_bEnableInvertImage; }
    void setEnableInvertImage(bool value) { m_Values.m_bEnableInvertImage = value; }
    bool getEnableGammaCorrection() const { return m_Values.m_bEnableGammaCorrection; }
    void setEnableGammaCorrection(bool value) { m_Values.m_bEnableGammaCorrection = value; }
    bool getEnableImageFlip() const { return m_Values.m_bEnableImageFlip; }
    void setEnableImageFlip(bool value) { m_Values.m_bEnableImageFlip = value; }
    bool getEnableImageRotation() const { return m_Values.m_bEnableImageRotation; }
    void setEnableImageRotation(bool value) { m_Values.m_bEnableImageRotation = value; }
    double getHistoStretchLowerTreshold() const { return m_Values.m_dHistoStretchLowerTreshold; }
    void setHistoStretchLowerTreshold(double value) { m_Values.m_dHistoStretchLowerTreshold = value; }
    double getHistoStretchUpperTreshold() const { return m_Values.m_dHistoStretchUpperTreshold; }
    void setHistoStretchUpperTreshold(double value) { m_Values.m_dHistoStretchUpperTreshold = value; }
    int getSharpnessSizeOfMeanMaskBF() const { return m_Values.m_nSharpnessSizeOfMeanMaskBF; }
    void setSharpnessSizeOfMeanMaskBF(int value) { m_Values.m_nSharpnessSizeOfMeanMaskBF = value; }
    int getSharpnessSizeOfMeanMaskHF() const { return m_Values.m_nSharpnessSizeOfMeanMaskHF; }
    void setSharpnessSizeOfMeanMaskHF(int value) { m_Values.m_nSharpnessSizeOfMeanMaskHF = value; }
    double getSharpnessK() const { return m_Values.m_dSharpnessK; }
    void setSharpnessK(double value) { m_Values.m_dSharpnessK = value; }
    double getSharpenessSigmaOfGaussianMaskBF() const { return m_Values.m_dSharpenessSigmaOfGaussianMaskBF; }
    void setSharpenessSigmaOfGaussianMaskBF(double value)
    {
        m_Values.m_dSharpenessSigmaOfGaussianMaskBF = value;
    }
    double getSharpenessSigmaOfGaussianMaskHF() const { return m_Values.m_dSharpenessSigmaOfGaussianMaskHF; }
    void setSharpenessSigmaOfGaussianMaskHF(double value)
    {
        m_Values.m_dSharpenessSigmaOfGaussianMaskHF = value;
    }
    double getContrast() const { return m_Values.m_dContrast; }
    void setContrast(double value) { m_Values.m_dContrast = value; }
    double getBrightness() const { return m_Values.m_dBrightness; }
    void setBrightness(double value) { m_Values.m_dBrightness = value; }
    double getDisplayEnhancementCurve() const { return m_Values.m_dDisplayEnhancementCurve; }
    void setDisplayEnhancementCurve(double value) { m_Values.m_dDisplayEnhancementCurve = value; }
    double getDisplayEnhancementTranslation() const { return m_Values.m_dDisplayEnhancementTranslation; }
    void setDisplayEnhancementTranslation(double value) { m_Values.m_dDisplayEnhancementTranslation = value; }
    double getDisplayEnhancementSaturation() const { return m_Values.m_dDisplayEnhancementSaturation; }
    void setDisplayEnhancementSaturation(double value) { m_Values.m_dDisplayEnhancementSaturation = value; }
    double getGamma() const { return m_Values.m_dGamma; }
    void setGamma(double value) { m_Values.m_dGamma = value; }
    int getFlip() const { return m_Values.m_nFlip; }
    void setFlip(int value) { m_Values.m_nFlip = value; }
    int getRotation() const { return m_Values.m_nRotation; }
    void setRotation(int value) { m_Values.m_nRotation = value; }
    int getXferCount() const { return m_nXferCount; }
    void setXferCount(int value) { m_nXferCount = value; }
    bool getXferCountInfinite() const { return m_bXferCountInfinite; }
    void setXferCountInfinite(bool value) { m_bXferCountInfinite = value; }

private:
    // The key's name in a bank: banked keys get "_<bank>" in user banks 1 to 3.
    QString GetProcessingKeyName(const QString& key, int bank) const;
    bool IsPrimaryKeyProcessingBank(const QString& key) const;
    // Every banked member's default, so the object is defined even when no bank gets loaded.
    void SetDefaultValues();
    // Calls f(bare key, default, member of m_Values) for each banked key, in the file's order.
    template <typename F> void ForEachBankedKey(F&& f);
    // Writes the store's changes to the file now: "" when they got there, else the text of SaveError.
    std::string WriteOut();

    std::string m_strPath; // the file's local path

    // Null when the file was skipped (not a regular file, or far too large): defaults, nothing saved.
    std::unique_ptr<QSettings> m_pQSettings;
    // The registry of known keys and their defaults.
    QHash<QString, SettingParameter> m_Parameters;

    ProcessingValues m_Values; // the loaded bank's

    bool m_bXferCountInfinite;
    int m_nXferCount;

    std::string m_strSaveError;
};
