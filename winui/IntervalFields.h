#pragma once
// The hours, minutes and seconds edits with their up-downs that show an
// IntervalEntry (the clock tool's window and the camera settings dialog).
#include <windows.h>

#include "camera_settings/IntervalEntry.h"
#include "winui/Controls.h"

namespace ardeno::winui {

class IntervalFields {
public:
    struct Controls {
        IntervalField field;
        int edit;
        int upDown;
    };

    constexpr IntervalFields(int hoursEdit, int hoursUpDown, int minutesEdit, int minutesUpDown, int secondsEdit,
                             int secondsUpDown)
        : controls_{{kHoursField, hoursEdit, hoursUpDown},
                    {kMinutesField, minutesEdit, minutesUpDown},
                    {kSecondsField, secondsEdit, secondsUpDown}} {}

    // The field whose edit or up-down has the control ID `id` (seconds when
    // none has).
    const Controls& Of(int id) const {
        for (const Controls& controls : controls_) {
            if (controls.edit == id || controls.upDown == id) return controls;
        }
        return controls_[2];
    }

    // Puts the entry's values into the edits and up-downs the step names.
    // The edits report the new text as a change; the dialog ignores that.
    void Show(HWND dialog, const IntervalEntry& entry, const IntervalStep& step) const {
        for (const Controls& controls : controls_) {
            const int value = entry.Value(controls.field);
            if (step.texts & controls.field) SetInt(GetDlgItem(dialog, controls.edit), value);
            if (step.arrows & controls.field) {
                UpDownSetPos(GetDlgItem(dialog, controls.upDown), entry.ArrowPosition(controls.field, value));
            }
        }
    }

private:
    Controls controls_[3];
};

}  // namespace ardeno::winui
