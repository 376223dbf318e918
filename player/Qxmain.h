#pragma once
// TfrmQXMain: the player's main window. Its work is split by feature, each
// file implementing a part of this class: Qxmain.cpp (creation, commands,
// settings, closing), MainLayout.cpp (FormResize, FormShow, the designed
// layout), Picture.cpp (the frame bitmap, zoom, PresentFrame), Playback.cpp
// (Timer1, speed, start/pause/stop, steps, seek bar, keys), PlayListPanel.cpp
// (the play list and opening recordings), Search.cpp (motion search and
// events) and SaveFrame.cpp.
// clang-format off
#include <windows.h>
#include <commdlg.h>
// clang-format on

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/Jpgfuncs.h"
#include "platform/Profile.h"
#include "player/PictureLayout.h"
#include "player/PlayList.h"
#include "player/PlayerSettings.h"
#include "player/RecordingKind.h"
#include "player/SaveNames.h"
#include "player/Setreg.h"
#include "player/Speed.h"
#include "player/TkmRing.h"
#include "recording/AviRecording.h"
#include "recording/FrameMetadata.h"
#include "recording/MotionSearch.h"
#include "stream/Audfuncs.h"
#include "stream/Mpeg4Decoder.h"
#include "stream/RawStream.h"
#include "winui/Dialog.h"
#include "winui/DibSection.h"

namespace ardeno {

class PictureView;

// The other windows of the player, as the main window uses them. Any may be
// missing (tests); the main window then skips what it would do with it.
class TfrmDiags;

struct PlayerWindows {
    MessageWindow* messages = nullptr;         // frmMyMsg
    TfrmDiags* diagnostics = nullptr;          // frmDiags
    std::function<void()> showAbout;           // AboutBox, not modal
    std::function<void()> showCameraSettings;  // frmSetCamReg, modal
};

// The state of playback (times in ms, frames 0-based).
struct PlaybackState {
    bool playing = false;
    bool searchMode = false;
    int32_t direction = 1;
    int32_t framePeriod = 0;
    int32_t step = 0;
    int32_t frameTime = -1;
    int32_t timerInterval = 33;
    bool streamPaused = false;
    bool seekGuard = false;
    bool seekBarFocused = false;
    int32_t badHeaderCount = 0;
};

class TfrmQXMain : public winui::Dialog, private AudioPictureSink {
public:
    static constexpr int kRingSlots = TkmRing::kSlots;
    // `iniPath` is the settings file (UTF-8); `commandLine` the recordings
    // named at start, queued once the window exists.
    TfrmQXMain(PlayerSettings& settings, std::string iniPath, std::vector<std::string> commandLine,
               HINSTANCE instance = GetModuleHandleW(nullptr));
    ~TfrmQXMain() override;

    // Also connects the diagnostics window's deblock group and TKM Restart.
    void SetWindows(PlayerWindows windows);
    // Called once the window exists, before the command line's recordings
    // open (the program shows the window and gives the others their owner).
    std::function<void(HWND)> onCreated;
    // What "ask the application to terminate" does; default PostQuitMessage.
    std::function<void()> terminate;
    // The save dialog; default GetSaveFileNameW. Returns the chosen path
    // (UTF-8) or nothing when cancelled. `proposed` is the suggested path.
    std::function<bool(const std::string& proposed, std::string& chosen)> chooseSaveFile;
    // The open dialog; default GetOpenFileNameW with multiple selection.
    std::function<bool(std::vector<std::string>& chosen)> chooseOpenFiles;
    // The sound device of .tkm recordings; default the system's wave mapper.
    std::function<std::unique_ptr<AudioDevice>(HWND)> makeAudioDevice;
    // The pause of FormClose and of Clear (ms); tests shorten them.
    DWORD closeWaitMs = 1000;
    DWORD stopWaitMs = 100;
    DWORD clearWaitMs = 250;
    DWORD tkmRestartWaitMs = 100;

