// Arbitrary files through the recording reader: open, read and decode every
// frame, step around, scan for events.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/Jpgfuncs.h"
#include "recording/AviRecording.h"
#include "recording/MotionSearch.h"

using namespace ardeno;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/ardeno-fuzz-" + std::to_string(getpid()) + ".avi";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    FrameMetadata metadata;
    JpegDecoder decoder(&metadata);
    AviRecording recording(decoder, metadata);
    if (recording.OpenRecording(path) == 0) {
        const RecordingInfo& info = recording.Info();
        // Keep each run short: huge but valid headers are legal input.
        if (static_cast<int64_t>(info.width) * info.height <= 1 << 20 && info.frameCount <= 4096) {
            std::vector<uint8_t> pixels(static_cast<size_t>(DecodedFrame::StrideFor(info.width)) * info.height);
            DecodedFrame bitmap{pixels.data(), info.width, info.height, DecodedFrame::StrideFor(info.width)};
            for (int32_t i = -1; i <= info.frameCount; ++i) {
                uint32_t offset = 0, frameSize = 0;
                if (recording.ReadFrame(i, recording.FrameBuffer(), &offset, &frameSize) != 0) continue;
                int32_t interval = 0;
                uint32_t low = 0;
                decoder.DecodeFrameToBitmap(recording.FrameBuffer(), frameSize, bitmap, i, &interval, &low);
            }
            recording.StepFrame(5);
            recording.StepFrame(-7);
            recording.FindEventFrame(info.frameCount - 1, 0);
            MotionSearch search(recording, decoder);
            search.FindMotion(0, info.frameCount, 10);
        }
    }
    recording.CloseRecording();
    std::remove(path.c_str());
    return 0;
}
