// The stream fixtures must lie inside the camera's subset and be what FFmpeg
// reads, or the decoder's tests and peer checks would test the wrong thing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Each call creates the fixture directory under ARDENO_TEST_WORK if it is missing, so tests can
// run in any order and need no setup step.
std::string WorkPath(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(ARDENO_TEST_WORK) / "stream-fixture";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// Runs a command; its standard output is returned, its exit code stored.
std::string RunCommand(const std::string& command, int& exitCode) {
    std::string out;
    // popen captures only standard output, so callers append "2>&1" to their command when they
    // also want error text.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        exitCode = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    int status = pclose(pipe);
    // A process killed by a signal, or a pipe that never opened, gives -1 rather than any exit
    // status.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::string Tool(const std::string& args) {
    int code = 0;
    // Errors are merged into the returned text so a failed run shows the tool's messages next to
    // its arguments.
    std::string out = RunCommand(std::string(ARDENO_FIXTURE_TOOL) + " " + args + " 2>&1", code);
    // EXPECT rather than ASSERT: a failing tool run is reported, and the test goes on to fail on
    // the files it did not write.
    EXPECT_EQ(code, 0) << args << "\n" << out;
    return out;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives an empty vector, which the callers' size checks then
    // catch.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Start codes (the byte after 00 00 01) with their offsets.
struct Unit {
    uint8_t code;
    size_t at;
};
// Only codes whose code byte lies inside the data are listed, so a 00 00 01 in the last three
// bytes is skipped.
std::vector<Unit> Units(const Bytes& s) {
    std::vector<Unit> out;
    for (size_t i = 0; i + 3 < s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            out.push_back({s[i + 3], i});
            // With the loop's ++i, scanning resumes at the code byte itself, so the two zero bytes
            // of the prefix are never matched again.
            i += 2;
        }
    }
    return out;
}

class Bits {
public:
    // Keeps a reference to the bytes, so the vector must outlive the reader; the position is
    // counted in bits from the given byte offset.
    Bits(const Bytes& b, size_t at) : b_(b), pos_(at * 8) {}
    uint32_t Get(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++pos_)
            v = v << 1 | (pos_ / 8 < b_.size() ? (b_[pos_ / 8] >> (7 - pos_ % 8)) & 1 : 0);
        return v;
    }
    // What follows up to the byte boundary is next_start_code() stuffing.
    bool StuffingFollows() {
        // Stuffing is one 0 bit followed by 1 bits up to the boundary; when already aligned, a
        // whole byte (0 and seven 1s) is read. Example: at bit 5 of a byte, bit 5 must be 0 and
        // bits 6 and 7 must be 1.
        if (Get(1) != 0) return false;
        while (pos_ % 8)
            if (Get(1) != 1) return false;
        return true;
    }

    // Rounds a partial byte up, so after stuffing it is the offset of the next byte.
    size_t BytePosition() const { return (pos_ + 7) / 8; }

private:
    const Bytes& b_;
    size_t pos_;
};

