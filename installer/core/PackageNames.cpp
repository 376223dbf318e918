/*
 * Checks names taken from a setup package before they become file or folder paths. IsSafeName
 * refuses empty names, control, separator and wildcard characters, names made only of dots and
 * blanks, and reserved device names. IsSafeTopFolder accepts a %PLACEHOLDER% optionally followed
 * by backslash-separated names that each pass IsSafeName.
 */
#include "installer/core/PackageNames.h"

#include <cctype>

namespace ardeno::installer {

namespace {

bool IsReservedDevice(const std::string& name) {
    // Windows ignores an extension and trailing blanks and dots here.
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    // Only COM or LPT followed by a single digit 1 to 9 is a device: "lpt3.log" becomes "LPT3" and
    // is reserved, while "COM0" and "COM10" are not.
    if (base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT"))) {
        return base[3] >= '1' && base[3] <= '9';
    }
    return false;
}

}  // namespace

bool IsSafeName(const std::string& name) {
    if (name.empty()) return false;
    // Catches ".", ".." and "  ": a name with no character other than dots and blanks is refused.
    bool onlyDotsAndBlanks = true;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127) return false;
        switch (c) {
            case '\\':
            case '/':
            case ':':
            case '*':
            case '?':
            case '"':
            case '<':
            case '>':
            case '|':
                return false;
            default:
                break;
        }
        if (c != '.' && c != ' ') onlyDotsAndBlanks = false;
    }
    return !onlyDotsAndBlanks && !IsReservedDevice(name);
}

bool IsSafeTopFolder(const std::string& name) {
    if (name.size() < 3 || name[0] != '%') return false;
    const size_t close = name.find('%', 1);
    // close == 1 means an empty placeholder such as "%%x".
    if (close == std::string::npos || close == 1) return false;
    for (size_t i = 1; i < close; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) && c != '_') return false;
    }
    if (close + 1 == name.size()) return true;
    if (name[close + 1] != '\\') return false;
    size_t start = close + 2;
    for (;;) {
        const size_t end = name.find('\\', start);
        // Each segment, including an empty one from a trailing or doubled backslash, must pass
        // IsSafeName: "%App%\a\\b" fails at the empty segment.
        if (!IsSafeName(name.substr(start, end == std::string::npos ? std::string::npos : end - start))) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

}  // namespace ardeno::installer
