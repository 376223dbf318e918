#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "camera_settings/CameraSettingsFile.h"
#include "platform/Profile.h"
#include "winui/Dialog.h"
#include "winui/DriveSelector.h"

namespace ardeno {

// The clock tool's values kept in its ini file.
struct ClockToolSettings {
    int32_t x = -1;  // -1: the designed position
    int32_t y = -1;
    int32_t cDrive = 'C';
    int32_t nInterval = 3600;  // seconds; 65535 means 24 hours
    int32_t nLightCutOff = 100;
    int32_t nFlicker = 0;  // 0, 833 or 1000

    void Load(const ProfileFile& file);
    void Save(const ProfileFile& file) const;
};

// The ini file: the program's name with ".ini", in the current directory
// when it can be opened there, else beside the program. `canOpen` tells
// whether a file can be opened for reading.
std::wstring ChooseIniPath(const std::wstring& programPath, const std::wstring& currentDirectory,
                           const std::function<bool(const std::wstring&)>& canOpen);
// The same for this process, as a UTF-8 path.
std::string LocateIniFile();

// The clock tool's window: pick the camera's date and time, the capture
// interval, banding and low-light option, and write the camera settings
// file to the chosen drive.
class TfrmZPXSetClk : public winui::Dialog {
public:
    using SettingsWriter = std::function<bool(char drive, CameraSettingsWriter writer, const CameraSettingsFields&)>;

    TfrmZPXSetClk(HINSTANCE instance, std::string iniPathUtf8);
    ~TfrmZPXSetClk() override;

    // The window class named in the template; call before creating the window.
    static bool RegisterWindowClass(HINSTANCE instance);

    // Writes the camera settings file; WriteCameraSettingsFile unless replaced.
    SettingsWriter writeSettings;

    // Working values.
    int Hours() const { return hours_; }
    int Minutes() const { return minutes_; }
    int Seconds() const { return seconds_; }
    int LightCutOff() const { return settings_.nLightCutOff; }
    const ClockToolSettings& Settings() const { return settings_; }

protected:
    void Relabel() override;
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnVScroll(HWND bar, int code, int pos) override;
    bool OnHScroll(HWND bar, int code, int pos) override;
    bool OnDrawItem(int id, const DRAWITEMSTRUCT& item) override;
    void OnDestroy() override;

private:
    void FormCreate();
    void FormDestroy();
    void udHoursClick();
    void edtHoursChange();
    void udMinutesClick();
    void edtMinutesChange();
    void edtMinutesExit();
    void udSecondsClick();
    void edtSecondsChange();
    void edtSecondsExit();
    void UpDownMouseMove(int upDownId);
    void rgLowLightClick();
    void ScrollBar1Change(int code, int pos);
    void bWriteTimeClick();
    void bCancelClick();
    void Image2Paint(const DRAWITEMSTRUCT& item);

    bool IsLongInterval() const { return hours_ == 12 || hours_ == 24; }
    void ShowInterval();
    void EnableMinutesSeconds(bool enabled, bool upDownsToo);
    void CarryIntoHours(int carry);
    void CarryIntoMinutes(int carry);
    void SetSeconds(int seconds);
    void KeepMinimumInterval();
    int FlickerFromButtons() const;
    void PlaceWindow();

    void EditArrowKey(int editId, UINT message, WPARAM key, LPARAM flags);

    // The interval edits' and arrows' own messages.
    LRESULT EditMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT UpDownMessage(HWND upDown, UINT message, WPARAM wParam, LPARAM lParam);

    ProfileFile ini_;
    ClockToolSettings settings_;
    winui::DriveSelector dcb_;
    HICON iconBig_ = nullptr;
    HICON iconSmall_ = nullptr;
    int hours_ = 0;
    int minutes_ = 0;
    int seconds_ = 0;
    bool loading_ = false;
    bool spinning_ = false;
};

}  // namespace ardeno