// The camera's header rules: profile, visual object without identifier,
// and the layer fields up to scalability followed by nothing but stuffing
// (no quantiser-matrix bits). Returns the VOP time-increment width.
int CheckCameraHeaders(const Bytes& s, uint32_t width, uint32_t height) {
    std::vector<Unit> u = Units(s);
    EXPECT_GE(u.size(), 4u);
    // With fewer than four start codes there is no layer header to read; 0 is returned as the
    // width.
    if (u.size() < 4) return 0;
    EXPECT_EQ(u[0].code, 0xB0);
    EXPECT_EQ(u[0].at, 0u);
    // The byte after the first start code must be one of two profile values.
    EXPECT_TRUE(s[4] == 0x01 || s[4] == 0xF0) << int(s[4]);
    EXPECT_EQ(u[1].code, 0xB5);
    // The visual object header needs the identifier flag 0, a 4-bit type of 1, a signal-type flag
    // 0, then only stuffing.
    Bits vo(s, u[1].at + 4);
    EXPECT_EQ(vo.Get(1), 0u) << "visual object identifier fields present";
    EXPECT_EQ(vo.Get(4), 1u);
    EXPECT_EQ(vo.Get(1), 0u);
    EXPECT_TRUE(vo.StuffingFollows());
    EXPECT_LE(u[2].code, 0x1F);
    EXPECT_EQ(u[3].code & 0xF0, 0x20);
    Bits vol(s, u[3].at + 4);
    // The random-accessible bit is skipped; the 8-bit object type indication must be one of two
    // values.
    vol.Get(1);
    uint32_t type = vol.Get(8);
    EXPECT_TRUE(type == 0x01 || type == 0x11);
    // When the layer identifier flag is set, the 4-bit version and 3-bit priority that follow are
    // skipped.
    if (vol.Get(1)) vol.Get(7);
    EXPECT_EQ(vol.Get(4), 1u);
    // When control parameters are present, chroma format and low-delay (3 bits) are skipped and
    // VBV parameters must be absent.
    if (vol.Get(1)) {
        vol.Get(3);
        EXPECT_EQ(vol.Get(1), 0u) << "VBV parameters";
    }
    // The shape field must be 0, the rectangular case, since no shape fields are read after it.
    EXPECT_EQ(vol.Get(2), 0u);
    EXPECT_EQ(vol.Get(1), 1u);
    uint32_t resolution = vol.Get(16);
    int timeBits = 0;
    while ((resolution >> timeBits) != 0) ++timeBits;
    vol.Get(1);
    // With the fixed rate flag clear, no fixed increment field follows, so width and height sit at
    // the offsets read next.
    EXPECT_EQ(vol.Get(1), 0u) << "fixed VOP rate";
    EXPECT_EQ(vol.Get(1), 1u);
    EXPECT_EQ(vol.Get(13), width);
    EXPECT_EQ(vol.Get(1), 1u);
    EXPECT_EQ(vol.Get(13), height);
    EXPECT_EQ(vol.Get(1), 1u);
    EXPECT_EQ(vol.Get(1), 0u);  // interlaced
    vol.Get(1);                 // obmc_disable
    EXPECT_EQ(vol.Get(1), 0u);  // sprites
    EXPECT_EQ(vol.Get(1), 0u);  // not 8 bit
    EXPECT_EQ(vol.Get(1), 0u) << "quant_type";
    EXPECT_EQ(vol.Get(1), 1u);  // complexity estimation disabled
    EXPECT_EQ(vol.Get(1), 1u);  // resync markers disabled
    EXPECT_EQ(vol.Get(1), 0u);  // data partitioning
    EXPECT_EQ(vol.Get(1), 0u);  // scalability
    EXPECT_TRUE(vol.StuffingFollows()) << "bits after the layer fields";
    // The layer header must end exactly where the next start code (or the stream) begins.
    EXPECT_EQ(vol.BytePosition(), u.size() > 4 ? u[4].at : s.size()) << "bytes after the layer header";
    return timeBits;
}

bool IsIntraVop(const Bytes& s, size_t at) {
    // The top two bits after the VOP start code are the coding type; 0 is an intra picture. A VOP
    // at the very end counts as not intra.
    return at + 4 < s.size() && (s[at + 4] & 0xC0) == 0;
}

double Psnr(const uint8_t* a, const uint8_t* b, size_t n) {
    double se = 0;
    // The byte difference is promoted to int, so a negative difference squares correctly.
    for (size_t i = 0; i < n; ++i) se += (a[i] - b[i]) * (a[i] - b[i]);
    // Identical data gives 99 instead of an infinite value. Example: 4 bytes with squared error 4
    // give 10·log10(65025) ≈ 48.1 dB.
    return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * n / se);
}

