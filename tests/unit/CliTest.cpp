// ardeno-cli as a user runs it: exit status, the one-line failure message,
// the JSON and CSV outputs, frames written as bitmaps and JPEG bytes, and
// the motion search on recordings made by the fixture tool.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/CliRunner.h"

namespace {

namespace fs = std::filesystem;

using cli_test::CliRun;
using cli_test::Slurp;

std::string Work() {
    return cli_test::WorkFolder("cli");
}

// Each call overwrites the previous run's stdout.txt and stderr.txt. The returned CliRun already
// holds their contents.
CliRun Cli(const std::string& args) {
    return cli_test::RunCli(Work(), args);
}

// Unlike the stream tests, every fixture here is an AVI recording, and the tool's own output is
// not redirected.
std::string Fixture(const std::string& name, const std::string& options) {
    const std::string path = Work() + "/" + name;
    const std::string command = std::string(ARDENO_FIXTURE_TOOL) + " avi '" + path + "' " + options;
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    return path;
}

// getline drops the final newline, so text ending in "\n" yields no empty last line, and line
// counts equal printed lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream s(line);
    for (std::string f; std::getline(s, f, ',');) fields.push_back(f);
    // getline yields no field after a trailing comma, so one is added. For example, "a,b," gives
    // "a", "b" and "" — three fields, matching the 17-column check even when the last column is
    // empty.
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

}  // namespace

TEST(Cli, FailuresGiveOneLineAndNonZeroStatus) {
    // Covers no command, an unknown command, a missing file, and commands given without their
    // arguments. Each must fail with exactly one line on stderr.
    for (const std::string args : {"", "bogus x", "info /nonexistent/file.avi", "frame", "info"}) {
        const CliRun r = Cli(args);
        EXPECT_NE(0, r.status) << args;
        EXPECT_EQ(1u, Lines(r.err).size()) << args << ": " << r.err;
    }
    const std::string path = Work() + "/garbage.avi";
    // 300 bytes of 'x' form no recording structure, so opening fails with status exactly 1 and the
    // named message.
    std::ofstream(path) << std::string(300, 'x');
    const CliRun r = Cli("info '" + path + "'");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("cannot open recording")) << r.err;
}

TEST(Cli, InfoJsonCarriesTheHeaderValuesAndFlags) {
    const std::string path = Fixture("events.avi",
                                     "--width 176 --height 144 --frames 50 --scale 65535 --rate -5 "
                                     "--events 3,40 --junk-mode 2");
    const CliRun r = Cli("info '" + path + "' --json");
    ASSERT_EQ(0, r.status) << r.err;
    for (const char* expected :
         {"\"kind\": \"avi\"", "\"frames\": 50", "\"width\": 176", "\"height\": 144", "\"captureInterval\": 86400",
          "\"rate\": 864000", "\"hasTimestamps\": true", "\"eventMode\": true", "\"events\": [3, 40]",
          "\"showCaptureInterval\": false", "\"showElapsedTime\": false",
          "\"moviStart\": ", "\"indexStart\": ", "\"fileDate\": \""}) {
        // The last three keys are only checked for presence, because their values depend on the
        // fixture's layout and the file's date.
        EXPECT_NE(std::string::npos, r.out.find(expected)) << expected << "\n" << r.out;
    }
    const CliRun text = Cli("info '" + path + "'");
    ASSERT_EQ(0, text.status);
    // The plain-text form prints the event list space-separated.
    EXPECT_NE(std::string::npos, text.out.find("3 40")) << text.out;
}

