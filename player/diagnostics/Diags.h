#pragma once
// The player's diagnostics window: a list of what playback reports about
// frames, the list saved as text, the quantiser of stream pictures, and the
// switches that decoding and playback read.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Profile.h"
#include "player/PlayerSettings.h"
#include "recording/LineSink.h"
#include "winui/Dialog.h"

namespace ardeno {

// Created by the player at start-up beside the main window and kept for the
// main window's life; closing it only hides it.
//
// Settings: the constructor reads nDiagWinX and nDiagWinY ("window"),
// bShowExpo, bShowTimes, bDumpRTCData (into `settings`) and
// g_bShowBadFrames, bReportAllFrames, bCheckSpuriousEOI ("settings"), always,
// whatever ShowDiags says, so a hidden window writes back what it read. The
// destructor writes the window's position and the three frame-report
// switches. The check boxes of bShowExpo, bShowTimes, bDumpRTCData and the
// DeBlock Method group change `settings` directly; the main window writes
// those.
//
// For the main window:
//   Start(owner)            creates the window; shows it when ShowDiags is non-zero
//   Show()                  shows it whatever ShowDiags says (a shortcut key)
//   IsShown()               whether it is on screen: the lines below land only then
//   AddLine(text)           one line at the end of the list
//   ScrollToEnd()           the list's last eight lines in view
//   AddBadFrame(n, offset)  the line "%5d: %8.8x", one more bad frame counted and shown
//   ShowTimes(dec, disp)    the last frame's decode and display times, in ms
//   ShowQuantiser(q)        q asterisks and q, when the QScale box is ticked and q changed
//   SetDeblockMethod(m)     mirrors the Deblock menu item into the radio group (no callback)
//   onDeblockChange(m)      the user picked post-filter method m (0..2); settings hold it already
//   onTkmRestart()          TKM Restart pressed: restart a stopped ".tkm" from its beginning
//   onSwitchChange()        a check box changed a switch the decoders read
// and the public switches below, read by decoding and playback.
class TfrmDiags : public winui::Dialog, public LineSink {
public:
    TfrmDiags(PlayerSettings& settings, std::string settingsPath, HINSTANCE instance = GetModuleHandleW(nullptr));
    ~TfrmDiags() override;

    HWND Start(HWND owner);
    void Show();
    bool IsShown() const;

    void AddLine(std::string_view line) override;
    void ScrollToEnd();
    void AddBadFrame(int frameNumber, uint32_t offset);
    void ShowTimes(int decodeMs, int displayMs);
    void ShowQuantiser(int q);
    void SetDeblockMethod(int method);

    int BadFrameCount() const { return badFrameCount_; }
    std::vector<std::string> Lines() const;
    int WindowX() const { return nDiagWinX_; }
    int WindowY() const { return nDiagWinY_; }

    // Switches (stored ones marked).
    bool g_bShowBadFrames = false;   // stored
    bool bReportAllFrames = false;   // stored
    bool bCheckSpuriousEOI = false;  // stored; the JPEG decoder's end-of-image check
    bool bForceBW = false;           // grey pictures from both decoders
    bool bPauseOnStop = false;       // Stop leaves a ".tkm" where it is
    bool bEnableTKMSingleStep = false;
    bool bShowQuant = false;  // the quantiser display

    std::function<void(int method)> onDeblockChange;
    std::function<void()> onTkmRestart;
    std::function<void()> onSwitchChange;
    // The save dialog; tests answer it. Default: the system's dialog.
    std::function<bool(const std::string& proposed, std::string& chosen)> chooseSaveFile;
    // The program whose path, with ".log", is proposed for the saved list.
    std::function<std::wstring()> programPath;

protected:
    void Relabel() override;
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnContextMenu(HWND target, POINT screen) override;
    bool OnClose() override;
    void OnDestroy() override;

private:
    void FormCreate();
    void FormDestroy();
    void Button1Click();
    void PopupClearClick();
    void ListBox1DblClick();
    void bTKMRestartClick();
    void rgDeBlockMethodClick(int method);
    void CheckBoxClick(int id);

    void PlaceAtStoredPosition();
    void ShowBadFrameCount();
    std::string ProposedLogName() const;

    PlayerSettings& settings_;
    ProfileFile file_;
    int32_t nDiagWinX_ = -1;
    int32_t nDiagWinY_ = -1;
    int badFrameCount_ = 0;
    int lastQuantiser_ = -1;
    HFONT listFont_ = nullptr;
    HMENU popupMenu1_ = nullptr;
};

}  // namespace ardeno
