/*
 * Holds the clock tool's English texts keyed by OstelStringId and serves them through one shared
 * winui::Translator.
 */
#include "clock_tool/OstelStrings.h"

namespace ardeno {

namespace {

// An ampersand marks the next letter as the control's keyboard mnemonic; \n breaks a line in a
// message box.
constexpr winui::TextEntry kEnglish[] = {
    {kOstelCaption, "Set Timelapse Camera Date and Time"},
    {kOstelDriveLabel, "Select Drive Letter for  USB Flash Drive"},
    {kOstelInterval, "Set Custom Time Interval"},
    {kOstelHours, "&Hours"},
    {kOstelMinutes, "&Minutes"},
    {kOstelSeconds, "&Seconds"},
    {kOstel50Hz, "&50Hz"},
    {kOstel60Hz, "&60Hz"},
    {kOstelNoBanding, "&None"},
    {kOstelLowLight, "Low Light Record Option"},
    {kOstelLowLightOn, "ON"},
    {kOstelLowLightOff, "OFF"},
    {kOstelDarker, "Darker"},
    {kOstelLighter, "Lighter"},
    {kOstelLowLightCutoff, "Low Light Cutoff"},
    {kOstelOk, "OK"},
    {kOstelCancel, "Cancel"},
    {kOstelWritten, "Camera Setup Successfully Written"},
    {kOstelSuccess, "Success"},
    {kOstelNoCameraFolder,
     "Could not create directory for Camera Settings\nPlease make sure you have selected the flash drive\n"
     "and connected it to the PC"},
    {kOstelError, "Error"},
};

}  // namespace

winui::Translator& OstelStrings() {
    // Built from the table on the first call and shared afterwards; C++ makes this static's first
    // initialisation thread-safe.
    static winui::Translator translator(kEnglish);
    return translator;
}

}  // namespace ardeno
