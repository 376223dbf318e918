// TfrmQXMain: creation, the routing of messages to the features, the
// settings, the menus and closing.
// commctrl.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>
// clang-format on

#include "player/Qxmain.h"

#include "player/PictureView.h"
#include "player/PlayerCommands.h"
#include "player/SpeedButtons.h"
#include "player/diagnostics/Diags.h"
#include "player/strings/PlayerStrings.h"
#include "stream/WaveOutDevice.h"
#include "winui/Controls.h"
#include "winui/Subclass.h"
#include "winui/Text.h"

namespace ardeno {

using namespace strings;

namespace {

// Control id and string key pairs. Relabel applies them through ApplyLabels, so a new translatable
// label needs only an entry here.
constexpr winui::Label kLabels[] = {
    {IDC_gbPlayRate, kMainSpeed},
    {IDC_gbStats, kMainStatistics},
    {IDC_Label6, kMainDateTime},
    {IDC_gbMotion, kMainMotionSearch},
    {IDC_Thresh, kMainThreshold},
    {IDC_lblSrchMsg, kMainSearchInactive},
    {IDC_lblSearchForward, kMainSearchForward},
    {IDC_lblSearchBackward, kMainSearchBackward},
    {IDC_lblSearchFound, kMainFound},
    {IDC_gbSeek, kMainSeek},
    {IDC_gbPlayList, kMainPlayList},
    {IDC_bPrevious, kMainPrevious},
    {IDC_bSkip, kMainNext},
    {IDC_bClearPlayList, kMainClear},
};

// Labels for the main menu bar. The entry flagged true carries an index (0) rather than a command
// id; the others carry the command ids that OnCommand handles.
constexpr winui::MenuLabel kMainMenuLabels[] = {
    {0, true, kMenuFile},
    {IDM_Open1, false, kMenuOpen},
    {IDM_SaveCurrent1, false, kMenuSaveCurrent},
    {IDM_Exit1, false, kMenuExit},
};

// Labels for the Options and Help menu held in optionsMenu_. Entries 0 and 1 are flagged true with
// indexes; the rest are command ids.
constexpr winui::MenuLabel kOptionsMenuLabels[] = {
    {0, true, kMenuOptions},
    {1, true, kMenuHelp},
    {IDM_CameraSettings1, false, kMenuCameraSettings},
    {IDM_EmbedTimestamp1, false, kMenuEmbedTimestamp},
    {IDM_Deblock1, false, kMenuDeblock},
    {IDM_About1, false, kMenuAbout},
};

// Labels for the picture's popup menu. Relabel applies them to submenu 0 of popupMenu_, the same
// submenu OnContextMenu shows.
constexpr winui::MenuLabel kPopupLabels[] = {
    {IDM_Zoom1X1, false, kMenuZoom1X},
    {IDM_N2xzoom1, false, kMenuZoom2X},
    {IDM_Varzoom1, false, kMenuZoomVar},
    {IDM_SaveCurrent2, false, kMenuSaveCurrent},
};

// Tooltip texts for the speed buttons. Relabel gives them to the hints_ window.
constexpr winui::Label kHints[] = {
    {IDC_sbStop, kHintStop},
    {IDC_sbPause, kHintPause},
    {IDC_sbBackward, kHintPlayBackward},
    {IDC_sbPrevious, kHintBackward1Frame},
    {IDC_sbNext, kHintForward1Frame},
    {IDC_sbForward, kHintPlayForward},
    {IDC_sbPrevEvent, kHintPrevEvent},
    {IDC_sbNextEvent, kHintNextEvent},
    {IDC_sbSearchBackward, kHintSearchBackward},
    {IDC_sbStopSearch, kHintStopSearch},
    {IDC_sbSearchForward, kHintSearchForward},
};

// The only timer id this window answers. OnTimer passes any other id on by returning false, and
// OnDestroy kills this one.
constexpr UINT_PTR kTimer1 = 1;

}  // namespace

// avi_ takes decoder_ and metadata_, search_ takes avi_ and decoder_, and playList_ takes
// creationTimes_. Each of these is declared earlier in the class, so it is already constructed
// when passed; moving a declaration below its user would hand over an unconstructed member.
TfrmQXMain::TfrmQXMain(PlayerSettings& settings, std::string iniPath, std::vector<std::string> commandLine,
                       HINSTANCE instance)
    : Dialog(instance, IDD_frmQXMain),
      settings_(settings),
      ini_(std::move(iniPath)),
      commandLine_(std::move(commandLine)),
      avi_(decoder_, metadata_),
      search_(avi_, decoder_),
      playList_(creationTimes_) {
    Dialog::RegisterDialogClass(instance, L"TfrmQXMain", nullptr);
    // OnInitDialog looks up IDC_ScrollBox1 and IDC_pnlSearch as PictureView, so this class is
    // registered before the dialog and its controls exist.
    PictureView::Register(instance);
    UseStrings(PlayerStrings());
    SetMinimumSize(560, 520);
    SetKeyPreview(true);
    // The default ends the message loop. Terminate calls whatever is stored here, and the program
    // or tests may replace it before the window closes.
    terminate = [] { PostQuitMessage(0); };
}

// Releases the handles OnInitDialog created. Each is checked for null because a window that was
// never initialised has none.
TfrmQXMain::~TfrmQXMain() {
    SetPlayingTimerResolution(false);
    if (optionsMenu_) DestroyMenu(optionsMenu_);
    if (popupMenu_) DestroyMenu(popupMenu_);
    if (boldFont_) DeleteObject(boldFont_);
    if (accelerators_) DestroyAcceleratorTable(accelerators_);
}

bool TfrmQXMain::OnInitDialog() {
    // Either lookup may yield null, and each use below is guarded by a check.
    picture_ = PictureView::Of(Ctl(IDC_ScrollBox1));
    previewView_ = PictureView::Of(Ctl(IDC_pnlSearch));
    if (picture_) picture_->SetBitmap(&frame_);
    if (previewView_) {
        // The preview starts with no image and variable zoom until a search draws into preview_.
        previewView_->SetImageSize({0, 0}, kZoomVariable);
        previewView_->SetBitmap(&preview_);
    }
    // The makeAudioDevice hook lets tests supply a device. Without it, a WaveOutDevice is bound to
    // this window.
    sound_ = std::make_unique<AudioOutput>(makeAudioDevice ? makeAudioDevice(Handle())
                                                           : std::make_unique<WaveOutDevice>(Handle()));
    // This window is the AudioPictureSink, through ShowNextTkmFrame and WaitingPictureAudioCount,
    // so the sound output can ask it for the next .tkm picture.
    sound_->SetPictureSink(this);
    optionsMenu_ = LoadMenuW(Instance(), MAKEINTRESOURCEW(IDR_OptionsMenu));
    popupMenu_ = LoadMenuW(Instance(), MAKEINTRESOURCEW(IDR_PopupMenu1));

    // lblRate is bold.
    LOGFONTW font{};
    // Copies the dialog's font and makes a bold version of it. boldFont_ must outlive the label
    // using it, so the destructor deletes it and nothing earlier does.
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)), sizeof font, &font);
    font.lfWeight = FW_BOLD;
    boldFont_ = CreateFontIndirectW(&font);
    SendMessageW(Ctl(IDC_lblRate), WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_), FALSE);

    // The speed bar runs 0 to 29, and PageUp and PageDown move it by 5. Only the second call
    // redraws.
    SendMessageW(Ctl(IDC_tbRate), TBM_SETRANGEMIN, FALSE, 0);
    SendMessageW(Ctl(IDC_tbRate), TBM_SETRANGEMAX, TRUE, 29);
    SendMessageW(Ctl(IDC_tbRate), TBM_SETPAGESIZE, 0, 5);
    // The progress bar's range stays 0 to 0 until a recording sets it.
    SendMessageW(Ctl(IDC_pbWhere), PBM_SETRANGE32, 0, 0);
    SendMessageW(Ctl(IDC_edtMotionThreshold), EM_SETLIMITTEXT, 8, 0);
    // The last panel runs to the edge: cut at 50 pixels, "Zoom = 0.50" read "Zoom = 0".
    const int panelEdges[5] = {160, 240, 360, 480, -1};
    // The panels are 160, 80, 120 and 120 pixels wide, plus the rest. Relabel writes the frame
    // size to panel 1, the frame count to panel 2 and the current frame to panel 3.
    SendMessageW(Ctl(IDC_StatusBar1), SB_SETPARTS, 5, reinterpret_cast<LPARAM>(panelEdges));

    // Both track bars share one handler, which tells them apart by window handle.
    winui::Subclass(Ctl(IDC_lbPlayList), this, &TfrmQXMain::PlayListMessage);
    winui::Subclass(Ctl(IDC_tbRate), this, &TfrmQXMain::TrackBarMessage);
    winui::Subclass(Ctl(IDC_tbWhere), this, &TfrmQXMain::TrackBarMessage);
    hints_ = winui::CreateHints(Handle());
    // Ctrl+D shows the diagnostics window, whatever ShowDiags says.
    ACCEL keys[] = {{FCONTROL | FVIRTKEY, 'D', IDM_ShowDiagnostics}};
    // A one-entry table. The destructor destroys it.
    accelerators_ = CreateAcceleratorTableW(keys, 1);
    SetAccelerators(accelerators_);
    // Relabel comes after the menus, the hints window and the layout exist, because it labels all
    // of them.
    PlaceDesignedControls();
    Relabel();

    // The constructor's part: the search labels and an empty play list.
    statusIndex_ = 0;
    ResetPlayList();
    SetNothingLoadedState();

    // Runs before FormCreate, so whatever the program does with the window happens before settings
    // are read and the command line's recordings open.
    if (onCreated) onCreated(Handle());
    FormCreate();
    FormShow();
    return true;
}