TEST(Cli, MetaCsvHasOneLinePerFrameWithTimesAndExposure) {
    const std::string path = Fixture("meta.avi",
                                     "--width 64 --height 48 --frames 5 --scale 2 --timestamp-start 100 "
                                     "--timestamp-step 250 --events 2");
    const CliRun r = Cli("meta '" + path + "' --csv");
    ASSERT_EQ(0, r.status) << r.err;
    const auto lines = Lines(r.out);
    // One header line plus one line per frame: 5 frames give 6 lines.
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ(
        "frame,offset,size,timestamp,date,time,interval_ms,event_flags,expo,lum,camrdy,vsyncs,target,flicker,gain,"
        "physexp,result",
        lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) {
        const auto f = Fields(lines[i]);
        ASSERT_EQ(17u, f.size()) << lines[i];
        EXPECT_EQ(std::to_string(i - 1), f[0]);
        // The timestamp column follows the fixture options, 100 + 250 × frame. For example, frame
        // 2 gives 600.
        EXPECT_EQ(std::to_string(100 + 250 * (i - 1)), f[3]);
        EXPECT_EQ("2004/01/01", f[4]);
        EXPECT_EQ("0", f[16]) << "decode result";
        EXPECT_FALSE(f[8].empty()) << "exposure record";
        // The interval is checked only from the second frame on, because frame 0 has no
        // predecessor.
        if (i > 1) {
            EXPECT_EQ("2500", f[6]) << "interval";
        }
    }
    // Frame 0 carries the event-recording bit; frame 2 starts an event.
    EXPECT_EQ("00:00:03", Fields(lines[2])[5]);
    EXPECT_EQ(1, std::stoi(Fields(lines[1])[7]) & 1);
    EXPECT_EQ(128, std::stoi(Fields(lines[3])[7]) & 128);
}

TEST(Cli, FrameWritesBitmapsAndRecordedBytes) {
    const std::string path = Fixture("frames.avi", "--width 100 --height 60 --frames 4 --scene colour");
    const std::string bmp = Work() + "/f2.bmp", jpg = Work() + "/f2.jpg";
    ASSERT_EQ(0, Cli("frame '" + path + "' 2 '" + bmp + "'").status);
    const std::string b = Slurp(bmp);
    ASSERT_GE(b.size(), 54u);
    EXPECT_EQ("BM", b.substr(0, 2));
    EXPECT_EQ(54u + 300u * 60u, b.size()) << "100 pixels of 3 bytes is already a multiple of 4";

    ASSERT_EQ(0, Cli("frame '" + path + "' 2 '" + jpg + "'").status);
    const std::string j = Slurp(jpg);
    ASSERT_GE(j.size(), 4u);
    // FF D8 and FF D9 are the standard JPEG start-of-image and end-of-image markers, so the file
    // must hold a complete JPEG stream.
    EXPECT_EQ("\xFF\xD8", j.substr(0, 2));
    EXPECT_EQ("\xFF\xD9", j.substr(j.size() - 2));

    EXPECT_NE(0, Cli("frame '" + path + "' 4 '" + bmp + "'").status) << "frame 4 of 4 does not exist";
    // An unsupported output extension must fail even for an existing frame.
    EXPECT_NE(0, Cli("frame '" + path + "' 1 '" + Work() + "/f.png'").status);
}

TEST(Cli, MotionFindsTheFrameWhereTheSceneChanges) {
    const std::string moving = Fixture("moving.avi",
                                       "--width 160 --height 120 --frames 20 --scene moving "
                                       "--motion-start 7");
    CliRun r = Cli("motion '" + moving + "'");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("found 7\n", r.out);
    // The result from frame 3 with threshold 255 must be none, while the default threshold finds
    // frame 7.
    r = Cli("motion '" + moving + "' --from 3 --threshold 255");
    EXPECT_EQ("none\n", r.out) << "no block mean can change by more than 255";
    // A backward search from frame 6 covers only the still frames that precede the change.
    r = Cli("motion '" + moving + "' --from 6 --backward");
    EXPECT_EQ("none\n", r.out) << "frames 0 to 6 are still";

    const std::string flat = Fixture("flat.avi", "--width 64 --height 64 --frames 6 --scene flat");
    EXPECT_EQ("none\n", Cli("motion '" + flat + "'").out);
    // A threshold that is not a number must be rejected with a non-zero status.
    EXPECT_NE(0, Cli("motion '" + flat + "' --threshold x").status);
}

