#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "player/RecordingKind.h"

namespace ardeno {

// The file name proposed for saving the frame on screen: the recording's
// folder, "tkfrm" and the number, and ".jpg" for the camera's own JPEG data
// of an AVI frame or ".bmp" for a stream's bitmap. `number` is the frame
// number + 1 (AVI), the stream frame counter + 1 (.m4v) or the stream
// position, in six or more lower-case hexadecimal digits (.tkm). Empty for
// rkNone.
std::string ProposedFrameName(RecordingKind kind, std::string_view recordingPath, int64_t number);

struct SaveResult {
    bool saved = false;
    std::string reason;  // the system's text when not saved
};

// Writes a whole file so that a failure leaves no part of it: the bytes go to
// a temporary file beside the target ("<name>.part"), which is flushed and
// then renamed over the target. On failure the temporary file is deleted, an
// existing target is left as it was, and the reason is the system's text for
// the step that failed.
SaveResult SaveFileWhole(const std::string& pathUtf8, const void* data, size_t size);

}  // namespace ardeno
