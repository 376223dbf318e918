// TfrmQXMain: the frame bitmap on screen, zoom, and what each frame shows
// (date, time, elapsed time or event number, the burnt-in timestamp).
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "player/BurnIn.h"
#include "player/PictureTexts.h"
#include "player/PictureView.h"
#include "player/PlayerCommands.h"
#include "player/Qxmain.h"
#include "player/diagnostics/Diags.h"
#include "player/strings/PlayerStrings.h"
#include "winui/Controls.h"

namespace ardeno {

using namespace strings;

// Every zoom change goes through here; the setting is stored first because ApplyZoom and
// CentreImage read settings_.nZoom, not a parameter.
void TfrmQXMain::SetZoom(int32_t zoom) {
    settings_.nZoom = zoom;
    ApplyZoom();
}

void TfrmQXMain::ApplyZoom() {
    // ZoomTextFor picks the form: 200 gives kWhole with 2, 50 gives kFraction with 50, and 0 or
    // below gives kVariable.
    const ZoomText text = ZoomTextFor(settings_.nZoom);
    switch (text.form) {
        case ZoomTextForm::kVariable:
            SetStatus(4, Tr(kFmtZoomVariable));
            break;
        case ZoomTextForm::kWhole:
            SetStatus(4, Strings()->Format(kFmtZoomWhole, text.value));
            break;
        case ZoomTextForm::kFraction:
            SetStatus(4, Strings()->Format(kFmtZoomFraction, text.value));
            break;
    }
    CentreImage();
}

void TfrmQXMain::CentreImage() {
    if (!picture_) return;
    // A stream's pictures at their own size (with the band below them when
    // it is on); otherwise the size of the last AVI recording opened (none:
    // 640 x 480).
    const DecodedFrame bitmap = kind_ == rkTkm ? ring_[0].Frame() : frame_.Frame();
    const RecordingInfo& info = avi_.Info();
    Size frame = info.width > 0 && info.height > 0 ? Size{info.width, info.height} : Size{};
    if ((kind_ == rkM4v || kind_ == rkTkm) && bitmap.width > 0 && bitmap.height > 0) {
        frame = Size{bitmap.width, bitmap.height};
    }
    // At zoom 0 an empty size is passed and the view stretches the picture; otherwise a 320 x 240
    // frame at zoom 200 becomes 640 x 480.
    picture_->SetImageSize(settings_.nZoom > 0 ? ZoomedImageSize(frame, settings_.nZoom) : Size{}, settings_.nZoom);
}

void TfrmQXMain::Image1MouseDown() {
    // A click cycles 50, 100, 200; a zoom outside that cycle, such as 0, comes back unchanged and
    // only refreshes the status text and placement.
    SetZoom(NextClickZoom(settings_.nZoom));
}

void TfrmQXMain::ShowBitmap() {
    if (!picture_) return;
    picture_->ShowImage(true);
    picture_->Refresh();
    // Painted now, so the frame time measured includes putting it on screen.
    UpdateWindow(picture_->Handle());
    frameShown_ = true;
}

void TfrmQXMain::PresentFrame() {
    if (kind_ != rkAvi) return;
    std::string date, time;
    metadata_.FormatFrameDateTime(elapsedSeconds_, date, time);
    SetLabel(IDC_lblDate, date);
    SetLabel(IDC_lblTime, time);
    // SW_SHOWNA shows a label without activating it; each value label and its title are shown or
    // hidden together by the same flag.
    const int showInterval = metadata_.showCaptureInterval ? SW_SHOWNA : SW_HIDE;
    ShowWindow(Ctl(IDC_lblCapInterval), showInterval);
    ShowWindow(Ctl(IDC_lblCapIntervalTitle), showInterval);
    const int showElapsed = metadata_.showElapsedTime ? SW_SHOWNA : SW_HIDE;
    ShowWindow(Ctl(IDC_lblElapsedTime), showElapsed);
    ShowWindow(Ctl(IDC_lblElapsedTimeTitle), showElapsed);
    // The labels are updated whether or not the timestamp is burnt in; burning writes the same
    // date and time into the bits of frame_.
    if (!settings_.g_bEmbedTime) return;
    const DecodedFrame bits = frame_.Frame();
    BurnTimestamp(bits, TimestampText(bits.width, date, time));
}

void TfrmQXMain::PresentStreamPicture(const winui::DibSection& bitmap, uint32_t centiseconds) {
    if (!settings_.g_bEmbedTime) return;
    const DecodedFrame bits = bitmap.Frame();
    // A picture without a time gets the band alone.
    if (centiseconds == 0) {
        FillTextBand(bits);
        return;
    }
    std::string date, time;
    // Whole seconds only: 12345 centiseconds gives 123 seconds, so the hundredths are dropped from
    // the date and time.
    streamTimes_.FormatFrameDateTime(centiseconds / 100, date, time);
    BurnTimestamp(bits, TimestampText(bits.width, date, time));
}

void TfrmQXMain::AddDiagnosticLine(std::string_view line) {
    if (windows_.diagnostics) windows_.diagnostics->AddLine(line);
}

// The frame's time, interval and exposure record in the diagnostics list.
void TfrmQXMain::PrintFrameStatistics(int32_t frame, int32_t intervalMs) {
    TfrmDiags* diags = windows_.diagnostics;
    // Nothing is listed while the window is hidden or the frame has no exposure record, and those
    // frames leave printedIntervalMs_ as it was.
    if (!diags || !diags->IsShown() || !metadata_.exposurePresent) return;
    const winui::Translator* text = Strings();
    diags->AddLine(text->Format(kDiagsStatsFrame, frame));
    if (settings_.bShowTimes) {
        const FrameDateTime& t = metadata_.frameDateTime;
        diags->AddLine(text->Format(kDiagsStatsTime, t.hours, t.minutes, t.seconds, t.hundredths));
        // A jump of more than a second stands out, from the third frame on.
        const bool jump = std::abs(static_cast<int64_t>(intervalMs) - printedIntervalMs_) > 1000 && frame > 1;
        diags->AddLine(text->Format(jump ? kDiagsFrmIntJump : kDiagsFrmInt, intervalMs));
        // This is updated only while times are shown, so the next jump is measured against the
        // last interval that was printed.
        printedIntervalMs_ = intervalMs;
    }
    if (settings_.bShowExpo) {
        const ExposureRecord& e = metadata_.exposure;
        diags->AddLine(text->Format(kDiagsCamRdy, e.CamRdy()));
        diags->AddLine(text->Format(kDiagsLum, e.Lum()));
        diags->AddLine(text->Format(kDiagsTarget, e.Target()));
        diags->AddLine(text->Format(kDiagsExpo, e.Expo()));
        diags->AddLine(text->Format(kDiagsPhysExp, e.PhysExp()));
        diags->AddLine(text->Format(kDiagsGain, e.Gain()));
        // 416 is the camera's usual count: only other values are worth a line.
        if (e.Vsyncs() != 416) diags->AddLine(text->Format(kDiagsVsyncs, e.Vsyncs()));
        diags->AddLine(text->Format(kDiagsFlicker, e.Flicker()));
    }
    diags->ScrollToEnd();
}

void TfrmQXMain::ShowStreamTimes(uint32_t centiseconds) {
    if (centiseconds == 0) return;
    const StreamElapsed t = SplitCentiseconds(centiseconds);
    // 12345 centiseconds splits into 0 h, 2 min, 3 s and 45 hundredths for panel 2; panel 3 shows
    // the same count, in whole seconds, as a date and time.
    SetStatus(2, Strings()->Format(kFmtStreamElapsed, t.hours, t.minutes, t.seconds, t.hundredths));
    std::string date, time;
    streamTimes_.FormatFrameDateTime(centiseconds / 100, date, time);
    SetStatus(3, date + "  " + time);
}

int64_t TfrmQXMain::ShownElapsedSeconds() const {
    // Without timestamps the stored count is used; with them, the AVI timing's milliseconds less
    // elapsedOffsetMs_, truncated: 125400 - 400 ms gives 125 seconds.
    if (!metadata_.hasTimestamps) return elapsedSeconds_;
    return (avi_.Timing().ElapsedMs() - elapsedOffsetMs_) / 1000;
}

void TfrmQXMain::ShowElapsed(int64_t elapsedSeconds) {
    if (kind_ != rkAvi) return;
    // In event mode the label counts events instead of time: upper_bound counts the event frames
    // at or before the current one, plus one for the start.
    if (metadata_.eventMode) {
        const std::vector<int32_t>& events = metadata_.eventFrameList;
        const int32_t current = avi_.CurrentFrame();
        const auto upTo = std::upper_bound(events.begin(), events.end(), current);
        // With events {100, 250} and current frame 180, one event frame lies at or before it,
        // giving "2 of 3".
        const int n = 1 + static_cast<int>(upTo - events.begin());
        SetLabel(IDC_lblElapsedTime, Strings()->Format(kFmtEventOf, n, static_cast<int>(events.size()) + 1));
        return;
    }
    // At a day or more the days form is chosen, whose hours run only 0..23; below a day, the clock
    // form carries all the hours.
    const ElapsedTime t = SplitElapsedTime(elapsedSeconds);
    SetLabel(IDC_lblElapsedTime, t.withDays ? Strings()->Format(kFmtElapsedDays, t.days, t.hours, t.minutes, t.seconds)
                                            : Strings()->Format(kFmtElapsedClock, t.hours, t.minutes, t.seconds));
}

}  // namespace ardeno
