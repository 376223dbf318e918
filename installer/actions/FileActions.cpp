/*
 * Writes, dates and deletes installed files through Win32. Content goes through a ByteSink into a
 * temporary file in the target's own folder, which is flushed and dated, then renamed over the
 * target. When the rename fails on an existing file, the temporary file is scheduled to replace
 * the target at restart, through the RestartSchedule's delayed move or else a line in WININIT.INI.
 * Deletion follows the same fallback and then prunes parent folders that are left empty.
 * Root-aware path helpers keep the folder walks from climbing past "C:\" or "\\server\share\".
 */
#include "installer/actions/FileActions.h"

#include <windows.h>

#include <vector>

#include "installer/actions/AnsiText.h"
#include "platform/Utf16.h"

namespace ardeno::installer {

namespace {

// A path that does not exist, or whose attributes cannot be read, counts as not a folder.
bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring ShortName(const std::wstring& path) {
    const DWORD needed = GetShortPathNameW(path.c_str(), nullptr, 0);
    // When no short name can be had, the long path is used unchanged.
    if (needed == 0) return path;
    std::wstring shortPath(needed, L'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath.data(), needed);
    // The first call's size includes the terminator and the second call's result does not. A
    // result at or above `needed` means the buffer was still too small, so the long path is kept.
    if (length == 0 || length >= needed) return path;
    shortPath.resize(length);
    return shortPath;
}

// The length of the part that is a root: "C:\" or "\\server\share\".
size_t RootLength(const std::wstring& path) {
    // For example, "C:\a" gives 3 and "C:a" gives 2. For "\\srv\share\x", the backslashes after
    // the server and after the share sit at 5 and 11, so the result is 12. A bare "\\srv" counts
    // whole as root.
    if (path.size() >= 2 && path[1] == L':') return path.size() >= 3 && path[2] == L'\\' ? 3 : 2;
    if (path.rfind(L"\\\\", 0) == 0) {
        size_t server = path.find(L'\\', 2);
        if (server == std::wstring::npos) return path.size();
        size_t share = path.find(L'\\', server + 1);
        return share == std::wstring::npos ? path.size() : share + 1;
    }
    return 0;
}

// Trailing backslashes are skipped first. "C:\a\b.exe" gives "C:\a", while "C:\b.exe", "C:\a\" and
// "C:\" all give "C:\". A relative "abc" gives "", because its root length is 0. A root is its own
// parent, which is why the callers' loops stop once the size reaches RootLength.
std::wstring Parent(const std::wstring& path) {
    const size_t root = RootLength(path);
    size_t end = path.size();
    while (end > root && path[end - 1] == L'\\') --end;
    const size_t slash = path.rfind(L'\\', end == 0 ? 0 : end - 1);
    if (slash == std::wstring::npos || slash + 1 <= root) return path.substr(0, root);
    return path.substr(0, slash);
}

class HandleSink : public ByteSink {
public:
    explicit HandleSink(HANDLE handle) : handle_(handle) {}
    bool Write(const void* data, size_t size) override {
        const auto* in = static_cast<const uint8_t*>(data);
        while (size > 0) {
            // Each call is capped at 1 GiB so the count fits a DWORD. A short write advances by
            // what was put, and a write of zero bytes fails rather than looping forever.
            const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
            DWORD put = 0;
            if (!WriteFile(handle_, in, chunk, &put, nullptr) || put == 0) return false;
            in += put;
            size -= put;
        }
        return true;
    }

private:
    HANDLE handle_;
};

bool SetHandleDosDateTime(HANDLE handle, uint32_t dosDateTime) {
    FILETIME local, utc;
    // The high word is the DOS date and the low word the time. Both are taken as local time and
    // turned into UTC for SetFileTime. Only the last-write time is set, since the creation and
    // access times are passed as null.
    if (!DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime & 0xFFFF), &local))
        return false;
    if (!LocalFileTimeToFileTime(&local, &utc)) return false;
    return SetFileTime(handle, nullptr, nullptr, &utc) != 0;
}

std::string CannotCreateFile(const std::wstring& path, DWORD error) {
    return "Cannot create file " + Narrow(path) + ". " + SystemErrorText(error);
}

}  // namespace

