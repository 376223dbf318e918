// TfrmQXMain: File > Save Current. An AVI frame is saved as the camera's
// own JPEG bytes.
// clang-format off
#include <windows.h>
#include <commdlg.h>
// clang-format on

#include <algorithm>
#include <vector>

#include "imaging/BitmapFile.h"
#include "player/PlayerCommands.h"
#include "player/Qxmain.h"
#include "player/strings/PlayerStrings.h"
#include "winui/FileDialogs.h"
#include "winui/Text.h"

namespace ardeno {

using namespace strings;

void TfrmQXMain::SaveCurrent1Click() {
    if (kind_ == rkM4v && !frame_.Empty()) {
        // A stream picture as a bitmap file.
        const std::vector<uint8_t> bitmap = EncodeBitmapFile(frame_.Frame(), frame_.Height());
        SaveFrame(bitmap.data(), streamFrameCounter_ + 1, bitmap.size());
        return;
    }
    if (kind_ == rkTkm && shownSlot_ >= 0) {
        const winui::DibSection& shown = ring_[static_cast<size_t>(shownSlot_)];
        const std::vector<uint8_t> bitmap = EncodeBitmapFile(shown.Frame(), shown.Height());
        SaveFrame(bitmap.data(), streamPosition_, bitmap.size());
        return;
    }
    if (kind_ != rkAvi) return;
    uint32_t offset = 0, size = 0;
    // Its own copy: the dialog lets messages run, and playback reuses the
    // reader's frame buffer.
    std::vector<uint8_t> bytes(avi_.FrameBufferSize());
    if (bytes.empty() || avi_.ReadFrame(avi_.CurrentFrame(), bytes.data(), &offset, &size) != 0) {
        Beep(0xFFFFFFFF);
        return;
    }
    SaveFrame(bytes.data(), avi_.CurrentFrame() + 1, size);
}

void TfrmQXMain::SaveFrame(const uint8_t* data, int64_t number, size_t size) {
    const std::string proposed = ProposedFrameName(kind_, openPath_, number);
    if (proposed.empty()) return;
    std::string chosen;
    if (chooseSaveFile) {
        if (!chooseSaveFile(proposed, chosen)) return;
    } else if (!winui::ChooseSaveFile(Handle(), proposed, Tr(kDlgSaveFilter), Tr(kDlgSaveTitle), L"jpg", chosen)) {
        return;
    }
    const SaveResult result = SaveFileWhole(chosen, data, size);
    if (!result.saved) {
        ShowMessage(Strings()->Format(kMsgSaveFailed, chosen.c_str(), result.reason.c_str()), Tr(kStrError),
                    MB_OK | MB_ICONERROR);
    }
}

}  // namespace ardeno
