#pragma once
// The clock tool's visible texts. It speaks English only, but its window
// takes its texts from a table as the player's windows do.
#include "winui/Translations.h"

namespace ardeno {

enum OstelStringId : int {
    kOstelCaption = 1,
    kOstelDriveLabel = 2,
    kOstelInterval = 3,
    kOstelHours = 4,
    kOstelMinutes = 5,
    kOstelSeconds = 6,
    kOstel50Hz = 7,
    kOstel60Hz = 8,
    kOstelNoBanding = 9,
    kOstelLowLight = 10,
    kOstelLowLightOn = 11,
    kOstelLowLightOff = 12,
    kOstelDarker = 13,
    kOstelLighter = 14,
    kOstelLowLightCutoff = 15,
    kOstelOk = 16,
    kOstelCancel = 17,
    kOstelWritten = 18,
    kOstelSuccess = 19,
    kOstelNoCameraFolder = 20,
    kOstelError = 21,
};

winui::Translator& OstelStrings();

}  // namespace ardeno
