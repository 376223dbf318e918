#pragma once
// Runs ardeno-cli as a user does and captures what it printed.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace cli_test {

struct CliRun {
    int status = -1;
    std::string out, err;
};

// A scratch folder of the test build.
inline std::string WorkFolder(const char* name) {
    const std::filesystem::path dir = std::filesystem::path(ARDENO_TEST_WORK) / name;
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline CliRun RunCli(const std::string& folder, const std::string& args) {
    const std::string out = folder + "/stdout.txt", err = folder + "/stderr.txt";
    CliRun r;
    const int raw = std::system((std::string(ARDENO_CLI) + " " + args + " > '" + out + "' 2> '" + err + "'").c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
}

}  // namespace cli_test