    // Read by tests and the diagnostics window.
    const PlaybackState& Playback() const { return playback_; }
    RecordingKind Kind() const { return kind_; }
    const PlayList& List() const { return playList_; }
    AviRecording& Avi() { return avi_; }
    const FrameMetadata& Metadata() const { return metadata_; }
    int32_t Zoom() const { return settings_.nZoom; }
    int StatusIndex() const { return statusIndex_; }
    // Stream recordings: the position of the picture decoded last (1024-byte units).
    int32_t StreamPosition() const { return streamPosition_; }
    // .tkm pictures put on screen since the open.
    int32_t TkmPicturesShown() const { return tkmShown_; }
    // Adds files as a drop does (not emptying the list first).
    void DropFiles(const std::vector<std::string>& paths);

protected:
    void Relabel() override;
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnVScroll(HWND bar, int code, int pos) override;
    bool OnHScroll(HWND bar, int code, int pos) override;
    bool OnDrawItem(int id, const DRAWITEMSTRUCT& item) override;
    bool OnSize(UINT type, int width, int height) override;
    bool OnTimer(UINT_PTR id) override;
    bool OnDropFiles(const std::vector<std::string>& paths, POINT where) override;
    bool OnContextMenu(HWND target, POINT screen) override;
    bool OnPreviewKey(HWND target, UINT message, WPARAM key, LPARAM flags) override;
    bool OnPrivateMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    bool OnClose() override;
    void OnDestroy() override;

private:
    // Qxmain.cpp
    void FormCreate();
    void FormClose();
    void Exit1Click();
    void LoadPlayerSettings();
    void SavePlayerSettings();
    void SetStatus(int panel, std::string_view text);
    void SetLabel(int id, std::string_view text);
    HWND Ctl(int id) const { return Item(id); }
    void EmbedTimestamp1Click();
    void Deblock1Click();
    void About1Click();
    void CameraSettings1Click();
    void ShowMessageNumber(int number);
    void Terminate();

    // MainLayout.cpp
    void PlaceDesignedControls();
    void FormResize();
    void FormShow();
    void SetSeekPanelHeight(int height);
    void SetPlayControlWidth(bool eventButtons);
    void ShowSideGroups(bool visible);

    // Picture.cpp
    void ApplyZoom();
    void CentreImage();
    void ShowBitmap();
    void PresentFrame();
    void ShowElapsed(int64_t elapsedSeconds);
    // A stream picture's time: burnt into its bitmap when decoded, on the
    // status bar when shown.
    void PresentStreamPicture(const winui::DibSection& bitmap, uint32_t centiseconds);
    void PrintFrameStatistics(int32_t frame, int32_t intervalMs);
    void ApplyDiagnosticSwitches();
    // A line into the diagnostics list, when that window shows.
    void AddDiagnosticLine(std::string_view line);
    void ShowStreamTimes(uint32_t centiseconds);
    // The elapsed time shown for the frame just decoded: from the recording's
    // first frame.
    int64_t ShownElapsedSeconds() const;
    void Image1MouseDown();
    void SetZoom(int32_t zoom);

    // Playback.cpp
    void ApplySpeed();
    void SetSpeed(int32_t speed);
    void StartPlayback(int32_t direction);
    void PausePlayback();
    void StopPlayback();
    void SetNothingLoadedState();
    void UpdateStepButtons();
    void EnableCrossingSteps();
    void ShowAviFrame(bool updateSeekBar);
    void Timer1Timer();
    void tbRateChange();
    void tbWhereChange();
    void sbNextClick();
    void sbPreviousClick();
    void SetPlayingTimerResolution(bool playing);
    void ShowSeekBar(bool trackBar);