void TfrmQXMain::FormCreate() {
    AcceptDroppedFiles(true);
    // Settings are loaded before ApplyDiagnosticSwitches and ApplyZoom, which read bDumpRTCData
    // and nZoom from them.
    LoadPlayerSettings();
    ApplyDiagnosticSwitches();
    ApplyZoom();
    FormResize();
    if (!commandLine_.empty()) {
        // All paths are added first and the list is refreshed once. Only entry 0 is then opened;
        // the result of that open is not checked.
        for (const std::string& path : commandLine_) AddToPlayList(path);
        RefreshPlayList();
        playback_.direction = 1;
        OpenPlayListEntry(0);
    }
}

void TfrmQXMain::Relabel() {
    // Dereferences Strings(), which relies on UseStrings in the constructor having set a
    // translator.
    const winui::Translator& tr = *Strings();
    winui::ApplyLabels(Handle(), tr, kLabels);
    if (GetMenu(Handle())) winui::ApplyMenuLabels(GetMenu(Handle()), tr, kMainMenuLabels);
    if (optionsMenu_) winui::ApplyMenuLabels(optionsMenu_, tr, kOptionsMenuLabels);
    if (popupMenu_) winui::ApplyMenuLabels(GetSubMenu(popupMenu_, 0), tr, kPopupLabels);
    if (hints_) winui::ApplyHints(hints_, Handle(), tr, kHints);
    DrawMenuBar(Handle());

    // An event-mode .avi reuses the two title labels for the shutdown delay and the event number.
    const bool eventMode = kind_ == rkAvi && metadata_.eventMode;
    SetLabel(IDC_lblCapIntervalTitle, Tr(eventMode ? kMainShutdownDelay : kMainCaptureInterval));
    SetLabel(IDC_lblElapsedTimeTitle, Tr(eventMode ? kMainEventNumber : kMainElapsedTime));
    if (kind_ == rkNone) {
        // The program title shows only while nothing has been opened, listed or shown; after that,
        // the title reads "None".
        winui::SetText(Handle(), Tr(openPath_.empty() && playList_.Empty() && !frameShown_ ? kMainTitle : kMainNone));
        SetStatus(0, Tr(kMainNone));
    }
    if (kind_ == rkAvi) {
        const RecordingInfo& info = avi_.Info();
        SetStatus(1, Strings()->Format(kFmtFrameSize, info.width, info.height));
        SetStatus(2, Strings()->Format(kFmtFrames, info.frameCount));
        // Frames are 0-based inside and 1-based on screen: frame 0 shows as 1.
        if (frameShown_) SetStatus(3, Strings()->Format(kFmtFrame, avi_.CurrentFrame() + 1));
        ShowElapsed(ShownElapsedSeconds());
    }
    ApplyZoom();
}

