/*
 * Splits a command's words into positional arguments and --options and lets each command claim the
 * options it understands. The word after an option named in TakesValue becomes its value; every
 * other word longer than "--" that starts with it is a flag, and the rest, the command name at
 * index 0 included, are positional. Flag and Value mark each matching entry used, and CheckAllUsed
 * rejects the first unclaimed one.
 */
#include "cli/CliArgs.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace ardeno::cli {

namespace {
// Options that take a value; every other --name is a flag.
bool TakesValue(const std::string& name) {
    // An option missing here would be taken as a flag and its value as a positional.
    return name == "--threshold" || name == "--from" || name == "--deblock" || name == "--frames" || name == "--unit";
}
}  // namespace

CliArgs::CliArgs(std::vector<std::string> args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            if (TakesValue(a)) {
                if (i + 1 >= args.size()) throw CliError("option " + a + " needs a value");
                // The next word is taken whatever it is: "--from --json" gives --from the value
                // "--json".
                options_.emplace_back(a, args[++i]);
            } else {
                options_.emplace_back(a, std::nullopt);
            }
        } else {
            positional_.push_back(a);
        }
    }
    used_.assign(options_.size(), false);
}

const std::string& CliArgs::Positional(size_t index, const char* what) const {
    if (index >= positional_.size()) throw CliError(std::string("missing ") + what);
    return positional_[index];
}

bool CliArgs::Flag(const std::string& name) {
    bool found = false;
    for (size_t i = 0; i < options_.size(); ++i) {
        if (options_[i].first == name) {
            used_[i] = true;
            found = true;
        }
    }
    return found;
}

std::optional<std::string> CliArgs::Value(const std::string& name) {
    std::optional<std::string> value;
    for (size_t i = 0; i < options_.size(); ++i) {
        if (options_[i].first == name) {
            used_[i] = true;
            // The last occurrence wins: "--from 3 --from 7" gives 7; a flag entry gives nothing.
            value = options_[i].second;
        }
    }
    return value;
}

int64_t CliArgs::IntValue(const std::string& name, int64_t fallback, int64_t low, int64_t high) {
    auto v = Value(name);
    // The fallback is returned without the range check.
    return v ? ParseInteger(*v, name.c_str(), low, high) : fallback;
}

void CliArgs::CheckAllUsed() const {
    for (size_t i = 0; i < options_.size(); ++i) {
        if (!used_[i]) throw CliError("unknown option " + options_[i].first);
    }
}

int64_t ParseInteger(const std::string& text, const char* what, int64_t low, int64_t high) {
    if (text.empty()) throw CliError(std::string("empty value for ") + what);
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // strtoll skips leading blanks and takes a sign, but *end must be the terminator, so "12x" and
    // "12 " are refused; ERANGE covers overflow and both bounds are inclusive.
    if (errno != 0 || end == text.c_str() || *end != '\0' || value < low || value > high) {
        throw CliError(std::string("bad value for ") + what + ": " + text);
    }
    return value;
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        // Bytes are cast to unsigned char before tolower, as it requires; "A.JPG" matches ".jpg".
        if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) !=
            std::tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    }
    return true;
}

}  // namespace ardeno::cli
