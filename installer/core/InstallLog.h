#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "installer/core/InstallModel.h"

namespace ardeno::installer {

// Days since 30 December 1899 and back (the proleptic Gregorian calendar).
int32_t DayNumber(int year, int month, int day);
void CivilDate(int32_t dayNumber, int& year, int& month, int& day);

// What a log names of its product.
struct LogIdentity {
    std::string productTitle;
    int32_t releaseDay = 0;
    std::string publisher;
    std::string product;
    std::string version;
};

// One component of the components section.
struct LogComponent {
    std::string name;
    bool selected = false;  // "S"
    bool required = false;  // "R"
};

// A registered file type: previous values first, then the new ones.
struct LogFileTypeVerb {
    std::string name;
    std::string previousCommand;
    std::string newCommand;
};
struct LogFileType {
    std::string extension;
    std::string previousDescription;
    std::string newDescription;
    std::string previousIcon;
    std::string newIcon;
    std::vector<LogFileTypeVerb> verbs;
};

// The components section's entries: "S" selected, "R" required by another.
std::vector<LogComponent> LogComponents(const std::vector<Component>& components);

// Where the log's lines go; the Windows side writes the file as the
// installation goes, so a log of an installation that failed half way still
// names what was done.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void WriteLine(std::string_view line) = 0;
};

// Collects lines as the log file holds them (CR LF after each).
class TextSink final : public LineSink {
public:
    void WriteLine(std::string_view line) override {
        text.append(line);
        text += "\r\n";
    }
    std::string text;
};

inline constexpr char kSectionEnd[] = "%%%";

// Writes the sections of the log in their order.
class InstallLogWriter {
public:
    explicit InstallLogWriter(LineSink& sink) : sink_(sink) {}

    // Header, identity, the six uninstaller texts, the uninstall program's
    // command line, the folders and the components.
    void WriteHead(const LogIdentity& identity, const std::vector<std::string>& uninstallerTexts,
                   const std::string& uninstallCommand, const std::vector<SpecialFolder>& folders,
                   const std::vector<LogComponent>& components);
    // One installed file; a help file brings its ".gid" companion.
    void WriteFile(const std::string& path);
    // A shortcut, an internet shortcut, a previous file kept: one line.
    void WritePath(const std::string& path) { Line(path); }
    void WriteRegistry(const std::vector<std::string>& lines);
    void WriteFileType(const LogFileType& type);
    void EndSection() { Line(kSectionEnd); }

private:
    // A line break inside a text would shift every later line: blanks
    // take the place of CR and LF.
    void Line(std::string_view text);
    LineSink& sink_;
};

// Whether a path still names a file; the Windows side asks the file system.
class FileExistence {
public:
    virtual ~FileExistence() = default;
    virtual bool Exists(const std::string& path) = 0;
};

// A log read back. Reading stops at the first line that is missing or
// malformed and keeps what came before (`complete` false).
struct PreviousInstallation {
    bool identityRead = false;
    LogIdentity identity;
    std::vector<std::string> uninstallerTexts;
    std::string uninstallCommand;
    std::vector<SpecialFolder> folders;
    std::vector<LogComponent> components;
    std::vector<std::string> files;  // those that still exist
    std::vector<std::string> registryLines;
    std::vector<LogFileType> fileTypes;
    std::vector<std::string> registered;
    bool complete = false;
};

PreviousInstallation ReadInstallLog(std::string_view text, FileExistence& existence);

// The previous installation's folders extend the list (SpecialFolder lists
// through Placeholders::AddOrUpdate); its component flags restore the
// selection: "S" selects a changeable component, "S" or "R" marks it
// previously installed. Components match by name.
void ApplyPreviousComponents(std::vector<Component>& components, const std::vector<LogComponent>& previous);

// The log's path for this installation.
struct LogPathChoice {
    std::string path;
    bool deletePrevious = false;  // the previous log lies in another folder
};

// The previous log is reused when it lies in `appFolder` (the Windows
// folder when %APPFOLDER% is undefined; letter case ignored); otherwise
// "\Vantle.log", "\Vantle2.log", ... in `appFolder`, the first that does not
// exist.
LogPathChoice ChooseLogPath(const std::string& previousLog, const std::string& appFolder, FileExistence& existence);

}  // namespace ardeno::installer
