#pragma once
// Writing, dating, creating and deleting the installed files. A target is
// only ever replaced by a complete, verified file: the content goes to a
// temporary file in the target's folder first. A target in use is replaced
// at the next start of Windows.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ardeno::installer {

// How files are replaced or deleted at the next start of Windows; tests
// put their own in place of the system's.
struct RestartSchedule {
    // The system's move delayed until restart; an empty `to` deletes.
    // Paths are UTF-16 short names.
    std::function<bool(const std::wstring& from, const std::wstring& to)> delayMove;
    // The fallback when that is refused: WININIT.INI (UTF-8 path).
    std::string wininitPath;
};

// MoveFileExW with MOVEFILE_DELAY_UNTIL_REBOOT, and WININIT.INI in the
// Windows folder.
RestartSchedule SystemRestartSchedule();

// The texts of a folder that cannot be created: `cannotCreate` formats the
// package's message with the folder; `hint` follows it after a blank line.
struct FolderErrorTexts {
    std::function<std::string(const std::string& folderUtf8)> cannotCreate;
    std::string hint;
};

// Creates the folder and every missing folder above it, the outermost
// first. Empty on success, else the message.
std::string CreateFolders(const std::string& folderUtf8, const FolderErrorTexts& texts);

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // False when the bytes could not be written.
    virtual bool Write(const void* data, size_t size) = 0;
};

// Writes the file's content into the sink and checks it (size, CRC-32).
// Empty when the content is complete and verified, else the message; an
// exception it throws passes through WriteInstalledFile, which leaves the
// target and its folder as they were but for folders it created.
using ContentProducer = std::function<std::string(ByteSink& sink)>;

enum class FileWriteOutcome {
    kWritten,            // the target holds the new content
    kReplacedAtRestart,  // the target was in use: a "vnt" file replaces it at the next start
    kFailed,             // nothing changed: the old target is intact, no temporary left
};

struct FileWriteResult {
    FileWriteOutcome outcome = FileWriteOutcome::kFailed;
    std::string message;      // kFailed: why
    std::string pendingPath;  // kReplacedAtRestart: the waiting temporary file
};

// Writes `targetUtf8` from `produce`. The target's folder is created, the
// content written to a temporary file ("vnt" prefix) beside the target and
// given the packaged date (`dosDateTime`: DOS date in the high word, time in
// the low word); only then does it replace the target, which loses its
// read-only attribute. A target that cannot be replaced keeps the temporary
// file, scheduled to replace it at the next start of Windows.
FileWriteResult WriteInstalledFile(const std::string& targetUtf8, uint32_t dosDateTime, const ContentProducer& produce,
                                   const FolderErrorTexts& texts,
                                   const RestartSchedule& schedule = SystemRestartSchedule());

// Sets the file's last-write time from a DOS date and time (local time).
bool SetFileDosDateTime(const std::string& pathUtf8, uint32_t dosDateTime);

enum class DeleteOutcome {
    kDeleted,           // gone, and its empty parent folders with it
    kDeletedAtRestart,  // in use: scheduled for the next start of Windows
    kMissing,           // there was no such file
    kFailed,            // neither deleted nor scheduled
};

DeleteOutcome DeleteInstalledFile(const std::string& pathUtf8,
                                  const RestartSchedule& schedule = SystemRestartSchedule());

// Appends `key`=`value` to the section "Rename" of the ini file, keeping
// every line already there.
bool AppendWininitRename(const std::string& wininitUtf8, const std::wstring& key, const std::wstring& value);

// The folder part of a path, without its trailing backslash unless it is a
// drive root ("C:\a\b.exe" -> "C:\a"; "C:\b.exe" -> "C:\").
std::string FolderOf(const std::string& pathUtf8);

}  // namespace ardeno::installer