RestartSchedule SystemRestartSchedule() {
    RestartSchedule schedule;
    schedule.delayMove = [](const std::wstring& from, const std::wstring& to) {
        // An empty `to` passes null to MoveFileExW, which deletes the file at restart.
        // Replace-existing is only added for a real move.
        const DWORD flags = MOVEFILE_DELAY_UNTIL_REBOOT | (to.empty() ? 0 : MOVEFILE_REPLACE_EXISTING);
        return MoveFileExW(from.c_str(), to.empty() ? nullptr : to.c_str(), flags) != 0;
    };
    wchar_t windows[MAX_PATH + 1] = {};
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH + 1);
    // Used when the Windows folder cannot be read or would need more than MAX_PATH characters.
    std::wstring folder = length > 0 && length <= MAX_PATH ? std::wstring(windows, length) : L"C:\\Windows";
    if (folder.back() != L'\\') folder += L'\\';
    schedule.wininitPath = Narrow(folder + L"WININIT.INI");
    return schedule;
}

std::string FolderOf(const std::string& pathUtf8) {
    return Narrow(Parent(Wide(pathUtf8)));
}

std::string CreateFolders(const std::string& folderUtf8, const FolderErrorTexts& texts) {
    std::wstring folder;
    // An invalid UTF-8 path yields the package's message and hint, with no system error text.
    if (!Utf8PathToUtf16(folderUtf8, folder)) return texts.cannotCreate(folderUtf8) + "\r\r" + texts.hint;
    while (folder.size() > RootLength(folder) && folder.back() == L'\\') folder.pop_back();
    std::vector<std::wstring> missing;
    // Walks up from the folder, collecting each level that is not yet a folder, until an existing
    // folder or the root stops it. For "C:\a\b\c" with only "C:\a" present, it collects "c" and
    // then "b".
    for (std::wstring at = folder; at.size() > RootLength(at) && !IsFolder(at); at = Parent(at)) missing.push_back(at);
    // Walking the collected list backwards creates the outermost folder first.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (CreateDirectoryW(it->c_str(), nullptr)) continue;
        const DWORD error = GetLastError();
        // ERROR_ALREADY_EXISTS counts as success only when the path really is a folder. A file of
        // that name still fails.
        if (error == ERROR_ALREADY_EXISTS && IsFolder(*it)) continue;
        return texts.cannotCreate(Narrow(*it)) + "  (" + SystemErrorText(error) + ")\r\r" + texts.hint;
    }
    return {};
}

bool SetFileDosDateTime(const std::string& pathUtf8, uint32_t dosDateTime) {
    std::wstring path;
    if (!Utf8PathToUtf16(pathUtf8, path)) return false;
    // FILE_WRITE_ATTRIBUTES is enough for SetFileTime. The share flags let a file that is open
    // elsewhere still be dated.
    HANDLE handle = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool done = SetHandleDosDateTime(handle, dosDateTime);
    CloseHandle(handle);
    return done;
}

FileWriteResult WriteInstalledFile(const std::string& targetUtf8, uint32_t dosDateTime, const ContentProducer& produce,
                                   const FolderErrorTexts& texts, const RestartSchedule& schedule) {
    FileWriteResult result;
    std::wstring target;
    if (!Utf8PathToUtf16(targetUtf8, target)) {
        result.message = "Cannot create file " + targetUtf8 + ".";
        return result;
    }
    const std::wstring folder = Parent(target);
    result.message = CreateFolders(Narrow(folder), texts);
    if (!result.message.empty()) return result;

    wchar_t tempName[MAX_PATH + 1] = {};
    // With a unique number of 0, GetTempFileNameW creates an empty file under a fresh name in the
    // target's folder. The final MoveFileExW is therefore a rename within that folder.
    if (GetTempFileNameW(folder.c_str(), L"vnt", 0, tempName) == 0) {
        result.message = CannotCreateFile(target, GetLastError());
        return result;
    }
    const std::wstring temp = tempName;
    HANDLE handle =
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        result.message = CannotCreateFile(temp, GetLastError());
        DeleteFileW(temp.c_str());
        return result;
    }
    HandleSink sink(handle);
    std::string problem;
    try {
        // A non-empty string from the producer is its failure message. A thrown exception is
        // handled just below.
        problem = produce(sink);
    } catch (...) {
        // A reader that reports by exception: no temporary file stays.
        CloseHandle(handle);
        DeleteFileW(temp.c_str());
        throw;
    }
    // The content is flushed before the rename, so a target that is replaced is replaced by bytes
    // already on disk.
    if (problem.empty() && !FlushFileBuffers(handle))
        problem = "Cannot write " + Narrow(temp) + ". " + SystemErrorText(GetLastError());
    // The date goes on before the replace, so a file replaced at the next
    // start has it too.
    if (problem.empty()) SetHandleDosDateTime(handle, dosDateTime);
    // A failed close also counts as a write failure, but an earlier problem's message is kept.
    if (!CloseHandle(handle) && problem.empty()) problem = "Cannot write " + Narrow(temp) + ".";
    if (!problem.empty()) {
        DeleteFileW(temp.c_str());
        result.message = problem;
        return result;
    }

    // These attributes are read before the move and decide the failure path below.
    // INVALID_FILE_ATTRIBUTES means the target did not exist.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    // The read-only attribute is cleared so a read-only target does not stop the replace.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    // MOVEFILE_WRITE_THROUGH makes the call return only once the rename has reached the disk.
    if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        result.outcome = FileWriteOutcome::kWritten;
        result.message.clear();
        return result;
    }
    const DWORD moveError = GetLastError();
    // When there was no file at the target, or the target is a folder, nothing is scheduled. The
    // temporary file is removed and the move's error is reported.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(temp.c_str());
        result.message = CannotCreateFile(target, moveError);
        return result;
    }
    // In use: the temporary file waits for the next start of Windows.
    const std::wstring shortTemp = ShortName(temp);
    const std::wstring shortTarget = ShortName(target);
    // The system's delayed move is tried first. An unset or refused move falls back to a
    // "target=temp" line in the Rename section.
    if ((schedule.delayMove && schedule.delayMove(shortTemp, shortTarget)) ||
        AppendWininitRename(schedule.wininitPath, shortTarget, shortTemp)) {
        result.outcome = FileWriteOutcome::kReplacedAtRestart;
        result.message.clear();
        // The temporary file stays on disk until the restart moves it over the target.
        result.pendingPath = Narrow(temp);
        return result;
    }
    DeleteFileW(temp.c_str());
    result.message = CannotCreateFile(target, moveError);
    return result;
}

