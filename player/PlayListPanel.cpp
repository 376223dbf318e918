// TfrmQXMain: the play list, File > Open, and opening a recording of it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <cderr.h>
// clang-format on

#include <algorithm>

#include "player/PictureView.h"
#include "player/PlayerCommands.h"
#include "player/Qxmain.h"
#include "player/strings/PlayerStrings.h"
#include "winui/Controls.h"
#include "winui/FileDialogs.h"
#include "winui/MessageLoop.h"
#include "winui/Subclass.h"
#include "winui/Text.h"

namespace ardeno {

using namespace strings;

namespace {

// The open dialog's own list of files: a folder and the names in it, or one
// full path, separated by NULs.
std::vector<std::string> SplitSelection(const std::vector<wchar_t>& buffer) {
    std::vector<std::wstring> parts;
    // Each part runs to its own NUL. An empty part (two NULs in a row) or the end of the buffer
    // stops the walk, and the buffer's zero fill supplies the closing NULs.
    for (size_t i = 0; i < buffer.size() && buffer[i] != L'\0';) {
        std::wstring part(&buffer[i]);
        i += part.size() + 1;
        parts.push_back(std::move(part));
    }
    std::vector<std::string> paths;
    // A single part is the full path of one chosen file; no parts at all gives an empty result.
    if (parts.size() == 1) {
        paths.push_back(winui::WideToUtf8(parts[0]));
    } else if (parts.size() > 1) {
        std::wstring folder = parts[0];
        if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
        for (size_t i = 1; i < parts.size(); ++i) paths.push_back(winui::WideToUtf8(folder + parts[i]));
    }
    return paths;
}

}  // namespace

void TfrmQXMain::AddToPlayList(const std::string& path) {
    playList_.Add(path);
}

void TfrmQXMain::RefreshPlayList() {
    HWND list = Ctl(IDC_lbPlayList);
    // Redrawing stays off while the list is rebuilt and is turned back on with an invalidate at
    // the end, so the box repaints once rather than once per item.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const PlayListEntry& entry : playList_.Entries()) {
        // Only the file name is listed; the full path shows in the file path label while the mouse
        // is over the entry.
        const std::wstring name = winui::Utf8ToWide(FileNameOfPath(entry.path));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    // An empty list gets -1, which clears the selection; otherwise the current entry is selected.
    SendMessageW(list, LB_SETCURSEL, playList_.Empty() ? static_cast<WPARAM>(-1) : playList_.Current(), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

bool TfrmQXMain::OpenPlayListEntry(int index) {
    if (playback_.playing) StopPlayback();
    // SetCurrent yields the index it made current, or a negative value; a negative value leaves
    // the player with nothing loaded.
    const int n = playList_.SetCurrent(index);
    if (n < 0) {
        SetNothingLoadedState();
        return false;
    }
    SendMessageW(Ctl(IDC_lbPlayList), LB_SETCURSEL, static_cast<WPARAM>(n), 0);
    if (!LoadRecording(playList_.Entry(n).path, n)) {
        SetNothingLoadedState();
        return false;
    }
    // In search mode the opened entry carries on the search in the direction it had. Searching
    // backwards through an AVI starts from its last frame, and playback itself is not started.
    if (playback_.searchMode) {
        if (searchDirection_ < 0 && kind_ == rkAvi) {
            avi_.SetCurrentFrame(avi_.Info().frameCount - 1);
            sbSearchBackwardClick();
        } else if (searchDirection_ > 0) {
            sbSearchForwardClick();
        }
        return true;
    }
    if (kind_ == rkAvi) {
        // Backwards, the first tick's step lands on the last frame; forwards
        // the first frame is shown now, before the first tick moves on.
        if (playback_.direction == -1) {
            avi_.SetCurrentFrameToEnd();
        } else {
            ShowAviFrame(true);
        }
        StartPlayback(playback_.direction == -1 ? -1 : 1);
    } else {
        StartPlayback(1);
    }
    return true;
}

// Opens entry `index` as the current one without starting it (steps and
// searches that run on into the next recording).
bool TfrmQXMain::OpenNeighbour(int index) {
    // The single steps use this and then place the frame themselves; unlike OpenPlayListEntry it
    // neither stops playback nor starts it.
    playList_.SetCurrent(index);
    SendMessageW(Ctl(IDC_lbPlayList), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    return LoadRecording(playList_.Entry(index).path, index);
}

void TfrmQXMain::ResetPlayList() {
    UnloadRecording();
    // An empty list has nothing left to search.
    playback_.searchMode = false;
    searchDirection_ = 0;
    playList_.Clear();
    // The next AVI opened takes its speed from its own capture interval again.
    takeSpeedFromRecording_ = true;
    playback_.direction = 1;
    SetNothingLoadedState();
    SendMessageW(Ctl(IDC_lbPlayList), LB_RESETCONTENT, 0, 0);
}

void TfrmQXMain::Open1Click() {
    std::vector<std::string> chosen;
    // When set, chooseOpenFiles replaces the dialog; a false return cancels and leaves the play
    // list as it was.
    if (chooseOpenFiles) {
        if (!chooseOpenFiles(chosen)) return;
    } else {
        std::vector<wchar_t> buffer(64 * 1024, L'\0');
        const std::wstring filter = winui::FileDialogFilter(Tr(kDlgOpenFilter));
        const std::wstring title = winui::Utf8ToWide(Tr(kDlgOpenTitle));
        for (;;) {
            // The dialog uses the buffer's starting content as its initial name, so the content is
            // set again before each try.
            lstrcpynW(buffer.data(), L"*.avi", static_cast<int>(buffer.size()));
            OPENFILENAMEW ofn = winui::FileDialogFields(Handle(), filter, title, buffer, L"AVI");
            ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
            if (GetOpenFileNameW(&ofn)) break;
            // Too many files for the buffer: the first two bytes tell the size needed.
            if (CommDlgExtendedError() != FNERR_BUFFERTOOSMALL || buffer.size() >= 16 * 1024 * 1024) return;
            // The buffer grows fourfold per retry: 65536, 262144, 1048576, 4194304, then 16777216
            // wide characters, after which a further too-small error gives up.
            buffer.assign(buffer.size() * 4, L'\0');
        }
        chosen = SplitSelection(buffer);
    }
    // The chosen files replace the whole play list rather than being added to it.
    playList_.Clear();
    for (const std::string& path : chosen) AddToPlayList(path);
    RefreshPlayList();
    // The first entry opens only when nothing is playing.
    if (!playback_.playing && !playList_.Empty()) OpenPlayListEntry(0);
}

void TfrmQXMain::bPreviousClick() {
    if (!playList_.HasPrevious()) {
        Beep(0xFFFFFFFF);
        return;
    }
    OpenPlayListEntry(playList_.Current() - 1);
}

void TfrmQXMain::bSkipClick() {
    if (!playList_.HasNext()) {
        Beep(0xFFFFFFFF);
        return;
    }
    OpenPlayListEntry(playList_.Current() + 1);
}

void TfrmQXMain::bClearPlayListClick() {
    StopPlayback();
    Sleep(clearWaitMs);
    ResetPlayList();
    SetStatus(0, Tr(kMainNone));
    // Status panels 1 to 3 are emptied; panel 0 shows the none text.
    for (int panel = 1; panel <= 3; ++panel) SetStatus(panel, "");
    ShowSeekBar(false);
    for (int id : {IDC_sbSearchForward, IDC_sbSearchBackward, IDC_sbStopSearch}) winui::Enable(Ctl(id), false);
    winui::SetText(Handle(), Tr(kMainNone));
    // OpenAviRecording grays this item, so clearing the list makes it usable again.
    EnableMenuItem(optionsMenu_, IDM_EmbedTimestamp1, MF_BYCOMMAND | MF_ENABLED);
    if (picture_) picture_->ShowImage(false);
    frameShown_ = false;
}

void TfrmQXMain::lbPlayListDblClick() {
    if (playback_.searchMode) {
        // A running search is asked to stop, and waiting messages are handled before the new entry
        // opens.
        search_.RequestStop();
        winui::PumpWaitingMessages();
    }
    const int selected = static_cast<int>(SendMessageW(Ctl(IDC_lbPlayList), LB_GETCURSEL, 0, 0));
    if (selected >= 0) OpenPlayListEntry(selected);
}

void TfrmQXMain::lbPlayListMouseMove(int x, int y) {
    if (hints_) {
        SendMessageW(hints_, TTM_SETDELAYTIME, TTDT_INITIAL, 500);
        SendMessageW(hints_, TTM_SETDELAYTIME, TTDT_AUTOPOP, 2500);
    }
    HWND list = Ctl(IDC_lbPlayList);
    RECT r{};
    GetWindowRect(list, &r);
    const int itemHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    const int top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
    // HoveredEntry maps the point to an entry from the item height, the first visible index and
    // the list's size. A negative result means no entry, which empties the label.
    const int entry = HoveredEntry(x, y, itemHeight, top, r.right - r.left, r.bottom - r.top, playList_.Count());
    const std::string text = entry < 0 ? std::string() : playList_.Entry(entry).path;
    // The label is set only when its text changes, not on every mouse move.
    if (winui::GetText(Ctl(IDC_lblFilePath)) != text) SetLabel(IDC_lblFilePath, text);
}

void TfrmQXMain::lbPlayListExit() {
    SetLabel(IDC_lblFilePath, "");
}

LRESULT TfrmQXMain::PlayListMessage(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEMOVE) {
        // The casts to short keep coordinates negative when the mouse is left of or above the
        // list.
        lbPlayListMouseMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    }
    // Every message, WM_MOUSEMOVE included, still reaches the list's own handling.
    return DefSubclassProc(list, message, wParam, lParam);
}

// --- Opening a recording ------------------------------------------------------

void TfrmQXMain::UnloadRecording() {
    if (kind_ == rkAvi) avi_.CloseRecording();
    if (kind_ == rkM4v) CloseStreamRecording();
    if (kind_ == rkTkm) CloseTkmRecording();
    // The frame buffer is reset whatever the kind, even when nothing was loaded.
    frame_.Reset();
    kind_ = rkNone;
}

bool TfrmQXMain::LoadRecording(const std::string& path, int index) {
    UnloadRecording();
    const std::string name(FileNameOfPath(path));
    // The title and status show the name before the open, so they show it even when the open
    // fails.
    winui::SetText(Handle(), name);
    SetStatus(0, name);
    openPath_ = path;
    switch (RecordingKindOfPath(path)) {
        case rkAvi:
            return OpenAviRecording(path, index);
        case rkM4v:
            return OpenM4vRecording(path);
        case rkTkm:
            return OpenTkmRecording(path);
        case rkNone:
        default:
            // An unrecognised path shows message 2 and then calls Terminate.
            ShowMessageNumber(2);  // Unknown Format
            Terminate();
            return false;
    }
}

bool TfrmQXMain::OpenAviRecording(const std::string& path, int index) {
    // This value is read before OpenRecording, so the elapsed offset below is measured from what
    // the timing held before this recording. The difference is taken unsigned and scaled by ten
    // before the cast to signed.
    const uint32_t lastDecoded = avi_.Timing().LastTimestampLow();
    if (avi_.OpenRecording(path) != 0) {
        ShowMessageNumber(avi_.Info().frameCount == 0 ? 3 : 1);
        Terminate();
        return false;
    }
    const RecordingInfo& info = avi_.Info();
    if (info.frameCount <= 0) {
        avi_.CloseRecording();
        ShowMessageNumber(info.frameCount == 0 ? 3 : 1);
        return false;
    }
    // The frame buffer takes the recording's width and height; if it cannot be made, the recording
    // is closed again.
    if (!frame_.Create(info.width, info.height)) {
        avi_.CloseRecording();
        return false;
    }
    // The kind is set only after every check has passed, so a failed open leaves the rkNone that
    // UnloadRecording set.
    kind_ = rkAvi;
    frameShown_ = false;
    ShowPlayListGroup(true);
    // A stream recording before may have left its own timer pace.
    ApplySpeed();
    // The open read the first frame's headers: its time is the elapsed time's zero.
    elapsedOffsetMs_ = metadata_.hasTimestamps
                           ? static_cast<int32_t>((static_cast<uint32_t>(metadata_.timestamp) - lastDecoded) * 10u)
                           : 0;
    EnableMenuItem(optionsMenu_, IDM_Deblock1, MF_BYCOMMAND | MF_ENABLED);
    // While loading is set, tbWhereChange ignores the seek bar, so the range changes below do not
    // seek.
    settings_.loading = true;
    EnableMenuItem(optionsMenu_, IDM_EmbedTimestamp1, MF_BYCOMMAND | MF_GRAYED);
    ShowSideGroups(true);

    const int32_t interval = info.captureInterval;
    SetLabel(IDC_lblCapInterval,
             Strings()->Format(kFmtCaptureInterval, interval / 3600, interval / 60 % 60, interval % 60));
    SetStatus(1, Strings()->Format(kFmtFrameSize, info.width, info.height));
    SetStatus(2, Strings()->Format(kFmtFrames, info.frameCount));
    if (takeSpeedFromRecording_ && interval > 0) {
        // This applies only to the first AVI after a reset, and a zero interval skips it so there
        // is no division. For example, rate 30 with interval 1 gives speed 30, the top of the bar;
        // SetSpeed clamps results below 1 or above 30 to the nearer end.
        SetSpeed(info.rate / interval);
        settings_.nZoom = 100;
        takeSpeedFromRecording_ = false;
    }
    // Recordings 1280 pixels wide or more are shown at 50, overriding the 100 set above.
    if (info.width >= 1280) settings_.nZoom = 50;
    ApplyZoom();
    FormResize();

    const int32_t last = info.frameCount - 1;
    SendMessageW(Ctl(IDC_pbWhere), PBM_SETRANGE32, 0, last);
    SendMessageW(Ctl(IDC_tbWhere), TBM_SETRANGEMIN, FALSE, 0);
    SendMessageW(Ctl(IDC_tbWhere), TBM_SETRANGEMAX, TRUE, last);
    // This gives about 100 tick marks: 250 frames puts one every 2 frames, and under 200 frames
    // every frame gets one.
    SendMessageW(Ctl(IDC_tbWhere), TBM_SETTICFREQ, static_cast<WPARAM>(std::max(1, info.frameCount / 100)), 0);
    SetPlayControlWidth(metadata_.eventMode);
    SetLabel(IDC_lblCapIntervalTitle, Tr(metadata_.eventMode ? kMainShutdownDelay : kMainCaptureInterval));
    SetLabel(IDC_lblElapsedTimeTitle, Tr(metadata_.eventMode ? kMainEventNumber : kMainElapsedTime));
    // The list selection is set again once the open has finished.
    SendMessageW(Ctl(IDC_lbPlayList), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    settings_.loading = false;
    return true;
}

}  // namespace ardeno
