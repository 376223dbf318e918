// Replays the installer logic's past fuzz findings under the sanitizers,
// and damaged copies of a whole script and log through the same bodies
// (their checks abort the test on a broken invariant).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzInstallerBodies.h"
#include "tests/unit/FuzzReplay.h"

namespace fs = std::filesystem;

namespace {

using ardeno::fuzz_replay::Replay;

// Flips, drops and duplicates bytes of `base` with a fixed seed.
void Damage(const std::string& base, void (*body)(const uint8_t*, size_t)) {
    // A fixed seed makes the 3000 damaged inputs the same on every run, so any failure comes back
    // on the next run.
    uint32_t seed = 20261207;
    // A linear congruential step; the low 8 bits are dropped because the low bits of such a
    // generator repeat with short periods.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = base;
        // One to four edits per round, each round starting from a fresh copy of base so damage
        // does not pile up.
        const int edits = 1 + static_cast<int>(next() % 4);
        // The emptiness check is needed because an erase can empty the string, and the next
        // position would then be a modulo by zero.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = next() % bytes.size();
            switch (next() % 3) {
                case 0:
                    // Overwrites one byte with the low bits of the next value.
                    bytes[at] = static_cast<char>(next());
                    break;
                case 1:
                    // Erases one to eight bytes; erase clamps the count at the end of the string,
                    // so a run near the end only removes what is there.
                    bytes.erase(at, 1 + next() % 8);
                    break;
                default:
                    // Duplicates one to sixteen bytes starting at that position in place, so the
                    // input grows; substr clamps at the end as erase does.
                    bytes.insert(at, bytes.substr(at, 1 + next() % 16));
                    break;
            }
        }
        // The body gets a vector of exactly the input's size, so any read past the end falls
        // outside the allocation where the sanitizers report it.
        const std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        body(exact.data(), exact.size());
    }
}

}  // namespace

// Replay fails the test on a missing folder, but the counts it returns are not checked, so an
// empty folder passes.
TEST(InstallerLogicFuzzRegression, PastFindingsAndDamagedInputsRunClean) {
    Replay("fuzz_install_registry_script", ardeno::FuzzRegistryScript);
    Replay("fuzz_install_log", ardeno::FuzzInstallLog);
    Replay("fuzz_uninstall_log", ardeno::FuzzUninstallLog);

    // A whole registry script in the body's byte format; it holds embedded zero bytes, so its
    // length has to come from the array rather than from the first zero.
    static const char kScript[] =
        "\x07HKEY_CURRENT_USER\x01Software\0\x01Vendor\\App\0\x02Path\0\x04%APPFOLDER%\\bin\0\x02"
        "Count\0\x05\x04\x03\x02\x01\x02(Default)\0\x04text\0\x01Sub\0\x1f\xff\x02"
        "Blob\0\x06\x03\0\0\0ab\xff\x03\xff\xff\x01HKEY_CLASSES_ROOT\x01.abc\0\x04"
        "abcfile\0\x1f\xff\xff";
    // sizeof also counts the literal's closing zero, so one byte is dropped; building from the
    // pointer alone would stop at the first embedded zero.
    const std::string script(kScript, sizeof kScript - 1);
    // Confirms that the trimming removed only the closing zero and kept the script's real last
    // byte.
    ASSERT_EQ(script.back(), '\xff');
    Damage(script, ardeno::FuzzRegistryScript);

    std::string log;
    // A complete log, one line per entry with CR LF ends, laid out like the one the log test gets
    // from the writer.
    for (const char* line : {"; Quorvex Installation Log",
                             "1",
                             "Vendor Product 1.2",
                             "2026",
                             "2",
                             "30",
                             "Vendor",
                             "Product",
                             "1.2",
                             "a",
                             "b",
                             "c",
                             "d",
                             "e",
                             "f",
                             "",
                             "1",
                             "%APPFOLDER%",
                             "Program",
                             "*C:\\P",
                             "2",
                             "Player",
                             "S",
                             "Codecs",
                             "SR",
                             "C:\\P\\a.exe",
                             "%%%",
                             "HKEY_CURRENT_USER\\Software\\P\t*",
                             "%%%",
                             ".avi",
                             "Video",
                             "",
                             "",
                             "x,0",
                             "open",
                             "",
                             "\"x\" \"%1\"",
                             "%",
                             "%%%",
                             "C:\\P\\c.dll",
                             "%%%"}) {
        log += line;
        log += "\r\n";
    }
    // The whole log reads back whole.
    ardeno::fuzz_detail::AllExist existence;
    // The undamaged log must read to its end, so every damaged copy below starts from a log the
    // reader accepts whole.
    ASSERT_TRUE(ardeno::installer::ReadInstallLog(log, existence).complete);
    Damage(log, ardeno::FuzzInstallLog);
}