void TfrmQXMain::SetStatus(int panel, std::string_view text) {
    const std::wstring wide = winui::Utf8ToWide(text);
    // SendMessageW returns only once the bar has handled the text, so the temporary wide string
    // can end with this call.
    SendMessageW(Ctl(IDC_StatusBar1), SB_SETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(wide.c_str()));
}

void TfrmQXMain::SetLabel(int id, std::string_view text) {
    winui::SetText(Ctl(id), text);
}

bool TfrmQXMain::OnCommand(int id, int code, HWND /*control*/) {
    // A search in progress may swallow the command first. Each case below returns true even when
    // its notification code is ignored, as with a picture event other than a left click.
    if (DeferDuringSearch(id, code)) return true;
    switch (id) {
        case IDM_Open1:
            Open1Click();
            return true;
        case IDM_SaveCurrent1:
            SaveCurrent1Click();
            return true;
        case IDM_Exit1:
            Exit1Click();
            return true;
        case IDM_CameraSettings1:
            CameraSettings1Click();
            return true;
        case IDM_EmbedTimestamp1:
            EmbedTimestamp1Click();
            return true;
        case IDM_Deblock1:
            Deblock1Click();
            return true;
        case IDM_About1:
            About1Click();
            return true;
        case IDM_ShowDiagnostics:
            if (windows_.diagnostics) windows_.diagnostics->Show();
            return true;
        case IDM_Zoom1X1:
            SetZoom(100);
            return true;
        case IDM_N2xzoom1:
            SetZoom(200);
            return true;
        case IDM_Varzoom1:
            SetZoom(kZoomVariable);
            return true;
        case IDC_ScrollBox1:
            if (code == kPictureLeftClick) Image1MouseDown();
            return true;
        case IDC_sbForward:
            StartPlayback(1);
            return true;
        case IDC_sbBackward:
            StartPlayback(-1);
            return true;
        case IDC_sbPause:
            PausePlayback();
            return true;
        case IDC_sbStop:
            StopPlayback();
            return true;
        case IDC_sbNext:
            sbNextClick();
            return true;
        case IDC_sbPrevious:
            sbPreviousClick();
            return true;
        case IDC_sbSearchForward:
            sbSearchForwardClick();
            return true;
        case IDC_sbSearchBackward:
            sbSearchBackwardClick();
            return true;
        case IDC_sbStopSearch:
            sbStopSearchClick();
            return true;
        case IDC_sbNextEvent:
            sbNextEventClick();
            return true;
        case IDC_sbPrevEvent:
            sbPrevEventClick();
            return true;
        case IDC_bPrevious:
            bPreviousClick();
            return true;
        case IDC_bSkip:
            bSkipClick();
            return true;
        case IDC_bClearPlayList:
            bClearPlayListClick();
            return true;
        case IDC_lbPlayList:
            if (code == LBN_DBLCLK) lbPlayListDblClick();
            if (code == LBN_KILLFOCUS) lbPlayListExit();
            return true;
        default:
            return false;
    }
}

