/*
 * Writes and reads the installation log, a line-based text file. InstallLogWriter writes a head
 * (identity, release date, uninstaller texts, special folders, components), then sections that
 * each end in a marker line. ReadInstallLog walks the same layout in the same order with
 * LineReader. It stops at the first missing or malformed line and returns what it has, with
 * complete set only when every section was read. Release dates are stored as day numbers through
 * DayNumber and CivilDate, and ApplyPreviousComponents and ChooseLogPath use a read log to
 * preselect components and to place the new log.
 */
#include "installer/core/InstallLog.h"

#include <charconv>

#include "installer/core/Placeholders.h"

namespace ardeno::installer {

namespace {

// Days from 1 March of year 0 to the civil date; the era arithmetic works
// for any year the int range holds.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years start in March so that the leap day falls last, and January and February count in the
    // previous year. In the doy line, month 1 gives (153 * 10 + 2) / 5 = 306 plus day - 1, and 1
    // March gives 0.
    y -= m <= 2;
    // Floors negative years, so era never rounds toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

// Day 0 of the log's day numbers, so DayNumber(1899, 12, 31) is 1.
const int64_t kDay1899 = DaysFromCivil(1899, 12, 30);

bool EndsWithNoCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && EqualNoCase(text.substr(text.size() - end.size()), end);
}

// The log's lines, split at CR LF, CR or LF.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    // Returns false only when no text is left, so a final line break adds no empty line and empty
    // text yields no lines. CR LF counts as one break and a lone CR or LF as one each, so
    // "a\r\n\nb" gives "a", "", "b".
    bool Next(std::string& line) {
        if (pos_ >= text_.size()) return false;
        size_t end = pos_;
        while (end < text_.size() && text_[end] != '\r' && text_[end] != '\n') ++end;
        line.assign(text_.substr(pos_, end - pos_));
        if (end < text_.size() && text_[end] == '\r') {
            ++end;
            if (end < text_.size() && text_[end] == '\n') ++end;
        } else if (end < text_.size()) {
            ++end;
        }
        pos_ = end;
        return true;
    }
    // Consumes the line even when it is not a number. Only a line that is wholly a decimal int
    // passes: "12" and "-3" do, while "", " 12", "+12" and "12x" do not.
    bool Int(int& value) {
        std::string line;
        if (!Next(line)) return false;
        const char* first = line.data();
        const char* last = first + line.size();
        const auto [ptr, ec] = std::from_chars(first, last, value);
        return ec == std::errc() && ptr == last && first != last;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

int32_t DayNumber(int year, int month, int day) {
    return static_cast<int32_t>(DaysFromCivil(year, month, day) - kDay1899);
}

// Inverse of DayNumber over 400-year eras of 146097 days, again with years starting in March. mp
// 10 and 11 are January and February, which is why year gains one for months 1 and 2.
void CivilDate(int32_t dayNumber, int& year, int& month, int& day) {
    const int64_t z = static_cast<int64_t>(dayNumber) + kDay1899;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

std::vector<LogComponent> LogComponents(const std::vector<Component>& components) {
    std::vector<LogComponent> entries;
    for (const Component& c : components) entries.push_back({c.name, c.selected, c.required});
    return entries;
}

void InstallLogWriter::Line(std::string_view text) {
    // A CR or LF inside a value would split it into two log lines and shift every later line for
    // the reader, so each one becomes a space.
    if (text.find_first_of("\r\n") == std::string_view::npos) {
        sink_.WriteLine(text);
        return;
    }
    std::string clean(text);
    for (char& c : clean)
        if (c == '\r' || c == '\n') c = ' ';
    sink_.WriteLine(clean);
}

void InstallLogWriter::WriteHead(const LogIdentity& identity, const std::vector<std::string>& uninstallerTexts,
                                 const std::string& uninstallCommand, const std::vector<SpecialFolder>& folders,
                                 const std::vector<LogComponent>& components) {
    // ReadHead skips these ';' lines; the "1" after them is the first line it checks.
    Line("; Quorvex Installation Log");
    Line("; Please do not delete or alter this file.");
    Line("; It is needed whenever you want to update or uninstall " + identity.productTitle);
    Line("; Written by the Ardeno installer.");
    Line("; Its uninstaller reads it: UnVantle.exe \"<this file>\"");
    Line("1");
    Line(identity.productTitle);
    int year = 0;
    int month = 0;
    int day = 0;
    CivilDate(identity.releaseDay, year, month, day);
    Line(std::to_string(year));
    Line(std::to_string(month));
    Line(std::to_string(day));
    Line(identity.publisher);
    Line(identity.product);
    Line(identity.version);
    // Exactly six texts are written, padded with empty lines or cut off, because ReadHead reads
    // six.
    for (size_t i = 0; i < 6; ++i) Line(i < uninstallerTexts.size() ? uninstallerTexts[i] : std::string());
    Line(uninstallCommand);
    Line(std::to_string(folders.size()));
    for (const SpecialFolder& f : folders) {
        Line(f.name);
        Line(f.caption);
        // A '*' prefix marks a common folder; ReadHead strips it off again.
        Line(f.common ? "*" + f.path : f.path);
    }
    Line(std::to_string(components.size()));
    for (const LogComponent& c : components) {
        Line(c.name);
        // The flags are written as letters: "SR", "S", "R" or an empty line.
        Line(std::string(c.selected ? "S" : "") + (c.required ? "R" : ""));
    }
}

void InstallLogWriter::WriteFile(const std::string& path) {
    Line(path);
    // A .hlp file in any letter case also logs its .gid beside it: "x.HLP" adds "x.gid".
    if (EndsWithNoCase(path, ".hlp")) Line(path.substr(0, path.size() - 4) + ".gid");
}

// Unlike WriteFile, this ends its own section.
void InstallLogWriter::WriteRegistry(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Line(line);
    EndSection();
}

// Five lines for the type, three per verb, then "%", which ReadFileTypes takes as the end of this
// type's verbs.
void InstallLogWriter::WriteFileType(const LogFileType& type) {
    Line(type.extension);
    Line(type.previousDescription);
    Line(type.newDescription);
    Line(type.previousIcon);
    Line(type.newIcon);
    for (const LogFileTypeVerb& verb : type.verbs) {
        Line(verb.name);
        Line(verb.previousCommand);
        Line(verb.newCommand);
    }
    Line("%");
}

namespace {

bool ReadHead(LineReader& in, PreviousInstallation& log) {
    std::string line;
    do {
        if (!in.Next(line)) return false;
    } while (line.empty() || line[0] == ';');
    // Any first line that is neither empty nor a ';' comment and is not "1" stops the read with
    // nothing taken.
    if (line != "1") return false;
    int year = 0;
    int month = 0;
    int day = 0;
    if (!in.Next(log.identity.productTitle) || !in.Int(year) || !in.Int(month) || !in.Int(day)) return false;
    // Each part is range-checked before DayNumber sees it.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    log.identity.releaseDay = DayNumber(year, month, day);
    if (!in.Next(log.identity.publisher) || !in.Next(log.identity.product) || !in.Next(log.identity.version))
        return false;
    // Set as soon as the identity lines are in, so a log cut off later still yields them.
    log.identityRead = true;
    for (int i = 0; i < 6; ++i) {
        if (!in.Next(line)) return false;
        log.uninstallerTexts.push_back(line);
    }
    if (!in.Next(log.uninstallCommand)) return false;

    int count = 0;
    if (!in.Int(count) || count < 0) return false;
    for (int i = 0; i < count; ++i) {
        SpecialFolder f;
        if (!in.Next(f.name) || !in.Next(f.caption) || !in.Next(f.path)) return false;
        if (!f.path.empty() && f.path[0] == '*') {
            f.common = true;
            f.path.erase(0, 1);
        }
        log.folders.push_back(std::move(f));
    }
    if (!in.Int(count) || count < 0) return false;
    for (int i = 0; i < count; ++i) {
        LogComponent c;
        if (!in.Next(c.name) || !in.Next(line)) return false;
        c.selected = line.find('S') != std::string::npos;
        c.required = line.find('R') != std::string::npos;
        log.components.push_back(std::move(c));
    }
    return true;
}

bool ReadFileTypes(LineReader& in, PreviousInstallation& log) {
    for (;;) {
        LogFileType type;
        if (!in.Next(type.extension)) return false;
        // A line equal to kSectionEnd where an extension would be ends the whole file-type
        // section, while "%" ends only one type's verbs.
        if (type.extension == kSectionEnd) return true;
        if (!in.Next(type.previousDescription) || !in.Next(type.newDescription) || !in.Next(type.previousIcon) ||
            !in.Next(type.newIcon))
            return false;
        for (;;) {
            LogFileTypeVerb verb;
            if (!in.Next(verb.name)) return false;
            if (verb.name == "%") break;
            if (!in.Next(verb.previousCommand) || !in.Next(verb.newCommand)) return false;
            type.verbs.push_back(std::move(verb));
        }
        log.fileTypes.push_back(std::move(type));
    }
}

// Lines up to the section's end; false when the log ends first.
template <typename Take>
bool ReadSection(LineReader& in, Take take) {
    std::string line;
    for (;;) {
        if (!in.Next(line)) return false;
        if (line == kSectionEnd) return true;
        take(line);
    }
}

}  // namespace

// Sections are read in the writer's order: files, registry lines, file types, then registered
// paths. An early end returns the partial log with complete still false.
PreviousInstallation ReadInstallLog(std::string_view text, FileExistence& existence) {
    PreviousInstallation log;
    LineReader in(text);
    if (!ReadHead(in, log)) return log;
    // Paths that no longer exist are left out of log.files.
    if (!ReadSection(in, [&](const std::string& path) {
            if (existence.Exists(path)) log.files.push_back(path);
        }))
        return log;
    if (!ReadSection(in, [&](const std::string& line) { log.registryLines.push_back(line); })) return log;
    if (!ReadFileTypes(in, log)) return log;
    if (!ReadSection(in, [&](const std::string& path) { log.registered.push_back(path); })) return log;
    // Reached only when all four sections ended with their markers.
    log.complete = true;
    return log;
}

// Matches by name, so every component that shares a previous name is updated. Selection is only
// ever turned on, and only where the user may change it. previouslyInstalled is set for any entry
// the log shows as selected or required.
void ApplyPreviousComponents(std::vector<Component>& components, const std::vector<LogComponent>& previous) {
    for (const LogComponent& p : previous) {
        for (Component& c : components) {
            if (c.name != p.name) continue;
            if (c.userMayChange && p.selected) c.selected = true;
            if (p.selected || p.required) c.previouslyInstalled = true;
        }
    }
}

LogPathChoice ChooseLogPath(const std::string& previousLog, const std::string& appFolder, FileExistence& existence) {
    LogPathChoice choice;
    const std::string folder = WithoutTrailingBackslash(appFolder);
    if (!previousLog.empty()) {
        const size_t slash = previousLog.find_last_of('\\');
        const std::string previousFolder =
            slash == std::string::npos ? std::string() : WithoutTrailingBackslash(previousLog.substr(0, slash));
        if (EqualNoCase(previousFolder, folder)) {
            choice.path = previousLog;
            return choice;
        }
        // A log in another folder is flagged for deletion and a fresh name is chosen below.
        choice.deletePrevious = true;
    }
    // Candidates are Vantle.log, then Vantle2.log up to Vantle99999.log; if all of them exist, the
    // last candidate is returned anyway.
    choice.path = folder + "\\Vantle.log";
    // A bound, so a folder full of logs cannot keep the installation here.
    for (int n = 2; n < 100000 && existence.Exists(choice.path); ++n)
        choice.path = folder + "\\Vantle" + std::to_string(n) + ".log";
    return choice;
}

}  // namespace ardeno::installer
