#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Profile.h"

namespace ardeno {

namespace {

// Values longer than this are cut before parsing, as the Windows reader does.
constexpr size_t kMaxIntText = 29;

bool ReadText(const std::string& path, std::string& text) {
    text.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, got);
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The section name of a "[name]" line.
bool SectionName(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return false;
    size_t close = line.rfind(']');
    name = Trim(close == std::string_view::npos || close == 0 ? line.substr(1) : line.substr(1, close - 1));
    return true;
}

// The key name and value of a "key=value" line (a line without '=' is a key
// without a value).
void KeyAndValue(std::string_view line, std::string_view& key, std::string_view& value) {
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        key = Trim(line);
        value = {};
        return;
    }
    key = Trim(line.substr(0, equals));
    value = Trim(line.substr(equals + 1));
}

// Where a key lives: its line, or the last line of its section when the key
// is missing.
struct KeyPlace {
    bool sectionFound = false;
    bool keyFound = false;
    size_t keyLine = 0;
    size_t lastSectionLine = 0;  // the header or the last non-blank line of the section
    std::string_view value;
};

KeyPlace FindKey(const std::vector<std::string_view>& lines, std::string_view section, std::string_view key) {
    KeyPlace place;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (SectionName(lines[i], name)) {
            // The first section of a name is the one read and written.
            if (place.sectionFound) break;
            inSection = SameName(name, section);
            if (inSection) {
                place.sectionFound = true;
                place.lastSectionLine = i;
            }
            continue;
        }
        if (!inSection || Trim(lines[i]).empty()) continue;
        place.lastSectionLine = i;
        std::string_view lineKey, value;
        KeyAndValue(lines[i], lineKey, value);
        if (SameName(lineKey, key)) {
            place.keyFound = true;
            place.keyLine = i;
            place.value = value;
            return place;
        }
    }
    return place;
}

// Leading white space, an optional sign and decimal digits; anything else
// ends the number. Overflow wraps like the 32-bit accumulator of Windows.
int32_t ParseInt(std::string_view text) {
    if (text.size() > kMaxIntText) text = text.substr(0, kMaxIntText);
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

}  // namespace

int32_t ProfileFile::ReadInt(const char* section, const char* key, int32_t defaultValue) const {
    std::string text;
    if (section == nullptr || key == nullptr || !ReadText(path_, text)) return defaultValue;
    std::vector<std::string_view> lines = SplitLines(text);
    KeyPlace place = FindKey(lines, section, key);
    if (!place.keyFound) return defaultValue;
    std::string_view value = place.value;
    // A quoted value is read without its quotes.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    // An empty value reads as the default.
    if (value.empty()) return defaultValue;
    return ParseInt(value);
}

bool ProfileFile::WriteInt(const char* section, const char* key, int32_t value) const {
    if (section == nullptr || key == nullptr || path_.empty()) return false;
    std::string text;
    // A missing file is created; one that exists but cannot be read is left alone.
    if (!ReadText(path_, text)) {
        FILE* probe = std::fopen(path_.c_str(), "rb");
        if (probe != nullptr) {
            std::fclose(probe);
            return false;
        }
        text.clear();
    }
    char number[16];
    std::snprintf(number, sizeof(number), "%d", static_cast<int>(value));

    std::vector<std::string_view> lines = SplitLines(text);
    KeyPlace place = FindKey(lines, section, key);
    std::vector<std::string> out(lines.begin(), lines.end());
    if (place.keyFound) {
        // Kept in place with the key's spelling as it stands in the file.
        std::string_view oldKey, oldValue;
        KeyAndValue(lines[place.keyLine], oldKey, oldValue);
        out[place.keyLine] = std::string(oldKey) + "=" + number;
    } else if (place.sectionFound) {
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(place.lastSectionLine + 1),
                   std::string(key) + "=" + number);
    } else {
        out.push_back(std::string("[") + section + "]");
        out.push_back(std::string(key) + "=" + number);
    }

    std::string result;
    for (const std::string& line : out) {
        result += line;
        result += "\r\n";
    }
    FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(result.data(), 1, result.size(), file) == result.size();
    if (std::fclose(file) != 0) ok = false;
    return ok;
}

}  // namespace ardeno