// tbRateEnter / tbRateExit hold the seek guard while the speed bar has the
// focus; tbWhereEnter / tbWhereExit note whether the seek bar has it.
LRESULT TfrmQXMain::TrackBarMessage(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    // The flags change before DefSubclassProc, and the focus message still reaches the bar's own
    // handling.
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
        const bool focus = message == WM_SETFOCUS;
        if (bar == Ctl(IDC_tbRate)) playback_.seekGuard = focus;
        if (bar == Ctl(IDC_tbWhere)) playback_.seekBarFocused = focus;
    }
    return DefSubclassProc(bar, message, wParam, lParam);
}

// The speed bar is the vertical one and the seek bar the horizontal one. Scrolls from any other
// bar are left to the default handling.
bool TfrmQXMain::OnVScroll(HWND bar, int /*code*/, int /*pos*/) {
    if (bar == Ctl(IDC_tbRate)) {
        tbRateChange();
        return true;
    }
    return false;
}

bool TfrmQXMain::OnHScroll(HWND bar, int /*code*/, int /*pos*/) {
    if (bar == Ctl(IDC_tbWhere)) {
        tbWhereChange();
        return true;
    }
    return false;
}

bool TfrmQXMain::OnDrawItem(int /*id*/, const DRAWITEMSTRUCT& item) {
    // Every owner-drawn item goes to DrawSpeedButton, whose result decides whether the message
    // counts as handled.
    return DrawSpeedButton(item);
}

