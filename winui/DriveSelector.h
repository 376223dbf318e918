#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace ardeno::winui {

// A drive of the system as the drive selector lists it.
struct DriveEntry {
    char letter = 0;    // upper case
    std::string label;  // volume label, UTF-8, may be empty
};

// The system's drives in letter order, with their volume labels.
std::vector<DriveEntry> ListDrives();
// The text of a drive's item: "e: [LABEL]", or "e:" without a label.
std::string DriveItemText(const DriveEntry& drive);

// A drop-down list (CBS_DROPDOWNLIST combo box) of the system's drives:
// reports the selected drive letter and can be set to one.
class DriveSelector {
public:
    // Takes over the combo box and fills it; the first drive is selected.
    void Attach(HWND combo);
    // Lists the drives again, keeping the selected letter when it is still there.
    void Refresh();
    // The selected drive's letter in upper case; 0 when nothing is selected.
    char Letter() const;
    // Selects the drive (either letter case); false (selection unchanged)
    // when the system has no such drive.
    bool SetLetter(char letter);

    HWND Handle() const { return combo_; }
    const std::vector<DriveEntry>& Drives() const { return drives_; }

private:
    void Fill(const std::vector<DriveEntry>& drives);

    HWND combo_ = nullptr;
    std::vector<DriveEntry> drives_;
};

}  // namespace ardeno::winui
