#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "camera_settings/CameraSettingsFile.h"
#include "camera_settings/IntervalEntry.h"
#include "clock_tool/OstelIni.h"
#include "platform/Profile.h"
#include "winui/Dialog.h"
#include "winui/DriveSelector.h"

namespace ardeno {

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
    int Hours() const { return entry_.Hours(); }
    int Minutes() const { return entry_.Minutes(); }
    int Seconds() const { return entry_.Seconds(); }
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
    void edtMinutesExit();
    void udSecondsClick();
    void edtSecondsExit();
    void UpDownMouseMove(int upDownId);
    void rgLowLightClick();
    void ScrollBar1Change(int code, int pos);
    void bWriteTimeClick();
    void bCancelClick();
    void Image2Paint(const DRAWITEMSTRUCT& item);

    // Beeps when the step refused something, shows its fields and, when the
    // hours were judged, enables or disables minutes and seconds.
    void ShowStep(const IntervalStep& step);
    void ShowFields(const IntervalStep& step);
    void EnableMinutesSeconds(bool enabled, bool upDownsToo);
    uint16_t FlickerFromButtons() const;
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
    IntervalEntry entry_;
    bool loading_ = false;
};

}  // namespace ardeno