bool TfrmQXMain::OnSize(UINT type, int /*width*/, int /*height*/) {
    // The status bar repositions itself on WM_SIZE. laidOut_ keeps FormResize from running on size
    // messages that arrive before the designed layout is placed, and a minimised window is not
    // laid out.
    SendMessageW(Ctl(IDC_StatusBar1), WM_SIZE, 0, 0);
    if (type != SIZE_MINIMIZED && laidOut_) FormResize();
    return false;
}

bool TfrmQXMain::OnTimer(UINT_PTR id) {
    if (id != kTimer1) return false;
    Timer1Timer();
    return true;
}

bool TfrmQXMain::OnDropFiles(const std::vector<std::string>& paths, POINT /*where*/) {
    DropFiles(paths);
    return true;
}

void TfrmQXMain::DropFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) AddToPlayList(path);
    RefreshPlayList();
    // Dropped files are appended. Entry 0 is opened, not the first file dropped, and only when
    // nothing is playing or searching.
    if (!playback_.playing && !searchRunning_ && !playList_.Empty()) OpenPlayListEntry(0);
}

bool TfrmQXMain::DeferDuringSearch(int id, int code) {
    if (!searchRunning_) return false;
    // Only Open, Exit, Previous, Skip, Clear and a play-list double-click are held back; every
    // other command runs at once during a search. Repeating a held command queues it again.
    switch (id) {
        case IDM_Open1:
        case IDM_Exit1:
        case IDC_bPrevious:
        case IDC_bSkip:
        case IDC_bClearPlayList:
            break;
        case IDC_lbPlayList:
            if (code != LBN_DBLCLK) return false;
            break;
        default:
            return false;
    }
    // The stop is only requested here; the queued commands wait for RunDeferredCommands.
    search_.RequestStop();
    deferred_.emplace_back(id, code);
    return true;
}

void TfrmQXMain::RunDeferredCommands() {
    // A pending close outranks everything queued: the queue is dropped and WM_CLOSE is posted, to
    // come back through OnClose.
    if (closeRequested_) {
        closeRequested_ = false;
        deferred_.clear();
        PostMessageW(Handle(), WM_CLOSE, 0, 0);
        return;
    }
    std::vector<std::pair<int, int>> commands;
    // Swapping before the loop matters because a command run here that meets another running
    // search is queued again through DeferDuringSearch. Appending to the vector being iterated
    // would invalidate the loop.
    commands.swap(deferred_);
    for (const auto& [id, code] : commands) OnCommand(id, code, nullptr);
}

bool TfrmQXMain::OnContextMenu(HWND target, POINT screen) {
    // The picture's popup menu, on the picture.
    if (target != Ctl(IDC_ScrollBox1) || !popupMenu_) return false;
    // A keyboard-invoked context menu gives (-1, -1), so the menu opens 8 pixels inside the
    // picture's top-left corner.
    if (screen.x == -1 && screen.y == -1) {
        RECT r{};
        GetWindowRect(target, &r);
        screen = {r.left + 8, r.top + 8};
    }
    ShowPopupMenu(GetSubMenu(popupMenu_, 0), screen);
    return true;
}

