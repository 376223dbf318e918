// TfrmQXMain: motion search and event navigation across the play list.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <cstdlib>
#include <cstring>

#include "player/PictureView.h"
#include "player/PlayerCommands.h"
#include "player/Qxmain.h"
#include "winui/Controls.h"
#include "winui/MessageLoop.h"

namespace ardeno {

namespace {

// Indexed by SetSearchStatus: 0 the message, 1 searching forward, 2 backward, 3 found.
constexpr int kStatusLabels[] = {IDC_lblSrchMsg, IDC_lblSearchForward, IDC_lblSearchBackward, IDC_lblSearchFound};
constexpr int kPlayButtons[] = {IDC_sbStop, IDC_sbPause,   IDC_sbBackward,  IDC_sbPrevious,
                                IDC_sbNext, IDC_sbForward, IDC_sbNextEvent, IDC_sbPrevEvent};

}  // namespace

void TfrmQXMain::SetSearchStatus(int index) {
    // Hides the label shown last before showing the new one, so exactly one is visible; SW_SHOWNA
    // does not activate it.
    ShowWindow(Ctl(kStatusLabels[statusIndex_]), SW_HIDE);
    ShowWindow(Ctl(kStatusLabels[index]), SW_SHOWNA);
    statusIndex_ = index;
}

// The leading decimal number of the threshold box; 0 when it has none.
int32_t TfrmQXMain::ReadThreshold() {
    const std::string text = winui::GetText(Ctl(IDC_edtMotionThreshold));
    const char* p = text.c_str();
    while (*p == ' ') ++p;
    long value = 0;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    // "  -25x" gives -25 and "abc" gives 0; accumulation stops once past 1000000, so a long run of
    // digits cannot overflow.
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 1000000) break;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

void TfrmQXMain::BeginSearchUi(bool stopEnabled) {
    ShowSeekBar(false);
    // Every play button is disabled; Stop stays enabled only when stopEnabled is true.
    for (int id : kPlayButtons) winui::Enable(Ctl(id), id == IDC_sbStop && stopEnabled);
}

void TfrmQXMain::DrawSearchPreview(const uint8_t* preview, int32_t blocksPerRow, int32_t blockRows, int32_t frame) {
    // A new block grid size recreates the preview bitmap and hands it to the view again.
    if (preview_.Width() != blocksPerRow || preview_.Height() != blockRows) {
        preview_.Create(blocksPerRow, blockRows);
        if (previewView_) previewView_->SetBitmap(&preview_);
    }
    if (!preview_.Empty()) {
        const DecodedFrame target = preview_.Frame();
        // Three bytes per block, so each copied row is blocksPerRow * 3 bytes.
        const size_t rowBytes = static_cast<size_t>(blocksPerRow) * 3;
        for (int32_t y = 0; y < blockRows; ++y) {
            std::memcpy(target.Row(y), preview + y * target.stride, rowBytes);
        }
    }
    if (previewView_) {
        previewView_->Refresh();
        UpdateWindow(previewView_->Handle());
    }
    SendMessageW(Ctl(IDC_pbWhere), PBM_SETPOS, static_cast<WPARAM>(frame), 0);
    // The window stays alive while searching: Stop Search arrives this way.
    winui::PumpWaitingMessages();
}

void TfrmQXMain::sbSearchForwardClick() {
    StartSearch(1);
}

void TfrmQXMain::sbSearchBackwardClick() {
    StartSearch(-1);
}

// Status label 1 searching forwards, 2 backwards.
void TfrmQXMain::StartSearch(int32_t direction) {
    ShowSeekBar(false);
    const int32_t threshold = ReadThreshold();
    // Stored even when it is 0, so the box's value is kept either way.
    settings_.nMotionThreshold = threshold;
    // Zero (or no number) starts no search: beep, focus the box and pause instead.
    if (threshold == 0) {
        Beep(0xFFFFFFFF);
        SetFocus(Ctl(IDC_edtMotionThreshold));
        PausePlayback();
        return;
    }
    BeginSearchUi(false);
    playback_.searchMode = true;
    searchDirection_ = direction;
    winui::Enable(Ctl(IDC_sbStopSearch), true);
    winui::Enable(Ctl(IDC_sbSearchForward), false);
    winui::Enable(Ctl(IDC_sbSearchBackward), false);
    SetSearchStatus(direction > 0 ? 1 : 2);
    RunMotionSearch(direction);
}

void TfrmQXMain::RunMotionSearch(int32_t direction) {
    // searchRunning_ keeps a second call from starting while messages are pumped during a search.
    if (kind_ != rkAvi || searchRunning_) return;
    const int32_t threshold = settings_.nMotionThreshold;
    searchRunning_ = true;
    search_.onFrame = [this](const uint8_t* preview, int32_t blocksPerRow, int32_t blockRows, int32_t frame) {
        DrawSearchPreview(preview, blocksPerRow, blockRows, frame);
    };
    // The preview, the progress bar and the waiting messages every 30 ms: as
    // often as anyone can see, and the search runs at the decoder's pace.
    DWORD lastPreview = GetTickCount() - 1000;
    // Captures lastPreview by reference; both callbacks are cleared below before this function
    // returns.
    search_.previewDue = [&lastPreview](int32_t) {
        const DWORD now = GetTickCount();
        if (now - lastPreview < 30) return false;
        lastPreview = now;
        return true;
    };
    int32_t result = 0;
    bool failed = false;
    for (;;) {
        const int32_t count = avi_.Info().frameCount;
        // Searches from the current frame to the end (forwards) or to frame 0 (backwards); a
        // result of 0 means nothing found in this entry.
        result = search_.FindMotion(avi_.CurrentFrame(), direction > 0 ? count : 0, threshold);
        // Stop Search clears searchMode while messages are pumped, ending the loop after
        // FindMotion returns.
        if (result != 0 || !playback_.searchMode || closeRequested_) break;
        const int next = playList_.Current() + direction;
        if (next < 0 || next >= playList_.Count()) break;
        if (!OpenNeighbour(next)) {
            failed = true;
            break;
        }
        // Searching backwards starts a newly opened entry at its last frame.
        if (direction < 0) avi_.SetCurrentFrame(avi_.Info().frameCount - 1);
    }
    search_.onFrame = nullptr;
    search_.previewDue = nullptr;
    searchRunning_ = false;
    if (failed) {
        SetNothingLoadedState();
    } else {
        // Nothing found leaves the last frame in the search direction shown, with status label 0.
        if (result > 0) {
            avi_.SetCurrentFrame(result);
            SetSearchStatus(3);
        } else {
            avi_.SetCurrentFrame(direction > 0 ? avi_.Info().frameCount - 1 : 0);
            SetSearchStatus(0);
        }
        ShowAviFrame(true);
        PausePlayback();
    }
    // Runs after searchRunning_ is cleared, whether the search found, ended or failed.
    RunDeferredCommands();
}

void TfrmQXMain::sbStopSearchClick() {
    // The stop request ends FindMotion; clearing searchMode keeps RunMotionSearch from opening the
    // next entry.
    search_.RequestStop();
    searchDirection_ = 0;
    playback_.searchMode = false;
    winui::Enable(Ctl(IDC_sbSearchForward), true);
    winui::Enable(Ctl(IDC_sbSearchBackward), true);
    PausePlayback();
}

void TfrmQXMain::sbNextEventClick() {
    StepToEvent(1);
}

void TfrmQXMain::sbPrevEventClick() {
    StepToEvent(-1);
}

// The next event start after (or before) the current frame, across the play
// list; none left: the last frame of the last entry (frame 0 of the first).
void TfrmQXMain::StepToEvent(int32_t direction) {
    if (kind_ != rkAvi) return;
    BeginSearchUi(direction < 0);
    const auto limit = [&] { return direction > 0 ? avi_.Info().frameCount : 0; };
    // Starts one frame past the current one, so the event already shown is not found again.
    int32_t result = avi_.FindEventFrame(avi_.CurrentFrame() + direction, limit());
    // -1 means no event in this entry; the next entry in the direction is opened and searched from
    // its first (or last) frame.
    while (result == -1) {
        const int next = playList_.Current() + direction;
        if (next < 0 || next >= playList_.Count()) break;
        if (!OpenNeighbour(next)) {
            SetNothingLoadedState();
            return;
        }
        // limit() is called again because the opened entry has its own frame count.
        result = avi_.FindEventFrame(direction > 0 ? 0 : avi_.Info().frameCount - 1, limit());
    }
    // A result of -1 at the play list's end leaves the last frame of the last entry, or frame 0 of
    // the first.
    avi_.SetCurrentFrame(result >= 0 ? result : (direction > 0 ? avi_.Info().frameCount - 1 : 0));
    ShowAviFrame(true);
    PausePlayback();
}

}  // namespace ardeno