TEST(Cli, RepairRoundTripOfAnInterruptedRecording) {
    const std::string whole = Fixture("whole.avi", "--width 64 --height 48 --frames 6 --scene noise --events 4");
    const CliRun wholeInfo = Cli("info '" + whole + "' --json");
    ASSERT_EQ(0, wholeInfo.status) << wholeInfo.err;
    // Matches the closing lines exactly, so the recovered flag must be the last field and must be
    // false for the intact file.
    EXPECT_NE(std::string::npos, wholeInfo.out.find("\"showElapsedTime\": true,\n  \"recovered\": false\n}"))
        << wholeInfo.out;
    // Repairing an intact recording fails with status 1 and must not create the output file.
    const CliRun nothing = Cli("repair '" + whole + "' '" + Work() + "/nothing.avi'");
    EXPECT_EQ(1, nothing.status);
    EXPECT_NE(std::string::npos, nothing.err.find("nothing to repair")) << nothing.err;
    EXPECT_FALSE(fs::exists(Work() + "/nothing.avi"));

    // Power lost inside frame 4: frames 0 to 3 are complete.
    const auto rows = Lines(Cli("meta '" + whole + "' --csv").out);
    ASSERT_EQ(7u, rows.size());
    const std::string cut = Work() + "/cut.avi";
    fs::copy_file(whole, cut, fs::copy_options::overwrite_existing);
    // rows[5] is frame 4's line, and field 1 is its offset. Truncating 20 bytes past that offset
    // leaves frame 4 partial and frames 0 to 3 whole.
    fs::resize_file(cut, std::stoul(Fields(rows[5])[1]) + 20);
    const std::string cutBytes = Slurp(cut);

    const CliRun info = Cli("info '" + cut + "' --json");
    ASSERT_EQ(0, info.status) << info.err;
    EXPECT_NE(std::string::npos, info.out.find("\"frames\": 4,")) << info.out;
    EXPECT_NE(std::string::npos, info.out.find("\"recovered\": true")) << info.out;

    const std::string repaired = Work() + "/repaired.avi";
    // Removes any copy left by an earlier run, so the later checks see only this repair's output.
    fs::remove(repaired);
    const CliRun repair = Cli("repair '" + cut + "' '" + repaired + "'");
    ASSERT_EQ(0, repair.status) << repair.err;
    // The input bytes are compared before and after the repair to prove the repair only reads it.
    EXPECT_EQ(cutBytes, Slurp(cut)) << "the damaged recording is only read";
    const CliRun repairedInfo = Cli("info '" + repaired + "' --json");
    EXPECT_NE(std::string::npos, repairedInfo.out.find("\"frames\": 4,")) << repairedInfo.out;
    EXPECT_NE(std::string::npos, repairedInfo.out.find("\"recovered\": false")) << repairedInfo.out;

    // The repaired copy shows the first four frames exactly as the whole recording does.
    const auto repairedRows = Lines(Cli("meta '" + repaired + "' --csv").out);
    // The first five rows are the header and frames 0 to 3. Identical rows mean the repaired copy
    // keeps the same offsets, sizes and metadata.
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 5), repairedRows);
    const std::string a = Work() + "/whole3.jpg", b = Work() + "/repaired3.jpg";
    ASSERT_EQ(0, Cli("frame '" + whole + "' 3 '" + a + "'").status);
    ASSERT_EQ(0, Cli("frame '" + repaired + "' 3 '" + b + "'").status);
    EXPECT_EQ(Slurp(a), Slurp(b));

    // The output never names the input, under any spelling.
    const std::string sameFolder = Work() + "/./cut.avi";
    const std::string link = Work() + "/cut-link.avi";
    // create_symlink fails when the link already exists, so any link from an earlier run is
    // removed first.
    fs::remove(link);
    fs::create_symlink(cut, link);
    // The same file is named three ways: the identical path, a path through "./", and a symbolic
    // link. Each must be refused.
    for (const std::string& target : {cut, sameFolder, link}) {
        const CliRun same = Cli("repair '" + cut + "' '" + target + "'");
        EXPECT_EQ(1, same.status) << target;
        EXPECT_NE(std::string::npos, same.err.find("names the recording itself")) << same.err;
    }
    // None of the refused repairs may have touched the damaged recording.
    EXPECT_EQ(cutBytes, Slurp(cut));
    EXPECT_NE(0, Cli("repair '" + cut + "'").status) << "no output path";
}
