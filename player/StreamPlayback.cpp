// TfrmQXMain: the stream recordings. ".m4v" plays forwards on Timer1 at
// 66 ms, one picture per tick.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <algorithm>
#include <string>

#include "platform/File.h"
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
constexpr int32_t kM4vTimerMs = 66;

}  // namespace

void TfrmQXMain::ShiftGoodPositions(int32_t position) {
    lastGood_[0] = lastGood_[1];
    lastGood_[1] = position;
}

// A picture found only after passing over bytes that belong to no packet or
// header: counted, and listed with the frame counter.
void TfrmQXMain::CountBadHeader() {
    if (stream_.SkippedBeforePicture() == 0) return;
    ++playback_.badHeaderCount;
    AddDiagnosticLine(Strings()->Format(kDiagsBadHeader, streamFrameCounter_, playback_.badHeaderCount));
}

// Back at the first picture, with the post-filter counts of the stream
// (the camera's pictures need none counted).
void TfrmQXMain::ReportStreamStopped() {
    AddDiagnosticLine(Tr(kDiagsStopped));
    AddDiagnosticLine(Strings()->Format(kDiagsDefFilt, 0));
    AddDiagnosticLine(Strings()->Format(kDiagsDcFilt, 0));
}

// The stream kinds stop the playback timer and show no speed, statistics or
// search, nor the event buttons; a .tkm shows no play list either.
void TfrmQXMain::EnterStreamLayout(RecordingKind kind) {
    KillTimer(Handle(), kTimer1);
    timerRunning_ = false;
    EnableMenuItem(optionsMenu_, IDM_Deblock1, MF_BYCOMMAND | MF_ENABLED);
    ShowSideGroups(false);
    ShowPlayListGroup(kind == rkM4v);
    kind_ = kind;
    SetPlayControlWidth(false);
    FormResize();
}

bool TfrmQXMain::OpenM4vRecording(const std::string& path) {
    settings_.loading = true;
    mpeg4_.embedTime = settings_.g_bEmbedTime;
    mpeg4_.deblockMethod = settings_.g_nDeblockMethod;
    const int32_t length = stream_.OpenRawStream(path);
    EnterStreamLayout(rkM4v);
    if (length <= 0) {
        stream_.CloseRawStream();
        kind_ = rkNone;
        settings_.loading = false;
        ShowMessageNumber(1);  // File Not Found
        return false;
    }
    streamLength_ = length;
    SendMessageW(Ctl(IDC_pbWhere), PBM_SETRANGE32, 0, length);
    if (!frame_.Create(mpeg4_.BitmapWidth(), mpeg4_.BitmapHeight())) {
        stream_.CloseRawStream();
        kind_ = rkNone;
        settings_.loading = false;
        return false;
    }
    // The counter numbers the picture shown (0-based): none yet.
    streamFrameCounter_ = -1;
    streamPosition_ = 0;
    lastGood_[0] = lastGood_[1] = 0;
    playback_.timerInterval = kM4vTimerMs;
    ApplyZoom();
    settings_.loading = false;
    return true;
}

void TfrmQXMain::CloseStreamRecording() {
    stream_.CloseRawStream();
    frame_.Reset();
}

// Decodes the stream's next picture into the frame bitmap: its position, or
// 0 or less at the end or on an error.
int32_t TfrmQXMain::DecodeM4vPicture() {
    DecodedFrame bitmap = frame_.Frame();
    int32_t quant = 0;
    const int32_t position = stream_.DecodeNextPicture(&bitmap, nullptr, true, false, nullptr, &quant);
    if (position > 0 && windows_.diagnostics) windows_.diagnostics->ShowQuantiser(quant);
    return position;
}

void TfrmQXMain::M4vTimerTick() {
    if (!playback_.playing) return;
    const int32_t position = DecodeM4vPicture();
    if (position < 1) {
        PausePlayback();
        SetStatus(4, Strings()->Format(kFmtLastGood, lastGood_[0], lastGood_[1]));
        return;
    }
    streamPosition_ = position;
    ++streamFrameCounter_;
    CountBadHeader();
    SetStatus(3, Strings()->Format(kFmtFrame, streamFrameCounter_ + 1));
    SendMessageW(Ctl(IDC_pbWhere), PBM_SETPOS, static_cast<WPARAM>(position), 0);
    ShowBitmap();
    ShiftGoodPositions(position);
}

