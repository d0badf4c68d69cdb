// MainForm: the sensor tab (the open sensors and their acquisition parameters).
#include "ui/MainForm.h"

#include "logging/Log.h"

void MainForm::UpdateParamFromDevice()
{
    // TODO: fill the sensor tab from the sensors (names, serial numbers, types, parameters), select
    // the first sensor and connect the parameter widgets.
}

void MainForm::OnDeviceChanged(int nIndex)
{
    // TODO: show the parameters of the sensor at nIndex.
    (void)nIndex;
}

void MainForm::OnButtonApplyParams()
{
    // TODO: apply the edited parameters to the sensors and save them in their parameter files.
}
