// MainForm: the flat-field download from the sensors' flash.
#include "ui/MainForm.h"

#include "logging/Log.h"

void MainForm::DownloadFfcFromFlash()
{
    logs::Log::getInstance()->Info("Enter MainForm::DownloadFfcFromFlash");
    // TODO: offer, sensor by sensor, to download the missing flat-field images, with Scan disabled
    // until every sensor has one.
}