    // PlayListPanel.cpp
    void AddToPlayList(const std::string& path);
    void RefreshPlayList();
    bool OpenPlayListEntry(int index);
    bool OpenNeighbour(int index);
    void ResetPlayList();
    void Open1Click();
    void bPreviousClick();
    void bSkipClick();
    void bClearPlayListClick();
    void lbPlayListDblClick();
    void lbPlayListMouseMove(int x, int y);
    void lbPlayListExit();
    bool LoadRecording(const std::string& path, int index);
    bool OpenAviRecording(const std::string& path, int index);
    void UnloadRecording();
    LRESULT PlayListMessage(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT TrackBarMessage(HWND bar, UINT message, WPARAM wParam, LPARAM lParam);

    // Search.cpp
    void sbSearchForwardClick();
    void sbSearchBackwardClick();
    void sbStopSearchClick();
    void sbNextEventClick();
    void sbPrevEventClick();
    void StepToEvent(int32_t direction);
    void SetSearchStatus(int index);
    int32_t ReadThreshold();
    void BeginSearchUi(bool stopEnabled);
    void DrawSearchPreview(const uint8_t* preview, int32_t blocksPerRow, int32_t blockRows, int32_t frame);
    void StartSearch(int32_t direction);
    void RunMotionSearch(int32_t direction);
    // While a search runs (it lets messages through), commands that would
    // close or replace its recording stop it and wait for its end.
    bool DeferDuringSearch(int id, int code);
    void RunDeferredCommands();

    // StreamPlayback.cpp
    void EnterStreamLayout(RecordingKind kind);
    bool OpenM4vRecording(const std::string& path);
    void CloseStreamRecording();
    int32_t DecodeM4vPicture();
    void M4vTimerTick();
    void M4vPause();
    void M4vStop();
    void M4vStep();
    void ShiftGoodPositions(int32_t position);
    void CountBadHeader();
    void ReportStreamStopped();
    void ShowPlayListGroup(bool visible);
    bool OpenTkmRecording(const std::string& path);
    void CloseTkmRecording();
    int32_t DecodeIntoSlot(int slot, int32_t* audioCount);
    void ShowRingSlot(int slot);
    int DecodeRingAhead(int first, std::array<int32_t, kRingSlots>& counts);
    void FinishTkmStream();
    void StartTkmRing(bool resume);
    void ShowNextTkmFrame() override;
    int32_t WaitingPictureAudioCount() override;
    void RestartTkmStream();
    void TkmStart();
    void TkmPause();
    void TkmStop();
    void TkmStep(int32_t direction);
    void TkmSeek();
    bool OnSoundMessage(WPARAM which);

    // SaveFrame.cpp
    void SaveCurrent1Click();
    void SaveFrame(const uint8_t* data, int64_t number, size_t size);

    PlayerSettings& settings_;
    ProfileFile ini_;
    std::vector<std::string> commandLine_;
    PlayerWindows windows_;

    JpegDecoder decoder_;
    FrameMetadata metadata_;
    AviRecording avi_;
    MotionSearch search_;
    Mpeg4Decoder mpeg4_;
    RawStream stream_{mpeg4_};
    SystemCreationTimes creationTimes_;
    PlayList playList_;

    RecordingKind kind_ = rkNone;
    std::string openPath_;
    winui::DibSection frame_;
    winui::DibSection preview_;
    PictureView* picture_ = nullptr;
    PictureView* previewView_ = nullptr;
    PlaybackState playback_;
    // The stream kinds: positions in 1024-byte units of the file.
    int32_t streamLength_ = 0;
    int32_t streamFrameCounter_ = 0;
    int32_t streamPosition_ = 0;
    int32_t lastGood_[2] = {0, 0};  // older, newer
    // The diagnostics list's frame intervals: the one printed last.
    int32_t printedIntervalMs_ = 0;
    // .tkm: eight pictures decoded ahead, their sound's byte counts and times.
    std::array<winui::DibSection, kRingSlots> ring_;
    std::array<uint32_t, kRingSlots> ringCentiseconds_{};
    TkmRing tkmRing_;
    int32_t tkmShown_ = 0;
    int shownSlot_ = -1;
    FrameMetadata streamTimes_;  // the file's date for the pictures' dates
    std::unique_ptr<AudioOutput> sound_;
    bool takeSpeedFromRecording_ = true;
    int64_t elapsedSeconds_ = 0;
    // The frame intervals are measured from the frame decoded before, also
    // across an open: the sum since the open runs from that frame, this far
    // before the recording's first frame.
    int64_t elapsedOffsetMs_ = 0;
    bool frameShown_ = false;
    bool timerRunning_ = false;
    bool timerResolutionRaised_ = false;

    // Motion search and event navigation.
    int32_t searchDirection_ = 0;
    int statusIndex_ = 0;
    bool searchRunning_ = false;
    bool closeRequested_ = false;
    std::vector<std::pair<int, int>> deferred_;  // command id, notification code

    HMENU optionsMenu_ = nullptr;  // Options and Help: kept, never shown
    HMENU popupMenu_ = nullptr;
    HWND hints_ = nullptr;
    HFONT boldFont_ = nullptr;
    HACCEL accelerators_ = nullptr;
    MainWindowControls layout_{};
    bool laidOut_ = false;
};

}  // namespace ardeno
