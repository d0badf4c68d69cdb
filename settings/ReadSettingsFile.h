// The reader of "settings.ini" (feature and debug switches) and the process-wide switches it sets.
#pragma once

#include "settings/FfcLocation.h"

// Debug copies of every transferred image go to the user's home folder.
extern bool gbSaveImagesToFile;
// The dialog lets the user choose how many images to acquire.
extern bool gbAllowGuiXferCountChange;
// 16-bit images are shifted left by four bits (12-bit data aligned on the most significant bit).
extern bool gbShift16bitMs;
// The flash location that the dialog downloads flat-field images from: 0 or 1.
extern tSensa2FfcLocation geFfcLocation;

// Reads "<application folder>/settings/settings.ini" into the switches above. A missing file changes
// nothing; a missing boolean key gives false; a missing or non-numeric "FfcBankIndex" keeps the
// current location, and a location other than 0 or 1 becomes 0. Runs on the application's thread
// during the process-wide set-up; the switches are read afterwards without a lock.
void ReadSettingsFile();
