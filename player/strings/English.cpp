// The player's texts in English, the first language and the one every other
// table falls back to.
#include "player/strings/PlayerStrings.h"

namespace ardeno::strings {

namespace {

// Each row pairs an id from StringIds.h with its English text, and a '&' marks the next letter as
// the control's access key. The Fmt and Msg rows are printf formats whose conversions the callers
// fill in order, so a translation must keep every conversion and its order. For example,
// kFmtElapsedClock with 1, 5, 7 gives "1:05:07", because %2.2d pads to two digits with zeros, and
// kFmtZoomFraction with 5 gives "Zoom = 0.5". kFmtElapsedDays breaks into two lines at its "\n".
// The filter rows hold a description and a pattern split by '|'.
constexpr winui::TextEntry kTexts[] = {
    {kStrError, "Error"},

    {kMsgNoCameraFolder,
     "Could not create directory for Camera Settings.  Please make sure you have selected the USB flash drive and "
     "connected it to the PC"},
    {kMsgNotFound, "File Not Found"},
    {kMsgUnknownFormat, "Unknown Format"},
    {kMsgNoFrames, "File Does Not Contain Any Frames"},
    {kMsgOk, "OK"},
    {kMsgSaveFailed, "The frame could not be saved as %s.\n\n%s"},
    {kMsgErrorOpening, "Error opening %s"},

    {kAboutCaption, "About"},
    {kAboutProductName, "Viewer for TKC Cameras"},
    {kAboutVersion, "Version %d.%d.%d.%d"},
    {kAboutMaker, "Plays the recordings of the TKC time-lapse cameras"},
    {kAboutOk, "OK"},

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

    {kMainTitle, "Velmor Video Player"},
    {kMainNone, "[none]"},
    {kMainSpeed, "Speed"},
    {kMainStatistics, "Statistics"},
    {kMainCaptureInterval, "Capture Interval"},
    {kMainShutdownDelay, "Shutdown Delay"},
    {kMainElapsedTime, "Elapsed Time"},
    {kMainEventNumber, "Event Number"},
    {kMainDateTime, "Date/Time"},
    {kMainMotionSearch, "Motion Search"},
    {kMainThreshold, "Threshold"},
    {kMainSearchInactive, "Search Inactive"},
    {kMainSearchForward, "Search Forward"},
    {kMainSearchBackward, "Search Backward"},
    {kMainFound, "Found"},
    {kMainSeek, "Seek"},
    {kMainPlayList, "PlayList"},
    {kMainPrevious, "&Previous"},
    {kMainNext, "&Next"},
    {kMainClear, "&Clear"},

    {kMenuFile, "&File"},
    {kMenuOpen, "&Open"},
    {kMenuSaveCurrent, "&Save Current"},
    {kMenuExit, "&Exit"},
    {kMenuOptions, "&Options"},
    {kMenuCameraSettings, "&Camera Settings"},
    {kMenuEmbedTimestamp, "&Embed Timestamp"},
    {kMenuDeblock, "Deblock"},
    {kMenuHelp, "&Help"},
    {kMenuAbout, "&About"},
    {kMenuZoom1X, "1X zoom"},
    {kMenuZoom2X, "2X zoom"},
    {kMenuZoomVar, "Var zoom"},

    {kHintStop, "Stop"},
    {kHintPause, "Pause"},
    {kHintPlayBackward, "Play Backward"},
    {kHintBackward1Frame, "Backward 1 Frame"},
    {kHintForward1Frame, "Forward 1 Frame"},
    {kHintPlayForward, "Play Forward"},
    {kHintPrevEvent, "Prev Event"},
    {kHintNextEvent, "Next Event"},
    {kHintSearchBackward, "Search Baclward"},
    {kHintStopSearch, "Stop Search"},
    {kHintSearchForward, "Search Forward"},

    {kFmtFrameSize, "%dx%d"},
    {kFmtFrames, "Frames = %d"},
    {kFmtFrame, "Frame %d"},
    {kFmtZoomVariable, "Zoom = Variable"},
    {kFmtZoomWhole, "Zoom = %d"},
    {kFmtZoomFraction, "Zoom = 0.%d"},
    {kFmtElapsedClock, "%d:%2.2d:%2.2d"},
    {kFmtElapsedDays, "days: %d\n%d:%2.2d:%2.2d"},
    {kFmtEventOf, "%d of %d"},
    {kFmtCaptureInterval, "%2.2d:%2.2d:%2.2d"},
    {kFmtStreamElapsed, "Elapsed: %2d:%2.2d:%2.2d.%2.2d"},
    {kFmtLastGood, "Last 2 good at = 0x%x, 0x%x"},

    {kDlgOpenTitle, "Open"},
    {kDlgOpenFilter, "AVI|*.avi"},
    {kDlgSaveTitle, "Save As"},
    {kDlgSaveFilter, "JPG|*.JPG"},
};

}  // namespace

// Hands out the whole table as a span. The array is constexpr at namespace scope and so has static
// storage duration, which keeps the span valid for the program's life. PlayerStrings gives this
// table to the translator's constructor rather than to SetTable, as it does with the other
// languages.
std::span<const winui::TextEntry> EnglishTexts() {
    // The array converts implicitly to a span of const entries and takes its size from the array
    // type, so adding or removing rows needs no change here.
    return kTexts;
}

}  // namespace ardeno::strings
