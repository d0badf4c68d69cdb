// The dialog's sensor tab without a sensor to show, or with more sensors than it has places for:
// the page stays as the form built it and nothing on it reaches a sensor.
#include "source/GuiParameters.h"
#include "tests/ui/InitialisedSource.h"
#include "ui/MainForm.h"
#include "ui/QT_UI.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace
{

struct UnfilledCase
{
    const char* pszName;
    int nSensors;
    bool bSetup;
};

class SensorTabUnfilled : public qvtest::InitialisedSource, public ::testing::WithParamInterface<UnfilledCase>
{
};

// Three entries stand for "more than two": they name no sensor, so any call on one would crash. In
// acquisition mode the dialog asks every sensor for its flat field, so they are shown in setup only.
TEST_P(SensorTabUnfilled, ThePageStaysAsTheFormBuiltItAndIsNotConnected)
{
    const UnfilledCase& c = GetParam();
    GuiParameters parameters;
    for (int i = 0; i < c.nSensors; ++i)
        parameters.m_vecDeviceParameters.emplace_back(nullptr);
    QT_UI ui(m_pSource.get());
    TW_USERINTERFACE data{};
    data.ShowUI = 1;
    ASSERT_EQ(ui.DisplayTWAINGUI(data, c.bSetup, false, &parameters), TWRC_SUCCESS);
    MainForm* pDialog = ui.Dialog();
    ASSERT_NE(pDialog, nullptr);

    for (const char* pszCombo :
         {"comboBoxBinning", "comboBoxGain", "comboBoxXvisDetectionThreshold", "comboBoxDoseOptimization"})
        EXPECT_EQ(pDialog->findChild<QComboBox*>(pszCombo)->count(), 0) << pszCombo;
    EXPECT_EQ(pDialog->findChild<QLabel*>("labelDeviceName")->text(), "TextLabel");
    EXPECT_EQ(pDialog->findChild<QLabel*>("labelSerialNumber")->text(), "TextLabel");

    // No slot runs: the setup's Save stays disabled, and switching, Apply and Cancel touch nothing.
    pDialog->findChild<QSpinBox*>("spinBoxIntegrationTime")->setValue(42);
    pDialog->findChild<QRadioButton*>("radioButtonSensor2")->click();
    pDialog->findChild<QPushButton*>("pushButtonApply")->click();
    pDialog->findChild<QPushButton*>("pushButtonCancel")->click();
    if (c.bSetup)
    {
        EXPECT_FALSE(pDialog->findChild<QPushButton*>("pPushButton_Save")->isEnabled());
    }
    EXPECT_EQ(pDialog->findChild<QLabel*>("labelDeviceName")->text(), "TextLabel");
    ui.DestroyTWAINGUI();
}

INSTANTIATE_TEST_SUITE_P(Cases, SensorTabUnfilled,
                         ::testing::Values(UnfilledCase{"NoSensor", 0, false},
                                           UnfilledCase{"NoSensorSetup", 0, true},
                                           UnfilledCase{"ThreeSensorsSetup", 3, true}),
                         [](const ::testing::TestParamInfo<UnfilledCase>& info)
                         { return std::string(info.param.pszName); });

} // namespace
