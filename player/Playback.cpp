// TfrmQXMain: Timer1, the speed, start, pause and stop, single steps, the
// seek bar and the keys that step.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>
// clang-format on

#include <algorithm>

#include "player/PictureView.h"
#include "player/PlayerCommands.h"
#include "player/Qxmain.h"
#include "player/diagnostics/Diags.h"
#include "player/strings/PlayerStrings.h"
#include "winui/Controls.h"

namespace ardeno {

using namespace strings;

namespace {

constexpr UINT_PTR kTimer1 = 1;
constexpr int kForwardSet[] = {IDC_sbNext, IDC_sbForward};
constexpr int kBackwardSet[] = {IDC_sbBackward, IDC_sbSearchBackward, IDC_sbPrevious};

}  // namespace

void TfrmQXMain::ApplySpeed() {
    const SpeedPlan plan = PlanSpeed(settings_.nFrmRate, playback_.frameTime);
    playback_.frameTime = plan.frameTime;
    if (plan.step == 0) {
        playback_.step = 0;
        playback_.direction = 0;
        return;
    }
    playback_.framePeriod = plan.framePeriod;
    playback_.step = plan.step;
    // Set again only when it changes: setting the timer restarts its period.
    const bool changed = playback_.timerInterval != plan.timerInterval;
    playback_.timerInterval = plan.timerInterval;
    if (timerRunning_ && changed) SetTimer(Handle(), kTimer1, static_cast<UINT>(playback_.timerInterval), nullptr);
}

// The bar runs 0..29 from the top: 30 frames per second down to 1.
void TfrmQXMain::SetSpeed(int32_t speed) {
    SendMessageW(Ctl(IDC_tbRate), TBM_SETPOS, TRUE, std::clamp(30 - speed, 0, 29));
    tbRateChange();
}

void TfrmQXMain::tbRateChange() {
    const int position = static_cast<int>(SendMessageW(Ctl(IDC_tbRate), TBM_GETPOS, 0, 0));
    settings_.nFrmRate = 30 - position;
    winui::SetInt(Ctl(IDC_lblRate), settings_.nFrmRate);
    ApplySpeed();
}

void TfrmQXMain::SetPlayingTimerResolution(bool playing) {
    // A 33 ms timer on the default 15.6 ms tick fires every 46.8 ms: while
    // playing, ask for 1 ms so the chosen speed is the speed played.
    if (playing == timerResolutionRaised_) return;
    if (playing) {
        timerResolutionRaised_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    } else {
        timeEndPeriod(1);
        timerResolutionRaised_ = false;
    }
}

void TfrmQXMain::ShowSeekBar(bool trackBar) {
    ShowWindow(Ctl(IDC_pbWhere), trackBar ? SW_HIDE : SW_SHOWNA);
    SetSeekPanelHeight(trackBar ? 32 : 16);
    ShowWindow(Ctl(IDC_tbWhere), trackBar ? SW_SHOWNA : SW_HIDE);
}

void TfrmQXMain::StartPlayback(int32_t direction) {
    if (kind_ == rkNone) return;
    playback_.direction = direction;
    winui::Enable(Ctl(IDC_sbBackward), direction != -1);
    winui::Enable(Ctl(IDC_sbForward), direction == -1);
    ShowSeekBar(false);
    for (int id : {IDC_sbNext, IDC_sbPrevious, IDC_sbSearchForward, IDC_sbSearchBackward, IDC_sbStopSearch,
                   IDC_sbPrevEvent, IDC_sbNextEvent}) {
        winui::Enable(Ctl(id), false);
    }
    winui::Enable(Ctl(IDC_sbStopSearch), playback_.searchMode);
    winui::Enable(Ctl(IDC_sbPause), true);
    winui::Enable(Ctl(IDC_sbStop), true);
    playback_.badHeaderCount = 0;
    // .tkm recordings are paced by their sound, not by Timer1.
    if (kind_ == rkTkm) {
        TkmStart();
    } else {
        SetTimer(Handle(), kTimer1, static_cast<UINT>(playback_.timerInterval), nullptr);
        timerRunning_ = true;
        playback_.playing = true;
        SetPlayingTimerResolution(true);
    }
    SetForegroundWindow(Handle());
    playback_.streamPaused = false;
}

void TfrmQXMain::PausePlayback() {
    playback_.streamPaused = true;
    if (kind_ == rkAvi) {
        ShowSeekBar(true);
        UpdateStepButtons();
    } else if (kind_ == rkM4v) {
        M4vPause();
    } else if (kind_ == rkTkm) {
        TkmPause();
    }
    // Search mode outlasts the search (the next entry opened is searched):
    // Stop Search stays there to leave it.
    winui::Enable(Ctl(IDC_sbStopSearch), playback_.searchMode);
    winui::Enable(Ctl(IDC_sbPause), false);
    playback_.playing = false;
    SetPlayingTimerResolution(false);
}

// The paused buttons for the frame shown: nothing backwards at frame 0,
// nothing forwards at the last frame.
void TfrmQXMain::UpdateStepButtons() {
    const int32_t count = avi_.Info().frameCount;
    // Playing backwards starts one past the end until the first tick.
    if (avi_.CurrentFrame() >= count) avi_.SetCurrentFrame(count - 1);
    const int32_t current = avi_.CurrentFrame();
    for (int id : kBackwardSet) winui::Enable(Ctl(id), current != 0);
    winui::Enable(Ctl(IDC_sbPrevEvent), current != 0);
    const bool atEnd = current == count - 1;
    for (int id : kForwardSet) winui::Enable(Ctl(id), !atEnd);
    winui::Enable(Ctl(IDC_sbNextEvent), !atEnd);
    winui::Enable(Ctl(IDC_sbSearchForward), !atEnd);
    EnableCrossingSteps();
}

// A single step goes on into the entry before or after: at either end of a
// recording its button stays usable while the play list has somewhere to go.
void TfrmQXMain::EnableCrossingSteps() {
    const int32_t current = avi_.CurrentFrame();
    if (current == 0 && playList_.HasPrevious()) winui::Enable(Ctl(IDC_sbPrevious), true);
    if (current == avi_.Info().frameCount - 1 && playList_.HasNext()) winui::Enable(Ctl(IDC_sbNext), true);
}

void TfrmQXMain::StopPlayback() {
    if (playback_.playing) {
        playback_.playing = false;
        PausePlayback();
    }
    for (int id : {IDC_sbBackward, IDC_sbPrevious, IDC_sbSearchForward, IDC_sbSearchBackward, IDC_sbStopSearch}) {
        winui::Enable(Ctl(id), false);
    }
    winui::Enable(Ctl(IDC_sbStopSearch), playback_.searchMode);
    if (kind_ == rkAvi) {
        avi_.SetCurrentFrame(0);
        ShowAviFrame(true);
        for (int id : {IDC_sbPrevEvent, IDC_sbNextEvent, IDC_sbForward, IDC_sbNext}) winui::Enable(Ctl(id), true);
        // Stopped at the first frame, a search forwards has frames to search.
        winui::Enable(Ctl(IDC_sbSearchForward), avi_.Info().frameCount > 1);
        winui::Enable(Ctl(IDC_sbStop), false);
        EnableCrossingSteps();
    } else if (kind_ == rkM4v) {
        M4vStop();
    } else if (kind_ == rkTkm) {
        TkmStop();
    }
}

void TfrmQXMain::SetNothingLoadedState() {
    if (playback_.playing) PausePlayback();
    for (int id : {IDC_sbPause, IDC_sbBackward, IDC_sbPrevious, IDC_sbForward, IDC_sbNext, IDC_sbStop, IDC_sbPrevEvent,
                   IDC_sbNextEvent}) {
        winui::Enable(Ctl(id), false);
    }
    playback_.playing = false;
    SetPlayingTimerResolution(false);
    ShowWindow(Ctl(IDC_tbWhere), SW_HIDE);
}

void TfrmQXMain::ShowAviFrame(bool updateSeekBar) {
    const int32_t frame = avi_.CurrentFrame();
    uint32_t offset = 0, size = 0;
    // timeGetTime: milliseconds (the tick count moves in 15.6 ms steps).
    const DWORD start = timeGetTime();
    const int read = avi_.ReadFrame(frame, avi_.FrameBuffer(), &offset, &size);
    int32_t intervalMs = 0;
    DecodedFrame bitmap = frame_.Frame();
    const bool decoded = read == 0 && avi_.DecodeFrame(avi_.FrameBuffer(), size, bitmap, &intervalMs) == 0;
    // The elapsed time first, so date, time and elapsed time are the frame's own.
    elapsedSeconds_ = avi_.AdvanceElapsed(frame, intervalMs);
    TfrmDiags* diags = windows_.diagnostics;
    if (decoded) {
        const DWORD decodedAt = timeGetTime();
        PresentFrame();
        ShowBitmap();
        if (settings_.ShowDiags != 0 && (settings_.bShowExpo || settings_.bShowTimes)) {
            PrintFrameStatistics(frame, intervalMs);
        }
        if (diags) diags->ShowTimes(static_cast<int>(decodedAt - start), static_cast<int>(timeGetTime() - decodedAt));
    } else if (diags && frame < avi_.Info().frameCount) {
        // Listed and counted only while the window shows.
        diags->AddBadFrame(frame + 1, offset);
    }
    playback_.frameTime = static_cast<int32_t>(timeGetTime() - start);
    SetStatus(3, Strings()->Format(kFmtFrame, frame + 1));
    ShowElapsed(ShownElapsedSeconds());
    if (updateSeekBar) {
        playback_.seekGuard = true;
        SendMessageW(Ctl(IDC_tbWhere), TBM_SETPOS, TRUE, frame);
        SendMessageW(Ctl(IDC_pbWhere), PBM_SETPOS, static_cast<WPARAM>(frame), 0);
        playback_.seekGuard = false;
    }
}

void TfrmQXMain::Timer1Timer() {
    if (kind_ == rkM4v) {
        M4vTimerTick();
        return;
    }
    if (kind_ != rkAvi || !playback_.playing || playback_.step == 0) return;
    if (avi_.StepFrame(playback_.step * playback_.direction) != 0) {
        OpenPlayListEntry(playList_.Current() + playback_.direction);
        return;
    }
    ShowAviFrame(true);
    // Each frame's time sets the step and the pace of the next ones: the
    // time guessed before the first frame (100 ms) would otherwise make 30
    // frames per second show every third frame.
    ApplySpeed();
}

void TfrmQXMain::sbNextClick() {
    if (kind_ == rkM4v) {
        M4vStep();
        return;
    }
    if (kind_ == rkTkm) {
        TkmStep(1);
        return;
    }
    if (kind_ != rkAvi) return;
    playback_.seekGuard = true;
    const int32_t count = avi_.Info().frameCount;
    if (avi_.CurrentFrame() >= count - 1 && playList_.HasNext()) {
        if (!OpenNeighbour(playList_.Current() + 1)) {
            SetNothingLoadedState();
            playback_.seekGuard = false;
            return;
        }
        avi_.SetCurrentFrame(0);
        // The buttons of the entry before do not fit this one.
        UpdateStepButtons();
    } else {
        avi_.StepFrame(1);
        const int32_t now = avi_.CurrentFrame();
        if (now == 1) winui::Enable(Ctl(IDC_sbPrevious), true);
        if (now == avi_.Info().frameCount - 1 && !playList_.HasNext()) winui::Enable(Ctl(IDC_sbNext), false);
    }
    ShowAviFrame(true);
    playback_.seekGuard = false;
}

void TfrmQXMain::sbPreviousClick() {
    if (kind_ == rkTkm) {
        TkmStep(-1);
        return;
    }
    if (kind_ != rkAvi) return;
    playback_.seekGuard = true;
    if (avi_.CurrentFrame() <= 0 && playList_.HasPrevious()) {
        if (!OpenNeighbour(playList_.Current() - 1)) {
            SetNothingLoadedState();
            playback_.seekGuard = false;
            return;
        }
        avi_.SetCurrentFrame(avi_.Info().frameCount - 1);
        UpdateStepButtons();
    } else {
        avi_.StepFrame(-1);
        const int32_t now = avi_.CurrentFrame();
        if (now == 0 && playList_.Current() == 0) {
            winui::Enable(Ctl(IDC_sbPrevious), false);
            winui::Enable(Ctl(IDC_sbBackward), false);
        }
        if (now == avi_.Info().frameCount - 2) {
            winui::Enable(Ctl(IDC_sbNext), true);
            winui::Enable(Ctl(IDC_sbForward), true);
        }
    }
    ShowAviFrame(true);
    playback_.seekGuard = false;
}

void TfrmQXMain::tbWhereChange() {
    if (playback_.seekGuard) return;
    playback_.seekGuard = true;
    if (playback_.seekBarFocused && !settings_.loading && kind_ == rkTkm) TkmSeek();
    if (playback_.seekBarFocused && !settings_.loading && kind_ == rkAvi) {
        const int32_t position = static_cast<int32_t>(SendMessageW(Ctl(IDC_tbWhere), TBM_GETPOS, 0, 0));
        const int32_t last = avi_.Info().frameCount - 1;
        avi_.SetCurrentFrame(std::clamp(position, 0, std::max(0, last)));
        ShowAviFrame(false);
        const bool atEnd = position >= last;
        for (int id : kForwardSet) winui::Enable(Ctl(id), !atEnd);
        winui::Enable(Ctl(IDC_sbSearchForward), !atEnd);
        for (int id : kBackwardSet) winui::Enable(Ctl(id), position != 0);
        EnableCrossingSteps();
    }
    playback_.seekGuard = false;
}

bool TfrmQXMain::OnPreviewKey(HWND target, UINT message, WPARAM key, LPARAM /*flags*/) {
    // "+" and "-" step like the buttons; so do Left and Right, which the
    // focused control then never sees. Only while the button is enabled.
    if (message == WM_CHAR && (key == '+' || key == '-')) {
        // An edit box takes its own text.
        if (target == Ctl(IDC_edtMotionThreshold)) return false;
        const int button = key == '+' ? IDC_sbNext : IDC_sbPrevious;
        if (IsWindowEnabled(Ctl(button))) key == '+' ? sbNextClick() : sbPreviousClick();
        return true;
    }
    if ((message == WM_KEYDOWN || message == WM_KEYUP) && (key == VK_LEFT || key == VK_RIGHT)) {
        if (target == Ctl(IDC_edtMotionThreshold)) return false;
        if (message == WM_KEYUP) {
            const int button = key == VK_RIGHT ? IDC_sbNext : IDC_sbPrevious;
            if (IsWindowEnabled(Ctl(button))) key == VK_RIGHT ? sbNextClick() : sbPreviousClick();
        }
        return true;
    }
    return false;
}

}  // namespace ardeno
