// TfrmQXMain: the stream recordings. ".m4v" plays forwards on Timer1 at
// 66 ms, one picture per tick.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "player/PictureView.h"
#include "player/PlayerCommands.h"
#include "player/Qxmain.h"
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

bool TfrmQXMain::OpenM4vRecording(const std::string& path) {
    settings_.loading = true;
    mpeg4_.embedTime = settings_.g_bEmbedTime;
    mpeg4_.deblockMethod = settings_.g_nDeblockMethod;
    const int32_t length = stream_.OpenRawStream(path);
    // Stop the playback timer; the stream kinds show no speed, statistics
    // or search.
    KillTimer(Handle(), kTimer1);
    timerRunning_ = false;
    EnableMenuItem(optionsMenu_, IDM_Deblock1, MF_BYCOMMAND | MF_ENABLED);
    ShowSideGroups(false);
    kind_ = rkM4v;
    FormResize();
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
    return stream_.DecodeNextPicture(&bitmap, nullptr, true, false, nullptr, &quant);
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
