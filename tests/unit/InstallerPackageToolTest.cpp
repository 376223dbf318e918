// ardeno-pack as a user runs it: the README's example description built,
// dumped and extracted, then again split into 4 KiB volumes with a file
// that crosses them, and a damaged copy refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/unit/CliRunner.h"
#include "tests/unit/InstallerPackageContents.h"

namespace fs = std::filesystem;

namespace {

// ardeno-pack is expected in the same folder as the built CLI.
const std::string kPack = (fs::path(ARDENO_CLI).parent_path() / "ardeno-pack").string();
const fs::path kExample = fs::path(ARDENO_TEST_DATA) / "pack";

// Runs through the shell with stdout and stderr sent to files in the work folder. Paths are
// wrapped in single quotes, so spaces survive. The status is -1 when the process does not exit
// normally, for example when a signal ends it.
cli_test::CliRun RunPack(const std::string& folder, const std::string& args) {
    const std::string out = folder + "/stdout.txt", err = folder + "/stderr.txt";
    cli_test::CliRun r;
    const int raw = std::system((kPack + " " + args + " > '" + out + "' 2> '" + err + "'").c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = cli_test::Slurp(out);
    r.err = cli_test::Slurp(err);
    return r;
}

TEST(InstallerPackageTool, ExampleBuildsDumpsAndExtracts) {
    const std::string work = cli_test::WorkFolder("pack-example");
    fs::remove_all(work + "/out");
    const std::string setup = work + "/setup.exe";
    auto r = RunPack(work, "build '" + (kExample / "example.json").string() + "' '" + setup + "'");
    ASSERT_EQ(0, r.status) << r.err;

    r = RunPack(work, "dump '" + setup + "'");
    ASSERT_EQ(0, r.status) << r.err;
    const nlohmann::json dump = nlohmann::json::parse(r.out);
    EXPECT_EQ("Ardeno Ardeno Player 1.0", dump["productTitle"]);
    EXPECT_EQ("%PROGRAMFILES%\\Ardeno", dump["settings"]["appFolder"]);
    ASSERT_EQ(6u, dump["files"].size());
    EXPECT_EQ("licence.txt", dump["files"][1]["name"]);
    EXPECT_EQ(true, dump["files"][1]["inline"]);
    EXPECT_EQ("2026-12-01 10:00:00", dump["files"][2]["date"]);
    EXPECT_EQ("1.0.0.12", dump["files"][2]["version"]);
    EXPECT_EQ("UnVantleV.exe", dump["files"][5]["name"]);
    // Both uninstaller entries come from the same UnVantle.exe source, so their CRCs match.
    EXPECT_EQ(dump["files"][4]["crc32"], dump["files"][5]["crc32"]);
    EXPECT_EQ("Player", dump["components"][1]["requires"][0]);
    EXPECT_EQ("Ostel.exe", dump["components"][1]["folders"][0]["folders"][0]["items"][0]["copy"]);
    EXPECT_EQ("newer", dump["components"][0]["folders"][0]["items"][0]["replace"]);
    EXPECT_EQ("Ardeno.exe", dump["fileTypes"][0]["verbs"][0]["program"]);
    EXPECT_EQ("00484b45595f43555252454e545f55534552", dump["registryScript"].get<std::string>().substr(0, 36));
    // The script as the installer's interpreter reads it.
    EXPECT_EQ("key HKEY_CURRENT_USER\\Software\\Ardeno", dump["registryOperations"][0]);

    r = RunPack(work, "extract '" + setup + "' '" + work + "/out'");
    ASSERT_EQ(0, r.status) << r.err;
    for (const char* name : {"readme.txt", "licence.txt", "Ardeno.exe", "Ostel.exe"}) {
        EXPECT_EQ(cli_test::Slurp((kExample / name).string()), cli_test::Slurp(work + "/out/" + name)) << name;
    }
    // The extracted UnVantleV.exe must equal the UnVantle.exe source it was built from.
    EXPECT_EQ(cli_test::Slurp((kExample / "UnVantle.exe").string()), cli_test::Slurp(work + "/out/UnVantleV.exe"));
}

TEST(InstallerPackageTool, VolumesAndDamage) {
    const std::string work = cli_test::WorkFolder("pack-volumes");
    // A fresh folder, so volumes and output from an earlier run cannot satisfy the checks.
    fs::remove_all(work);
    fs::create_directories(work);
    const std::vector<uint8_t> big = ardeno::installer::package_test::Pattern(1100000, 3, true);
    std::ofstream(work + "/big.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(big.data()), static_cast<std::streamsize>(big.size()));
    nlohmann::json description = nlohmann::json::parse(std::ifstream(kExample / "example.json"));
    description["volumeSize"] = 4096;
    description["files"].push_back({{"source", work + "/big.bin"}});
    // The description is rewritten into the work folder, so source paths relative to the example
    // folder are made absolute; big.bin already has an absolute path.
    for (auto& file : description["files"]) {
        if (file.contains("source") && file["source"] != work + "/big.bin") {
            file["source"] = (kExample / file["source"].get<std::string>()).string();
        }
    }
    description["settings"]["readme"] = (kExample / "readme.txt").string();
    description["settings"]["licence"]["source"] = (kExample / "licence.txt").string();
    description["uninstaller"] = (kExample / "UnVantle.exe").string();
    std::ofstream(work + "/volumes.json") << description.dump();

    const std::string setup = work + "/app.exe";
    auto r = RunPack(work, "build '" + work + "/volumes.json' '" + setup + "'");
    ASSERT_EQ(0, r.status) << r.err;
    // Volume 7 exists and is exactly one full volume, which shows the split happened.
    ASSERT_TRUE(fs::exists(work + "/app.007"));
    ASSERT_EQ(4096u, fs::file_size(work + "/app.007"));
    r = RunPack(work, "extract '" + setup + "' '" + work + "/out'");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(cli_test::Slurp(work + "/big.bin"), cli_test::Slurp(work + "/out/big.bin"));

    // A changed byte inside the big file's data: refused, and nothing of it left.
    {
        // Volume 100 lies inside the big file's data, so only that file's check can catch the
        // changed byte.
        std::fstream f(work + "/app.100", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(2000);
        f.put('\x5A');
    }
    fs::remove_all(work + "/out");
    r = RunPack(work, "extract '" + setup + "' '" + work + "/out'");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find(setup + " is damaged")) << r.err;
    // A refused file leaves neither the finished file nor its .part file behind.
    EXPECT_FALSE(fs::exists(work + "/out/big.bin"));
    EXPECT_FALSE(fs::exists(work + "/out/big.bin.part"));

    // Removing a middle volume still lets dump read the header, while extract must fail and name
    // the missing volume.
    fs::remove(work + "/app.050");
    r = RunPack(work, "dump '" + setup + "'");
    EXPECT_EQ(0, r.status) << "the header lies in the first volume";
    r = RunPack(work, "extract '" + setup + "' '" + work + "/out'");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("app.050")) << r.err;
}

}  // namespace
