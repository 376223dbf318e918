#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ardeno::cli {

// A failure that ends the command with a one-line message and status 1.
struct CliError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Positional arguments and --options of one command.
class CliArgs {
public:
    CliArgs(std::vector<std::string> args);

    const std::string& Positional(size_t index, const char* what) const;
    size_t PositionalCount() const { return positional_.size(); }
    bool Flag(const std::string& name);
    std::optional<std::string> Value(const std::string& name);
    int64_t IntValue(const std::string& name, int64_t fallback, int64_t low, int64_t high);
    // Fails on any option nobody asked for.
    void CheckAllUsed() const;

private:
    std::vector<std::string> positional_;
    std::vector<std::pair<std::string, std::optional<std::string>>> options_;
    std::vector<bool> used_;
};

int64_t ParseInteger(const std::string& text, const char* what, int64_t low, int64_t high);
bool EndsWithNoCase(const std::string& text, const std::string& suffix);

}  // namespace ardeno::cli