void TfrmQXMain::M4vPause() {
    for (int id : {IDC_sbBackward, IDC_sbSearchBackward, IDC_sbPrevious, IDC_sbPrevEvent, IDC_sbNextEvent,
                   IDC_sbSearchForward}) {
        winui::Enable(Ctl(id), false);
    }
    for (int id : {IDC_sbNext, IDC_sbForward}) winui::Enable(Ctl(id), true);
}

void TfrmQXMain::M4vStop() {
    stream_.RewindRawStream();
    const int32_t position = DecodeM4vPicture();
    if (position > 0) {
        streamPosition_ = position;
        streamFrameCounter_ = 0;
        SetStatus(3, Strings()->Format(kFmtFrame, 1));
        SendMessageW(Ctl(IDC_pbWhere), PBM_SETPOS, static_cast<WPARAM>(position), 0);
        ShowBitmap();
        ReportStreamStopped();
    }
    winui::Enable(Ctl(IDC_sbForward), true);
    winui::Enable(Ctl(IDC_sbNext), true);
    winui::Enable(Ctl(IDC_sbStop), false);
}

void TfrmQXMain::M4vStep() {
    const int32_t position = DecodeM4vPicture();
    if (position <= 0) return;
    streamPosition_ = position;
    ++streamFrameCounter_;
    SetStatus(3, Strings()->Format(kFmtFrame, streamFrameCounter_ + 1));
    SendMessageW(Ctl(IDC_tbWhere), TBM_SETPOS, TRUE, position);
    ShowBitmap();
}

}  // namespace ardeno

// --- .tkm: pictures paced by their sound -------------------------------------