TEST(StreamFixtureTest, FfmpegStreamIsRewrittenIntoTheCameraSubset) {
    std::string out = WorkPath("ffmpeg.m4v"), peer = WorkPath("ffmpeg-peer.m4v");
    std::string reference = WorkPath("ffmpeg-ref.yuv"), source = WorkPath("ffmpeg-src.yuv");
    Tool("m4v " + out + " --width 176 --height 144 --frames 12 --gop 4 --scene moving --peer-stream " + peer +
         " --reference " + reference + " --source " + source);
    Bytes s = ReadBytes(out), p = ReadBytes(peer);
    CheckCameraHeaders(s, 176, 144);

    // Headers once only; a group-of-VOP header in front of every key
    // picture; every picture coded.
    std::vector<Unit> u = Units(s);
    int vops = 0, intra = 0;
    for (size_t i = 4; i < u.size(); ++i) {
        EXPECT_TRUE(u[i].code == 0xB3 || u[i].code == 0xB6) << "start code " << int(u[i].code) << " at " << u[i].at;
        if (u[i].code == 0xB3) {
            // ASSERT so that a group-of-VOP header as the last unit ends the test instead of
            // reading past the list.
            ASSERT_LT(i + 1, u.size());
            EXPECT_EQ(u[i + 1].code, 0xB6);
            EXPECT_TRUE(IsIntraVop(s, u[i + 1].at));
        }
        if (u[i].code == 0xB6) {
            ++vops;
            if (IsIntraVop(s, u[i].at)) {
                ++intra;
                // i is at least 4 here, so u[i - 1] always exists.
                EXPECT_EQ(u[i - 1].code, 0xB3) << "key picture without its group-of-VOP header";
            }
        }
    }
    EXPECT_EQ(vops, 12);
    // 12 pictures with a group length of 4 give key pictures 0, 4 and 8.
    EXPECT_EQ(intra, 3);

    // The peer stream is FFmpeg's own: MPEG quantisation signalled, headers
    // repeated, the same picture bytes.
    int peerVos = 0;
    for (const Unit& unit : Units(p)) peerVos += unit.code == 0xB0;
    // One sequence start per group: the peer repeats its headers three times.
    EXPECT_EQ(peerVos, 3);
    size_t firstVop = 0, firstPeerVop = 0;
    for (const Unit& unit : Units(s))
        if (unit.code == 0xB6 && !firstVop) firstVop = unit.at;
    for (const Unit& unit : Units(p))
        if (unit.code == 0xB6 && !firstPeerVop) firstPeerVop = unit.at;
    ASSERT_GT(firstVop, 0u);
    ASSERT_GT(firstPeerVop, 0u);
    // After the differing headers, the first 200 bytes of picture data must match byte for byte.
    EXPECT_TRUE(std::equal(s.begin() + firstVop, s.begin() + firstVop + 200, p.begin() + firstPeerVop));

    // The reference is FFmpeg's decode of the peer stream and looks like
    // the scene.
    Bytes ref = ReadBytes(reference), src = ReadBytes(source);
    // Planar 4:2:0 frames of 176×144 take 38016 bytes each, so 12 of them take 456192.
    ASSERT_EQ(ref.size(), 12u * 176 * 144 * 3 / 2);
    ASSERT_EQ(src.size(), ref.size());
    EXPECT_GT(Psnr(ref.data(), src.data(), ref.size()), 32.0);
}

TEST(StreamFixtureTest, FfmpegVectorsAreAllZero) {
    // FFmpeg draws a dot at the centre of each macroblock for a zero vector
    // and a line for any other: every changed pixel must be a centre.
    std::string peer = WorkPath("zero-peer.m4v"), plain = WorkPath("zero-plain.yuv"), drawn = WorkPath("zero-mv.yuv");
    // One group of 8 pictures gives one key picture and seven P pictures whose vectors are drawn.
    Tool("m4v " + WorkPath("zero.m4v") + " --width 176 --height 144 --frames 8 --gop 8 --scene moving --peer-stream " +
         peer);
    int code = 0;
    RunCommand("ffmpeg -nostdin -v error -y -i " + peer + " -f rawvideo -pix_fmt yuv420p " + plain + " 2>&1", code);
    ASSERT_EQ(code, 0);
    // The same decode with exported vectors drawn for P pictures; any byte that differs from the
    // plain decode was drawn.
    RunCommand("ffmpeg -nostdin -v error -y -flags2 +export_mvs -i " + peer +
                   " -vf codecview=mv=pf -f rawvideo -pix_fmt yuv420p " + drawn + " 2>&1",
               code);
    ASSERT_EQ(code, 0);
    Bytes a = ReadBytes(plain), b = ReadBytes(drawn);
    ASSERT_EQ(a.size(), b.size());
    size_t frame = 176 * 144 * 3 / 2;
    int dots = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        size_t inFrame = i % frame;
        // Only the luma plane (the first 25344 bytes of each frame) is compared, so x and y below
        // are pixel coordinates.
        if (a[i] == b[i] || inFrame >= 176 * 144) continue;
        int x = static_cast<int>(inFrame % 176), y = static_cast<int>(inFrame / 176);
        // The centre of a 16×16 macroblock lies 8 pixels in on each axis.
        EXPECT_TRUE(x % 16 == 8 && y % 16 == 8) << "vector drawn at " << x << "," << y;
        ++dots;
    }
    EXPECT_GT(dots, 0) << "no vectors drawn at all: the check would prove nothing";
}

