// GuiDeviceParameters: the dialog's handle on one open sensor.
#pragma once

#include "source/Sensa2Types.h"

#include <string>

class QuorvikDevice;

// A plain value that forwards every call to its sensor. The pointer is borrowed from the sensor
// set's list: it stays valid from the enabling that filled the dialog's record until the next
// opening, enabling or destruction of the source, and the dialog is destroyed before any of them.
class GuiDeviceParameters
{
public:
    explicit GuiDeviceParameters(QuorvikDevice* pDevice);

    // The name at the start of the sensor's device information.
    std::string GetDeviceName() const;
    tSensorType GetDeviceType() const;
    std::string GetSerialNumber() const;
    // The sensor's flat-field image is loaded into the SDK.
    bool IsFfcAvailable() const;
    _tDeviceParameters GetParameters() const;
    // Stores the record and applies it to the sensor.
    bool SetParameters(const _tDeviceParameters& parameters);
    // Writes the sensor's parameter file.
    bool SaveParameters(const _tDeviceParameters& parameters);
    bool LoadParameters(_tDeviceParameters& parameters);
    // Downloads the flat-field image from the sensor's flash, writes its file and loads it; true when
    // the sensor has it, also when its file could not be written (GetFileError then says why).
    bool DownloadFfc(tSensa2FfcLocation eLocation);
    // Why the last SaveParameters or DownloadFfc fell short, for the user; "" when it did not.
    std::string GetFileError() const;

    // The sensor itself, for comparing entries.
    QuorvikDevice* GetDevice() const { return m_pDevice; }

private:
    QuorvikDevice* m_pDevice;
};
