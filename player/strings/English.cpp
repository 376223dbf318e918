// The player's texts in English, the first language and the one every other
// table falls back to.
#include "player/strings/PlayerStrings.h"

namespace ardeno::strings {

namespace {

constexpr winui::TextEntry kTexts[] = {
    {kStrError, "Error"},

    {kMsgNoCameraFolder,
     "Could not create directory for Camera Settings.  Please make sure you have selected the USB flash drive and "
     "connected it to the PC"},

    {kSetregCaption, "Camera Settings"},
    {kSetregSwitch, "Switch"},
    {kSetregSwitch1, "&1"},
    {kSetregSwitch2, "&2"},
    {kSetregSwitch3, "&3"},
    {kSetregHours, "&Hours"},
    {kSetregMinutes, "&Minutes"},
    {kSetregSeconds, "&Seconds"},
    {kSetregBanding, "Banding Filter"},
    {kSetregBandingNone, "&None"},
    {kSetregBanding60, "&60 Hz"},
    {kSetregBanding50, "&50 Hz"},
    {kSetregLooping, "&Looping"},
    {kSetregExposureLock, "&Exposure Lock"},
    {kSetregIgnoreDark, "Ignore Dark Frames"},
    {kSetregFlashDrive, "&Flash Drive"},
    {kSetregSetTimeTo, "Set &Time to"},
    {kSetregSystemTime, "System Time"},
    {kSetregSystemTimePlus1, "System Time + 1 Min."},
    {kSetregSystemTimePlus5, "System Time + 5 Min."},
    {kSetregResolution, "Resolution"},
    {kSetregResolution1280, "1280 x 1024"},
    {kSetregResolution640, "640 x 480"},
    {kSetregResolution320, "320 x 240"},
    {kSetregOk, "&OK"},
    {kSetregCancel, "&Cancel"},
};

}  // namespace

std::span<const winui::TextEntry> EnglishTexts() {
    return kTexts;
}

}  // namespace ardeno::strings