bool TfrmQXMain::OnPrivateMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/, LRESULT* /*result*/) {
    // 1281: the sound output finished a buffer of a .tkm recording; the
    // stream kinds' playback answers it.
    if (message == kAudioMessage) return OnSoundMessage(wParam);
    return false;
}

// --- Options and Help ------------------------------------------------------

void TfrmQXMain::SetWindows(PlayerWindows windows) {
    // The lambdas below capture this, so they are valid only while this window exists.
    windows_ = std::move(windows);
    if (TfrmDiags* diags = windows_.diagnostics) {
        // The diagnostics window is first given the current method, so its deblock group matches
        // the menu check.
        diags->SetDeblockMethod(settings_.g_nDeblockMethod);
        // Makes the same three updates as Deblock1Click, but does not call SetDeblockMethod back
        // on the window that sent the change.
        diags->onDeblockChange = [this](int method) {
            settings_.g_nDeblockMethod = method;
            mpeg4_.deblockMethod = method;
            CheckMenuItem(optionsMenu_, IDM_Deblock1, method != 0 ? MF_CHECKED : MF_UNCHECKED);
        };
        diags->onTkmRestart = [this] {
            // A restart is honoured only for a .tkm recording that is not playing.
            if (kind_ == rkTkm && !playback_.playing) RestartTkmStream();
        };
        diags->onSwitchChange = [this] { ApplyDiagnosticSwitches(); };
    }
    // The pointer is stored even when null. The switches are then reread against the new window.
    metadata_.diagnostics = windows_.diagnostics;
    ApplyDiagnosticSwitches();
}

// The diagnostics window's switches that the decoders and the header walk
// read; they take effect with the next frame or picture decoded.
void TfrmQXMain::ApplyDiagnosticSwitches() {
    metadata_.dumpRtcData = settings_.bDumpRTCData;
    const TfrmDiags* diags = windows_.diagnostics;
    // With no diagnostics window, grey output and the EOI check are both off. bForceBW drives the
    // JPEG and MPEG-4 decoders alike.
    decoder_.forceGrey = diags && diags->bForceBW;
    decoder_.checkEoi = diags && diags->bCheckSpuriousEOI;
    mpeg4_.forceMonochrome = diags && diags->bForceBW;
}

void TfrmQXMain::EmbedTimestamp1Click() {
    // The toggle only changes the setting and its check mark; Save writes it on close.
    settings_.g_bEmbedTime = !settings_.g_bEmbedTime;
    CheckMenuItem(optionsMenu_, IDM_EmbedTimestamp1, settings_.g_bEmbedTime ? MF_CHECKED : MF_UNCHECKED);
}

void TfrmQXMain::Deblock1Click() {
    // Ignored while settings are being applied. Any nonzero method turns off to 0, and 0 turns on
    // to 2: a stored 1 goes to 0, then to 2.
    if (settings_.loading) return;
    settings_.g_nDeblockMethod = settings_.g_nDeblockMethod != 0 ? 0 : 2;
    mpeg4_.deblockMethod = settings_.g_nDeblockMethod;
    CheckMenuItem(optionsMenu_, IDM_Deblock1, settings_.g_nDeblockMethod != 0 ? MF_CHECKED : MF_UNCHECKED);
    if (windows_.diagnostics) windows_.diagnostics->SetDeblockMethod(settings_.g_nDeblockMethod);
}

void TfrmQXMain::About1Click() {
    // About is not shown while an .m4v recording is loaded.
    if (kind_ != rkM4v && windows_.showAbout) windows_.showAbout();
}

void TfrmQXMain::CameraSettings1Click() {
    if (windows_.showCameraSettings) windows_.showCameraSettings();
}