namespace ardeno {

namespace {

constexpr int kRing = TfrmQXMain::kRingSlots;

}  // namespace

void TfrmQXMain::ShowPlayListGroup(bool visible) {
    const int show = visible ? SW_SHOWNA : SW_HIDE;
    for (int id : {IDC_gbPlayList, IDC_lbPlayList, IDC_lblFilePath, IDC_bPrevious, IDC_bSkip, IDC_bClearPlayList}) {
        ShowWindow(Ctl(id), show);
    }
}

bool TfrmQXMain::OpenTkmRecording(const std::string& path) {
    settings_.loading = true;
    // The pictures' dates are the file's date plus their elapsed time.
    streamTimes_ = FrameMetadata{};
    uint16_t dosDate = 0, dosTime = 0;
    if (File::LastWriteDosDateTime(path, dosDate, dosTime)) {
        streamTimes_.fileDateTime.date = dosDate;
        streamTimes_.fileDateTime.time = dosTime;
    }
    mpeg4_.embedTime = settings_.g_bEmbedTime;
    mpeg4_.deblockMethod = settings_.g_nDeblockMethod;
    const int32_t length = stream_.OpenRawStream(path);
    if (length < 1) {
        stream_.CloseRawStream();
        settings_.loading = false;
        ShowMessage(Strings()->Format(kMsgErrorOpening, path.c_str()), Tr(kStrError), MB_OK | MB_ICONSTOP);
        return false;
    }
    streamLength_ = length;
    SendMessageW(Ctl(IDC_pbWhere), PBM_SETRANGE32, 0, length);
    SendMessageW(Ctl(IDC_tbWhere), TBM_SETRANGEMIN, FALSE, 0);
    SendMessageW(Ctl(IDC_tbWhere), TBM_SETRANGEMAX, TRUE, length / 16);
    SendMessageW(Ctl(IDC_tbWhere), TBM_SETTICFREQ, static_cast<WPARAM>(std::max(1, length / 16 / 100)), 0);
    for (winui::DibSection& slot : ring_) {
        if (!slot.Create(mpeg4_.BitmapWidth(), mpeg4_.BitmapHeight())) {
            for (winui::DibSection& made : ring_) made.Reset();
            stream_.CloseRawStream();
            settings_.loading = false;
            return false;
        }
    }
    ringCentiseconds_.fill(0);
    tkmRing_ = TkmRing{};
    tkmShown_ = 0;
    shownSlot_ = -1;
    streamFrameCounter_ = -1;
    streamPosition_ = 0;
    lastGood_[0] = lastGood_[1] = 0;
    EnterStreamLayout(rkTkm);
    ApplyZoom();
    stream_.audioQueue = sound_.get();
    if (sound_) sound_->AudioInit();
    settings_.loading = false;
    return true;
}

void TfrmQXMain::CloseTkmRecording() {
    if (sound_) sound_->AudioClose();
    stream_.audioQueue = nullptr;
    stream_.CloseRawStream();
    for (winui::DibSection& slot : ring_) slot.Reset();
    if (picture_) picture_->SetBitmap(&frame_);
    shownSlot_ = -1;
}

int32_t TfrmQXMain::DecodeIntoSlot(int slot, int32_t* audioCount) {
    DecodedFrame bitmap = ring_[static_cast<size_t>(slot)].Frame();
    int32_t count = 0, quant = 0;
    uint32_t centiseconds = 0;
    const int32_t position = stream_.DecodeNextPicture(&bitmap, &count, true, true, &centiseconds, &quant);
    if (audioCount) *audioCount = count;
    if (position > 0 && windows_.diagnostics) windows_.diagnostics->ShowQuantiser(quant);
    if (position > 0) {
        streamPosition_ = position;
        ringCentiseconds_[static_cast<size_t>(slot)] = centiseconds;
        PresentStreamPicture(ring_[static_cast<size_t>(slot)], centiseconds);
    }
    return position;
}

void TfrmQXMain::ShowRingSlot(int slot) {
    if (!picture_) return;
    shownSlot_ = slot;
    ++tkmShown_;
    picture_->SetBitmap(&ring_[static_cast<size_t>(slot)]);
    ShowStreamTimes(ringCentiseconds_[static_cast<size_t>(slot)]);
    ShowBitmap();
}

// Fills the ring from `first` on, noting the sound in front of each
// picture: how many slots hold a picture (from slot 0), fewer than eight
// when the stream ended first.
int TfrmQXMain::DecodeRingAhead(int first, std::array<int32_t, kRingSlots>& counts) {
    counts.fill(0);
    for (int slot = first; slot < kRing; ++slot) {
        if (DecodeIntoSlot(slot, &counts[static_cast<size_t>(slot)]) <= 0) return slot;
    }
    return kRing;
}

void TfrmQXMain::StartTkmRing(bool resume) {
    playback_.playing = true;
    std::array<int32_t, kRing> counts{};
    const int decoded = DecodeRingAhead(resume ? 1 : 0, counts);
    const int first = tkmRing_.Started(decoded, counts);
    if (first < 0) {
        FinishTkmStream();
        return;
    }
    ShowRingSlot(first);
    if (sound_) sound_->AudioStart(5, 3);
    if (!resume) streamFrameCounter_ = 0;
}

// The sound has played what the waiting picture waited for.
void TfrmQXMain::ShowNextTkmFrame() {
    if (!playback_.playing || kind_ != rkTkm) return;
    if (!tkmRing_.Ended()) {
        int32_t count = 0;
        const int32_t position = DecodeIntoSlot(tkmRing_.DecodeSlot(), &count);
        if (position > 0) {
            SetStatus(4, std::to_string(static_cast<int64_t>(position) * 1024));
            CountBadHeader();
            ++streamFrameCounter_;
            tkmRing_.Decoded(count);
            SendMessageW(Ctl(IDC_pbWhere), PBM_SETPOS, static_cast<WPARAM>(position), 0);
            ShiftGoodPositions(position);
        } else {
            // The pictures decoded ahead still show, each as its sound plays;
            // the sound running dry ends playback.
            tkmRing_.EndReached(count);
        }
    }
    if (tkmRing_.HasWaiting()) ShowRingSlot(tkmRing_.TakeWaiting());
}

// The stream's end: playback stops with the last two good positions listed.
void TfrmQXMain::FinishTkmStream() {
    // Pictures the sound did not reach still pass, the last one stays.
    while (tkmRing_.HasWaiting()) ShowRingSlot(tkmRing_.TakeWaiting());
    StopPlayback();
    AddDiagnosticLine(Tr(kDiagsLastGood));
    AddDiagnosticLine(Strings()->Format(kDiagsGoodPair, lastGood_[0], lastGood_[1]));
}

int32_t TfrmQXMain::WaitingPictureAudioCount() {
    return tkmRing_.WaitingAudioCount();
}

void TfrmQXMain::RestartTkmStream() {
    stream_.RewindRawStream();
    if (DecodeIntoSlot(0, nullptr) > 0) {
        ShowSeekBar(false);
        SendMessageW(Ctl(IDC_pbWhere), PBM_SETPOS, 0, 0);
        playback_.seekGuard = true;
        SendMessageW(Ctl(IDC_tbWhere), TBM_SETPOS, TRUE, 0);
        playback_.seekGuard = false;
        ShowRingSlot(0);
        stream_.RewindRawStream();
        streamPosition_ = 0;
        Sleep(tkmRestartWaitMs);
        playback_.streamPaused = false;
        ReportStreamStopped();
    }
}

void TfrmQXMain::TkmStart() {
    SendMessageW(Ctl(IDC_pbWhere), PBM_SETPOS,
                 static_cast<WPARAM>(SendMessageW(Ctl(IDC_tbWhere), TBM_GETPOS, 0, 0) * 16), 0);
    winui::Enable(Ctl(IDC_sbBackward), false);
    StartTkmRing(playback_.streamPaused);
}

void TfrmQXMain::TkmPause() {
    for (int id : {IDC_sbBackward, IDC_sbSearchBackward, IDC_sbPrevEvent, IDC_sbNextEvent, IDC_sbSearchForward}) {
        winui::Enable(Ctl(id), false);
    }
    for (int id : {IDC_sbNext, IDC_sbForward, IDC_sbPrevious}) winui::Enable(Ctl(id), true);
    if (sound_) sound_->AudioReset();
    ShowSeekBar(true);
    playback_.seekGuard = true;
    if (streamPosition_ > 0) {
        SendMessageW(Ctl(IDC_tbWhere), TBM_SETPOS, TRUE, streamPosition_ / 16);
    } else {
        // The stream ended: the bar at the last good picture.
        SendMessageW(Ctl(IDC_tbWhere), TBM_SETPOS, TRUE, lastGood_[1] / 16);
        winui::Enable(Ctl(IDC_sbForward), false);
        winui::Enable(Ctl(IDC_sbNext), false);
        winui::Enable(Ctl(IDC_sbStop), true);
    }
    playback_.seekGuard = false;
}

void TfrmQXMain::TkmStop() {
    // The diagnostics window can ask Stop to leave the picture where it is.
    if (windows_.diagnostics && windows_.diagnostics->bPauseOnStop) return;
    RestartTkmStream();
    winui::Enable(Ctl(IDC_sbForward), true);
    winui::Enable(Ctl(IDC_sbStop), false);
}

// A single step goes from key picture to key picture.
void TfrmQXMain::TkmStep(int32_t direction) {
    int32_t found = 0;
    if (direction > 0) {
        found = stream_.NextKeyPicture(streamPosition_);
    } else {
        found = stream_.SeekKeyPicture(streamPosition_ - 1, 1, -1);
        if (found > 0) found = stream_.SeekKeyPicture(found - 1, 1, -1);
    }
    AddDiagnosticLine(Strings()->Format(kDiagsStepPosition, found));
    if (found <= 0) return;
    streamPosition_ = found;
    if (DecodeIntoSlot(0, nullptr) <= 0) return;
    streamPosition_ = found;
    ShowRingSlot(0);
    playback_.seekGuard = true;
    SendMessageW(Ctl(IDC_tbWhere), TBM_SETPOS, TRUE, found / 16);
    playback_.seekGuard = false;
    tkmRing_.ShownAlone();
}

void TfrmQXMain::TkmSeek() {
    HWND bar = Ctl(IDC_tbWhere);
    const int32_t position = static_cast<int32_t>(SendMessageW(bar, TBM_GETPOS, 0, 0));
    const int32_t maximum = static_cast<int32_t>(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0));
    if (maximum - position <= 16) return;
    const int32_t found = stream_.SeekKeyPicture(position, 16, 1);
    if (found <= 0) return;
    streamPosition_ = found;
    if (DecodeIntoSlot(0, nullptr) <= 0) return;
    streamPosition_ = found;
    SetStatus(4, std::to_string(static_cast<int64_t>(found) * 1024));
    ShowRingSlot(0);
    tkmRing_.ShownAlone();
    for (int id : {IDC_sbNext, IDC_sbForward, IDC_sbStop}) winui::Enable(Ctl(id), true);
}

bool TfrmQXMain::OnSoundMessage(WPARAM which) {
    if (kind_ != rkTkm || !playback_.playing || !sound_) return true;
    if (which == kAudioBufferDone) {
        sound_->AudioBufferDone();
        sound_->AudioRefill();
    } else if (which == kAudioRanDry && !playback_.streamPaused) {
        if (tkmRing_.Ended()) {
            FinishTkmStream();
        } else {
            // The sound ran out before the pictures: decode ahead and start again.
            StartTkmRing(true);
        }
    }
    return true;
}

}  // namespace ardeno
