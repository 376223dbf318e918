/*
 * Lists the system's lettered drives with their volume labels, and keeps a combo box's items in
 * the same order as a stored copy of that list, so a selected index maps straight to a drive
 * letter. Attach stores the combo box that the other methods use. Refresh reads the drives again
 * and tries to keep the selected letter.
 */
#include "winui/DriveSelector.h"

#include "winui/Controls.h"
#include "winui/Text.h"

namespace ardeno::winui {

namespace {

char Upper(char c) {
    // Handles ASCII only: 'e' becomes 'E', and anything outside a–z comes back unchanged.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::vector<DriveEntry> ListDrives() {
    std::vector<DriveEntry> drives;
    // Asking an empty floppy or card reader for its label must not bring up
    // the system's "no disk" box.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const DWORD mask = GetLogicalDrives();
    // Bit i of the mask is drive 'A' + i, so a mask of 0b1100 gives C and D.
    for (int i = 0; i < 26; ++i) {
        if (!(mask & (1u << i))) continue;
        DriveEntry drive;
        drive.letter = static_cast<char>('A' + i);
        const wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', 0};
        wchar_t label[MAX_PATH + 1] = {};
        // A drive whose label cannot be read is still listed, with an empty label.
        if (GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0)) {
            drive.label = WideToUtf8(label);
        }
        drives.push_back(drive);
    }
    SetErrorMode(oldMode);
    return drives;
}

std::string DriveItemText(const DriveEntry& drive) {
    std::string text;
    // Letters are stored in upper case and shown in lower case: drive 'E' labelled "DATA" reads
    // "e: [DATA]".
    text += static_cast<char>(drive.letter - 'A' + 'a');
    text += ':';
    if (!drive.label.empty()) text += " [" + drive.label + "]";
    return text;
}

void DriveSelector::Attach(HWND combo) {
    combo_ = combo;
    Fill(ListDrives());
    if (!drives_.empty()) ComboSetIndex(combo_, 0);
}

void DriveSelector::Refresh() {
    // The letter is read before Fill replaces the list, because the index it maps through changes.
    // A drive that has gone falls back to the first item.
    const char letter = Letter();
    Fill(ListDrives());
    if (!letter || !SetLetter(letter)) {
        if (!drives_.empty()) ComboSetIndex(combo_, 0);
    }
}

void DriveSelector::Fill(const std::vector<DriveEntry>& drives) {
    drives_ = drives;
    ComboClear(combo_);
    // The combo box is not sorted, so item i is drives_[i].
    for (const DriveEntry& drive : drives_) ComboAdd(combo_, DriveItemText(drive));
}

char DriveSelector::Letter() const {
    const int index = combo_ ? ComboGetIndex(combo_) : -1;
    // No combo box, no selection (-1) or an index past the list all give 0.
    if (index < 0 || static_cast<size_t>(index) >= drives_.size()) return 0;
    return drives_[static_cast<size_t>(index)].letter;
}

bool DriveSelector::SetLetter(char letter) {
    const char wanted = Upper(letter);
    for (size_t i = 0; i < drives_.size(); ++i) {
        if (drives_[i].letter == wanted) {
            ComboSetIndex(combo_, static_cast<int>(i));
            return true;
        }
    }
    return false;
}

}  // namespace ardeno::winui