void TfrmQXMain::ShowMessageNumber(int number) {
    if (windows_.messages) windows_.messages->ShowMessage(number);
}

void TfrmQXMain::Terminate() {
    if (terminate) terminate();
}

// --- Settings ---------------------------------------------------------------

void TfrmQXMain::LoadPlayerSettings() {
    // loading stays true until the end, so handlers guarded by it, such as Deblock1Click, ignore
    // changes made while the values are applied.
    settings_.loading = true;
    settings_.Load(ini_);
    RECT r{};
    GetWindowRect(Handle(), &r);
    // Each -1 keeps its own coordinate from the current window. For example, a stored X of 100
    // with Y of -1 moves only the left edge.
    int left = r.left, top = r.top, width = r.right - r.left, height = r.bottom - r.top;
    if (settings_.nMainWinX != -1) left = settings_.nMainWinX;
    if (settings_.nMainWinY != -1) top = settings_.nMainWinY;
    if (settings_.nMainWinWidth != -1) width = settings_.nMainWinWidth;
    if (settings_.nMainWinHeight != -1) height = settings_.nMainWinHeight;
    SetWindowPos(Handle(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    // The bar runs 0..29 (30 to 1 frames per second); a stored 0 clamps to 1.
    SetSpeed(settings_.nFrmRate);
    winui::SetInt(Ctl(IDC_edtMotionThreshold), settings_.nMotionThreshold);
    CheckMenuItem(optionsMenu_, IDM_EmbedTimestamp1, settings_.g_bEmbedTime ? MF_CHECKED : MF_UNCHECKED);
    CheckMenuItem(optionsMenu_, IDM_Deblock1, settings_.g_nDeblockMethod != 0 ? MF_CHECKED : MF_UNCHECKED);
    // Only a positive TestLanguage changes the language; 0 leaves it as it is.
    if (settings_.TestLanguage > 0) PlayerStrings().SetLanguage(settings_.TestLanguage);
    settings_.loading = false;
}

void TfrmQXMain::SavePlayerSettings() {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    RECT r{};
    // The rectangle is taken first, and replaced only when the placement call succeeds.
    GetWindowRect(Handle(), &r);
    // A minimised or maximised window keeps its normal place for next time.
    if (GetWindowPlacement(Handle(), &placement) && placement.showCmd != SW_SHOWNORMAL) {
        r = placement.rcNormalPosition;
    }
    settings_.nMainWinX = r.left;
    settings_.nMainWinY = r.top;
    settings_.nMainWinWidth = r.right - r.left;
    settings_.nMainWinHeight = r.bottom - r.top;
    settings_.Save(ini_);
}

// --- Closing ----------------------------------------------------------------

void TfrmQXMain::FormClose() {
    // Playback is stopped and given stopWaitMs (100 ms by default) before the recording is
    // unloaded. Settings are saved after the unload, and then closeWaitMs (1000 ms) passes.
    if (playback_.playing) {
        StopPlayback();
        Sleep(stopWaitMs);
    }
    UnloadRecording();
    SavePlayerSettings();
    Sleep(closeWaitMs);
}

void TfrmQXMain::Exit1Click() {
    // Does not destroy the window; closing relies on Terminate, which by default posts the quit
    // message.
    FormClose();
    Terminate();
}

bool TfrmQXMain::OnClose() {
    // During a search the close is only flagged. RunDeferredCommands later posts WM_CLOSE, so this
    // runs again.
    if (searchRunning_) {
        closeRequested_ = true;
        search_.RequestStop();
        return true;
    }
    FormClose();
    // A modal dialog ends with IDCANCEL. A modeless one is destroyed and then ends the application
    // through Terminate.
    if (IsModal()) {
        Close(IDCANCEL);
    } else {
        DestroyWindow(Handle());
        Terminate();
    }
    return true;
}

void TfrmQXMain::OnDestroy() {
    // The playback timer is stopped here, and the timer resolution is also reset in the
    // destructor.
    KillTimer(Handle(), kTimer1);
    SetPlayingTimerResolution(false);
}

}  // namespace ardeno