bool AppendWininitRename(const std::string& wininitUtf8, const std::wstring& key, const std::wstring& value) {
    std::wstring path;
    if (wininitUtf8.empty() || !Utf8PathToUtf16(wininitUtf8, path)) return false;
    // The section is read whole and written back whole. A section longer
    // than the usual 28,672 bytes is read with a larger buffer: its lines
    // are pending replacements that must not be lost.
    std::vector<wchar_t> section(28672 / sizeof(wchar_t));
    // The first buffer holds 14,336 wide characters.
    DWORD length = 0;
    for (;;) {
        length = GetPrivateProfileSectionW(L"Rename", section.data(), static_cast<DWORD>(section.size()), path.c_str());
        // When the buffer is too small, the call returns its size minus 2, so anything shorter
        // means the whole section fit. Otherwise the buffer doubles, and the append gives up once
        // the buffer is past 2^24 characters.
        if (length + 2 < section.size()) break;
        if (section.size() > (1u << 24)) return false;
        section.resize(section.size() * 2);
    }
    // The returned length leaves out the final terminator, so entries come out separated by single
    // nulls.
    std::wstring lines(section.data(), length);  // "k=v\0k=v\0"
    // The last existing entry gets its terminator before the new one is appended.
    if (!lines.empty() && lines.back() != L'\0') lines += L'\0';
    lines += key + L"=" + value;
    lines += L'\0';
    // The second null ends the list, as WritePrivateProfileSectionW expects.
    lines += L'\0';
    // This replaces the whole section with the old lines plus the new one.
    return WritePrivateProfileSectionW(L"Rename", lines.c_str(), path.c_str()) != 0;
}

DeleteOutcome DeleteInstalledFile(const std::string& pathUtf8, const RestartSchedule& schedule) {
    std::wstring path;
    if (!Utf8PathToUtf16(pathUtf8, path)) return DeleteOutcome::kFailed;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Any failure to read the attributes counts as missing, not only a nonexistent path.
    if (attributes == INVALID_FILE_ATTRIBUTES) return DeleteOutcome::kMissing;
    if (DeleteFileW(path.c_str())) {
        // Each parent is removed in turn until RemoveDirectoryW fails, for example on a non-empty
        // folder, or the root is reached. Deleting "C:\a\b\f.txt" tries "C:\a\b" and then "C:\a".
        for (std::wstring folder = Parent(path); folder.size() > RootLength(folder); folder = Parent(folder)) {
            if (!RemoveDirectoryW(folder.c_str())) break;
        }
        return DeleteOutcome::kDeleted;
    }
    const std::wstring shortPath = ShortName(path);
    // An empty destination asks the delayed move to delete the file.
    if (schedule.delayMove && schedule.delayMove(shortPath, std::wstring())) return DeleteOutcome::kDeletedAtRestart;
    // In WININIT.INI, a "NUL=path" line deletes the path at restart.
    if (AppendWininitRename(schedule.wininitPath, L"NUL", shortPath)) return DeleteOutcome::kDeletedAtRestart;
    return DeleteOutcome::kFailed;
}

}  // namespace ardeno::installer
