// GuiDeviceParameters: the dialog's handle on one open sensor.
#include "source/GuiDeviceParameters.h"

#include "source/QuorvikDevice.h"

// The pointer is stored unchecked and every method dereferences it, so it must point to a live
// sensor for the whole time this object is used.
GuiDeviceParameters::GuiDeviceParameters(QuorvikDevice* pDevice) : m_pDevice(pDevice) {}

std::string GuiDeviceParameters::GetDeviceName() const
{
    return GetSensa2DeviceName(m_pDevice->GetDeviceInfo());
}

tSensorType GuiDeviceParameters::GetDeviceType() const
{
    // The type comes from the same device information record as the name.
    return m_pDevice->GetDeviceInfo().eSensorType;
}

std::string GuiDeviceParameters::GetSerialNumber() const
{
    return m_pDevice->GetSerialNumber();
}

bool GuiDeviceParameters::IsFfcAvailable() const
{
    return m_pDevice->IsFfcLoaded();
}

_tDeviceParameters GuiDeviceParameters::GetParameters() const
{
    return m_pDevice->GetParameters();
}

bool GuiDeviceParameters::SetParameters(const _tDeviceParameters& parameters)
{
    return m_pDevice->SetParameters(parameters, true);
}

bool GuiDeviceParameters::SaveParameters(const _tDeviceParameters& parameters)
{
    return m_pDevice->SaveParameters(parameters);
}

bool GuiDeviceParameters::LoadParameters(_tDeviceParameters& parameters)
{
    return m_pDevice->LoadParameters(parameters);
}

bool GuiDeviceParameters::DownloadFfc(tSensa2FfcLocation eLocation)
{
    return m_pDevice->DownloadFfcFromFlash(eLocation);
}

std::string GuiDeviceParameters::GetFileError() const
{
    return m_pDevice->GetFileError();
}
