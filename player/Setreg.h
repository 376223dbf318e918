#pragma once
// The player's camera settings dialog: the capture interval of each of the
// camera's three switch positions, banding filter, looping, exposure lock,
// the flash drive and the clock offset; writes the camera settings file on OK.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "camera_settings/CameraSettingsFile.h"
#include "camera_settings/IntervalEntry.h"
#include "player/PlayerSettings.h"
#include "winui/Dialog.h"
#include "winui/DriveSelector.h"

namespace ardeno {

// Shows one of the player's fixed error messages (0: the camera's folder
// could not be created). The player's message window implements it.
struct MessageWindow {
    virtual ~MessageWindow() = default;
    virtual void ShowMessage(int index) = 0;
};

namespace setreg {

// Each position's interval is longer than the one before; -1 in position 3
// is left alone.
void KeepIntervalsRising(int32_t (&intervals)[3]);

// What the interval edits do with a typed character. Tags: hours and
// minutes 0, seconds 1.
enum class KeyVerdict { kPass, kRefuse, kMoveFocus };
KeyVerdict FilterKey(wchar_t key, int tag, int hours);
// The control ID that Enter moves the focus to from an edit with `tag`.
int EnterTarget(int tag);

// The offsets of the "Set Time to" items: 0, 60 and 300 seconds.
int TimeOffsetOfItem(int item);

}  // namespace setreg

// Created once by the player and shown again on each use: the selections
// that are not taken from the settings (switch position, time offset, the
// boxes' states) carry over from one showing to the next.
class TfrmSetCamReg : public winui::Dialog {
public:
    // `messages` may be null: a failed write then shows a plain message box.
    explicit TfrmSetCamReg(PlayerSettings& settings, MessageWindow* messages = nullptr,
                           HINSTANCE instance = GetModuleHandleW(nullptr));

    // IDOK or IDCANCEL of the last showing (0 while it is open).
    INT_PTR Result() const { return result_; }

    // Seams for the player and the tests (beeps and message boxes go
    // through the base's hooks).
    std::function<CameraClock()> localTime;                            // default GetLocalTime
    std::function<bool(char, const CameraSettingsFields&)> writeFile;  // default: the player's file

protected:
    void Relabel() override;
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnVScroll(HWND bar, int code, int pos) override;
    bool OnClose() override;

private:
    // The interval edits' and arrows' own messages.
    LRESULT EditMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT UpDownMessage(HWND upDown, UINT message, WPARAM wParam, LPARAM lParam);

    // Handlers.
    void FormShow();
    void rgSwitchClick();
    void udHoursClick(int position);
    void edtHoursChange();
    void udMinutesClick(int position);
    void edtMinutesExit();
    void udSecondsClick(int position);
    void edtSecondsExit();
    bool edtKeyPress(HWND edit, wchar_t key);  // false: swallowed
    void udMouseMove(int upDownId);
    void rgFlickerClick();
    void cbLoopClick();
    void cbExpoLockClick();
    void cbDriveChange();
    void rgResolutionSelectClick();
    void bOKClick();
    void bCancelClick();

    // Helpers.
    void Finish(INT_PTR result);
    void CentreOnOwner();
    // Beeps when the step refused something and shows its fields.
    void ShowStep(const IntervalStep& step);
    // An edit's number; an emptied edit counts as 0, anything else that is
    // not a number as nothing.
    std::optional<int> ReadNumber(int editId) const;
    void SetHoursMaximum();
    CameraSettingsFields BuildFields() const;

    PlayerSettings& settings_;
    MessageWindow* messages_;
    winui::DriveSelector drives_;
    INT_PTR result_ = 0;

    int32_t intervals_[3] = {1, 2, 5};
    int switchPos_ = 0;
    IntervalEntry entry_;
    char pendingDrive_ = 'C';
    bool loading_ = false;
    int32_t savedAviQuant_ = 0;
    int32_t savedFlicker_ = 0;

    // Control states kept between showings.
    int timeItem_ = 0;
    int flickerItem_ = -1;
    int resolutionItem_ = -1;
    bool loopTicked_ = false;
    bool expoLockTicked_ = false;
};

}  // namespace ardeno
