/*
 * Proposes the file name for a saved frame and writes a file so that the target is replaced only
 * by a complete copy. The name's format follows the recording kind, and the save goes through a
 * temporary ".part" file before it is renamed over the target.
 */
#include "player/SaveNames.h"

#include <cinttypes>
#include <cstdio>

#include "platform/FileSystem.h"

namespace ardeno {

std::string ProposedFrameName(RecordingKind kind, std::string_view recordingPath, int64_t number) {
    char base[40];
    switch (kind) {
        case rkAvi:
            // Precision 5 zero-pads to at least five digits: number 42 gives "tkfrm00042.jpg".
            std::snprintf(base, sizeof base, "tkfrm%5.5" PRId64 ".jpg", number);
            break;
        case rkM4v:
            std::snprintf(base, sizeof base, "tkfrm%5.5" PRId64 ".bmp", number);
            break;
        case rkTkm:
            // Six or more lower-case hex digits: 255 gives "tkfrm0000ff.bmp".
            std::snprintf(base, sizeof base, "tkfrm%6.6" PRIx64 ".bmp", static_cast<uint64_t>(number));
            break;
        default:
            return {};
    }
    // The folder keeps the recording's own separators and drive.
    size_t separator = recordingPath.find_last_of("\\/:");
    std::string name;
    // ':' counts as a separator, so "C:clip.avi" keeps "C:"; with no separator the bare name is
    // returned.
    if (separator != std::string_view::npos) name = recordingPath.substr(0, separator + 1);
    name += base;
    return name;
}

SaveResult SaveFileWhole(const std::string& pathUtf8, const void* data, size_t size) {
    SaveResult result;
    const std::string partPath = pathUtf8 + ".part";
    WriteOutcome written = WriteNewFile(partPath, data, size);
    if (written != WriteOutcome::kWritten) {
        result.reason = LastErrorText();
        // Only kFailed deletes the part file; another unsuccessful outcome returns with just the
        // reason.
        if (written == WriteOutcome::kFailed) RemoveFile(partPath);
        return result;
    }
    if (!ReplaceFileWith(partPath, pathUtf8)) {
        result.reason = LastErrorText();
        RemoveFile(partPath);
        return result;
    }
    result.saved = true;
    return result;
}

}  // namespace ardeno