TEST(StreamFixtureTest, OwnEncoderStreamDecodesInFfmpegAsItsReconstruction) {
    std::string out = WorkPath("own.m4v"), peer = WorkPath("own-peer.m4v");
    std::string reference = WorkPath("own-ref.yuv"), recon = WorkPath("own-rec.yuv");
    std::string stats = Tool("m4v " + out +
                             " --encoder own --width 176 --height 144 --frames 10 --gop 5 --qscale 2 --fcode 2"
                             " --search 12 --dquant --stuffing --chroma-vectors any --scene moving --peer-stream " +
                             peer + " --reference " + reference + " --recon " + recon);
    // The streams exercise what they are for.
    int nonZero = 0, notCoded = 0, dquant = 0, stuffing = 0, e1 = 0, e2 = 0, e3 = 0;
    // The tool's summary line is found by its "in P:" prefix; sscanf must fill all 11 fields or
    // the format no longer matches.
    const char* line = std::strstr(stats.c_str(), "in P:");
    ASSERT_NE(line, nullptr) << stats;
    int intraMb = 0, interMb = 0, maxVector = 0, half = 0;
    ASSERT_EQ(
        std::sscanf(line,
                    "in P: %d intra, %d inter, %d not-coded macroblocks; %d dquant, %d stuffing; escapes level %d "
                    "run %d fixed %d; %d non-zero vectors (max %d, %d chroma half)",
                    &intraMb, &interMb, &notCoded, &dquant, &stuffing, &e1, &e2, &e3, &nonZero, &maxVector, &half),
        11)
        << stats;
    EXPECT_GT(notCoded, 0);
    EXPECT_GT(dquant, 0);
    EXPECT_GT(stuffing, 0);
    EXPECT_GT(e1, 0);
    EXPECT_GT(e2, 0);
    EXPECT_GT(e3, 0);
    EXPECT_GT(nonZero, 0);
    EXPECT_GT(maxVector, 1);
    // Non-zero vectors must go beyond one unit but stay within the --search range of 12.
    EXPECT_LE(maxVector, 12);

    CheckCameraHeaders(ReadBytes(out), 176, 144);
    int code = 0;
    // Decoding to the null muxer with log level error: any output means the peer stream had
    // errors.
    std::string errors = RunCommand("ffmpeg -nostdin -v error -i " + peer + " -f null - 2>&1", code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errors, "");

    Bytes ref = ReadBytes(reference), rec = ReadBytes(recon);
    size_t frame = 176 * 144 * 3 / 2;
    ASSERT_EQ(ref.size(), 10 * frame);
    ASSERT_EQ(rec.size(), ref.size());
    // Each picture is checked on its own, so one bad picture is named instead of being averaged
    // away.
    for (size_t k = 0; k < 10; ++k) EXPECT_GE(Psnr(&ref[k * frame], &rec[k * frame], frame), 45.0) << "picture " << k;
}

// Walks a ".tkm" file by its packet lengths.
struct TkmPacket {
    size_t at;
    uint8_t code;  // 0xB2 packet, 0xB6 VOP
    size_t length;
    uint8_t kind, param;
};
// Packets start after the four header units: a packet has a 4-byte start code, a 16-bit
// little-endian body length, a kind byte and a param byte, then the body; a VOP runs to the next
// 00 00 01.
std::vector<TkmPacket> WalkTkm(const Bytes& s) {
    std::vector<TkmPacket> out;
    std::vector<Unit> u = Units(s);
    size_t at = u.size() > 4 ? u[4].at : s.size();
    while (at + 8 <= s.size()) {
        EXPECT_TRUE(s[at] == 0 && s[at + 1] == 0 && s[at + 2] == 1) << at;
        if (s[at + 3] == 0xB2) {
            // Example: length bytes 04 01 give 0x0104 = 260, so the next packet starts 268 bytes
            // further.
            size_t length = s[at + 4] | s[at + 5] << 8;
            out.push_back({at, 0xB2, length, s[at + 6], s[at + 7]});
            at += 8 + length;
        } else {
            EXPECT_EQ(s[at + 3], 0xB6) << at;
            out.push_back({at, s[at + 3], 0, 0, 0});
            size_t next = at + 4;
            while (next + 3 < s.size() && !(s[next] == 0 && s[next + 1] == 0 && s[next + 2] == 1)) ++next;
            // A VOP with no later start code runs to the end, which ends the walk.
            at = next + 3 < s.size() ? next : s.size();
        }
    }
    return out;
}

