// The value copy of the settings that a cancelled setup dialog puts back: every setting, and the
// current bank recorded in the file.
#include "settings/SettingsSnapshot.h"

#include "settings/CSettings.h"
#include "tests/support/IniFile.h"
#include "tests/support/SettingsValues.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace
{

class SettingsSnapshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_env.AppFolder() + "processing_parameters");
        m_path = QString::fromStdString(m_env.AppFolder() + "processing_parameters/processing.ini");
    }
    // The current bank the file records, once the settings object that wrote it is gone.
    std::string StoredCurrentBank() const
    {
        return qvtest::ReadIniFile(m_path.toStdString())["Bank/CurrentProcessingtBank"];
    }

    qvtest::TempHome m_env;
    QString m_path;
};

// Each setting gets a value of its own, unlike its default and unlike every other setting's, so a
// setting that the copy left out, or put back into another one, shows.
void SetDistinctValues(CSettings& s, double base)
{
    const bool flag = base > 0;
    s.setAutoScan(!flag);
    s.setEnableHistoStretching(flag);
    s.setEnableSharpnessEnhancement(!flag);
    s.setEnableContrastEnhancement(flag);
    s.setEnableDisplayEnhancement(flag);
    s.setEnableInvertImage(!flag);
    s.setEnableGammaCorrection(flag);
    s.setEnableImageFlip(flag);
    s.setEnableImageRotation(flag);
    s.setHistoStretchLowerTreshold(base + 0.01);
    s.setHistoStretchUpperTreshold(base + 0.02);
    s.setSharpnessSizeOfMeanMaskBF(static_cast<int>(base) + 3);
    s.setSharpnessSizeOfMeanMaskHF(static_cast<int>(base) + 4);
    s.setSharpnessK(base + 0.05);
    s.setSharpenessSigmaOfGaussianMaskBF(base + 0.06);
    s.setSharpenessSigmaOfGaussianMaskHF(base + 0.07);
    s.setContrast(base + 0.08);
    s.setBrightness(base + 0.09);
    s.setDisplayEnhancementCurve(base + 0.10);
    s.setDisplayEnhancementTranslation(base + 0.11);
    s.setDisplayEnhancementSaturation(base + 0.12);
    s.setGamma(base + 0.13);
    s.setFlip(flag ? 1 : 0);
    s.setRotation(flag ? 3 : 2);
    s.setXferCountInfinite(flag);
    s.setXferCount(static_cast<int>(base) + 17);
}

TEST_F(SettingsSnapshotTest, PutsBackEverySettingAndTheRecordedBank)
{
    {
        CSettings settings(m_path);
        SetDistinctValues(settings, 100);
        const std::map<std::string, double> taken = qvtest::SettingValues(settings);
        const SettingsSnapshot snapshot = SettingsSnapshot::Take(settings);

        // What a dialog may do before it is cancelled: load a user bank, change every value.
        settings.LoadBank(2);
        SetDistinctValues(settings, -200);
        ASSERT_NE(qvtest::SettingValues(settings), taken);

        snapshot.RestoreTo(settings);
        EXPECT_EQ(qvtest::SettingValues(settings), taken);
    }
    EXPECT_EQ(StoredCurrentBank(), "0");
}

} // namespace
