#pragma once
// The bodies of the fuzz targets, shared with the unit test that replays
// their seeds and every input that once made them fail.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/Jpgfuncs.h"
#include "recording/AviRecording.h"
#include "recording/FrameMetadata.h"
#include "recording/MotionSearch.h"

namespace ardeno {

// Arbitrary bytes through the header walk, the full decode and the DC-only
// decode. The first two bytes choose the frame geometry, so that odd grids
// and sides that are not multiples of 16 are reached too.
inline void FuzzFrameDecoder(const uint8_t* data, size_t size) {
    if (size < 2) return;
    const int32_t width = 1 + data[0] % 72;
    const int32_t height = 1 + data[1] % 72;
    data += 2;
    size -= 2;

    FrameMetadata metadata;
    JpegDecoder decoder(&metadata);
    metadata.dumpRtcData = true;  // no sink: must not crash
    decoder.PrepareDecoderTables();
    decoder.checkEoi = (size & 1) != 0;
    decoder.forceGrey = (size & 2) != 0;

    const int32_t paddedW = (width + 15) & ~15;
    const int32_t paddedH = (height + 15) & ~15;
    std::vector<int32_t> luma(static_cast<size_t>(paddedW) * paddedH);
    std::vector<int32_t> cb(static_cast<size_t>(paddedW / 2) * (paddedH / 2));
    std::vector<int32_t> cr(cb.size());
    decoder.AttachPlanes(width, height, luma.data(), cb.data(), cr.data());

    // Exact-size copies, so ASan sees any read past the data.
    std::vector<uint8_t> bytes(data, data + size);
    JpegFrameHeader frame;
    JpegScanHeader scan;
    decoder.ParseFrameHeaders(bytes.data(), bytes.size(), &frame, &scan);

    std::vector<uint8_t> pixels(static_cast<size_t>(DecodedFrame::StrideFor(width)) * height);
    DecodedFrame bitmap{pixels.data(), width, height, DecodedFrame::StrideFor(width)};
    decoder.DecodeFrameToBitmap(bytes.data(), bytes.size(), bitmap);

    const int32_t perRow = (width + 7) / 8;
    const int32_t rows = (height + 7) / 8;
    std::vector<int32_t> dc(static_cast<size_t>(perRow) * rows);
    std::vector<int32_t> cbDc(static_cast<size_t>((perRow + 1) / 2) * ((rows + 1) / 2));
    std::vector<int32_t> crDc(cbDc.size());
    decoder.DecodeFrameDCImage(bytes.data(), bytes.size(), dc.data(), cbDc.data(), crDc.data(), perRow, rows);
    std::vector<uint8_t> preview(static_cast<size_t>(DecodedFrame::StrideFor(perRow)) * rows);
    decoder.ConvertDCImageToPreview(preview.data(), dc.data(), cbDc.data(), crDc.data(), perRow, rows,
                                    DecodedFrame::StrideFor(perRow));
    return;
}

// Arbitrary files through the recording reader: open, read and decode every
// frame, step around, scan for events and motion.
inline void FuzzAviReader(const uint8_t* data, size_t size) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ardeno-fuzz-" + std::to_string(getpid()) + ".avi")).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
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
                recording.DecodeFrame(recording.FrameBuffer(), frameSize, bitmap, &interval);
                recording.AdvanceElapsed(i, interval);
            }
            recording.StepFrame(5);
            recording.StepFrame(-7);
            recording.FindEventFrame(info.frameCount - 1, 0);
            MotionSearch search(recording, decoder);
            search.FindMotion(0, info.frameCount, 10);
        }
        // A rebuilt index written out must open through idx1 to the same frames.
        std::vector<uint8_t> repaired;
        if (info.recovered && recording.BuildRepairedCopy(repaired)) {
            const std::string copyPath = path + ".repaired";
            FILE* copy = std::fopen(copyPath.c_str(), "wb");
            if (copy) {
                std::fwrite(repaired.data(), 1, repaired.size(), copy);
                std::fclose(copy);
                FrameMetadata copyMetadata;
                JpegDecoder copyDecoder(&copyMetadata);
                AviRecording reopened(copyDecoder, copyMetadata);
                const int result = reopened.OpenRecording(copyPath);
                bool same = result == 0 && !reopened.Info().recovered &&
                            reopened.Info().frameCount == info.frameCount &&
                            reopened.Index().size() == recording.Index().size();
                for (size_t i = 0; same && i < recording.Index().size(); ++i) {
                    same = reopened.Index()[i].offset == recording.Index()[i].offset &&
                           reopened.Index()[i].size == recording.Index()[i].size;
                }
                reopened.CloseRecording();
                std::remove(copyPath.c_str());
                if (!same) __builtin_trap();
            }
        }
    }
    recording.CloseRecording();
    std::remove(path.c_str());
    return;
}

}  // namespace ardeno