TEST(StreamFixtureTest, TkmPacketsFollowTheCameraLayout) {
    std::string out = WorkPath("lead.tkm");
    Tool("tkm " + out +
         " --width 320 --height 240 --frames 40 --gop 8 --qscale 8 --scene noise --lead-in"
         " --straddle 1048576");
    Bytes s = ReadBytes(out);
    // The file must cross the 1 MiB (1048576-byte) boundary given by --straddle.
    ASSERT_GT(s.size(), 1100000u) << "the file must span two windows";
    CheckCameraHeaders(s, 320, 240);
    std::vector<TkmPacket> packets = WalkTkm(s);

    // audioOffset sums audio body bytes; audioBeforePicture is the total as it stood at the
    // previous VOP.
    uint64_t audioOffset = 0, lastCount = 0, audioBeforePicture = 0;
    int vops = 0, intra = 0, straddling = 0, leads = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        const TkmPacket& p = packets[i];
        if (p.code == 0xB6) {
            ++vops;
            if (IsIntraVop(s, p.at)) {
                ++intra;
                // The ElapsedTimePacket stands directly before the key picture.
                ASSERT_GE(p.at, 14u);
                // The 14 bytes before a key picture are one packet with a 6-byte body: start code,
                // code 0xB2, length 6, kind 0x82; the param byte is not checked.
                EXPECT_TRUE(std::equal(s.begin() + p.at - 14, s.begin() + p.at - 7,
                                       Bytes{0x00, 0x00, 0x01, 0xB2, 0x06, 0x00, 0x82}.begin()))
                    << "key picture " << vops;
                // The count is the body's last 4 bytes, little-endian; the top byte is widened
                // first so shifting it by 24 cannot overflow int.
                uint64_t count = s[p.at - 4] | s[p.at - 3] << 8 | s[p.at - 2] << 16 | uint64_t(s[p.at - 1]) << 24;
                if (intra > 1) {
                    EXPECT_GT(count, lastCount);
                }
                // The count excludes audio that lies between the previous picture and this one;
                // for the first picture the expected count is 0.
                EXPECT_EQ(count, audioBeforePicture) << "elapsed count is the sound before the picture";
                lastCount = count;
            } else {
                EXPECT_FALSE(i > 0 && packets[i - 1].kind == 0x82) << "elapsed time before a P picture";
            }
            audioBeforePicture = audioOffset;
            continue;
        }
        // Counts only audio packets (kind below 0x80) whose header or body crosses the 1048576
        // boundary.
        if (p.at < 1048576 && p.at + 8 + p.length > 1048576) straddling += p.kind < 0x80;
        if (p.kind >= 0x80) continue;
        // param: the body bytes before the first block boundary.
        size_t expectLead = std::min<size_t>((128 - audioOffset % 128) % 128, p.length);
        EXPECT_EQ(p.param, expectLead) << "packet at " << p.at;
        leads += p.param != 0;
        if (p.param < p.length) {
            // A block starts there: IMA ADPCM block header (step index, reserved 0).
            EXPECT_LE(s[p.at + 8 + p.param + 2], 88);
            EXPECT_EQ(s[p.at + 8 + p.param + 3], 0);
        }
        audioOffset += p.length;
    }
    EXPECT_EQ(vops, 40);
    EXPECT_EQ(intra, 5);
    EXPECT_GT(leads, 10);
    EXPECT_EQ(straddling, 1);
    // 16000 samples a second at 25 pictures a second, 249 samples per block.
    EXPECT_NEAR(static_cast<double>(audioOffset), 40.0 / 25 * 16000 / 249 * 128, 130.0);
}

TEST(StreamFixtureTest, TkmWithoutLeadInCutsAtBlocksAndGapsAreSparse) {
    std::string out = WorkPath("gap.tkm");
    Tool("tkm " + out +
         " --width 176 --height 144 --frames 10 --gop 5 --encoder own --sparse-gap 4000000 --sparse-at 5");
    Bytes s = ReadBytes(out);
    std::vector<TkmPacket> packets = WalkTkm(s);
    uint64_t gap = 0;
    int vops = 0, audio = 0;
    for (const TkmPacket& p : packets) {
        if (p.code == 0xB6) {
            ++vops;
            continue;
        }
        if (p.kind == 0x81) {
            // Every gap packet must come after the fifth picture and before the sixth.
            EXPECT_EQ(vops, 5) << "gap before picture 5";
            // The gap total counts packet headers as well as bodies.
            gap += 8 + p.length;
        } else if (p.kind < 0x80) {
            ++audio;
            EXPECT_EQ(p.param, 0);
            // Without lead-in, packets are cut at block boundaries: no lead, and whole 128-byte
            // blocks only.
            EXPECT_EQ(p.length % 128, 0u);
        }
    }
    EXPECT_EQ(vops, 10);
    EXPECT_EQ(audio, 10);
    EXPECT_EQ(gap, 4000000u);
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    // st_blocks counts 512-byte units actually allocated, so a gap written as holes leaves the
    // allocated size far below the file size.
    EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, static_cast<uint64_t>(st.st_size) / 4)
        << "the gap should be holes on disk";
}

}  // namespace
