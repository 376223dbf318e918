/*
 * Implements the FileSystem.h calls with POSIX system calls. A drive letter maps to a folder named
 * by an environment variable, backslashes become slashes, whole-file writes are flushed with fsync
 * before close, and file times are turned into Windows file time. Path checks set errno so that
 * LastErrorText describes a refused path.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Utf16.h"

namespace ardeno {

namespace {

// Largest single write handed to the kernel.
constexpr size_t kMaxTransfer = size_t{1} << 30;

// A regular file must reach its device; a pipe or a terminal has nothing
// to flush (fsync refuses them).
bool SyncToDevice(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    // A descriptor that is not a regular file counts as flushed.
    if (!S_ISREG(st.st_mode)) return true;
    int result;
    do {
        // The call is retried when a signal interrupts it.
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

std::string DriveRootPath(char letter) {
    char upper;
    if (letter >= 'A' && letter <= 'Z') {
        upper = letter;
    } else if (letter >= 'a' && letter <= 'z') {
        // Lower-case letters are folded, so 'e' and 'E' both read ARDENO_DRIVE_E.
        upper = static_cast<char>(letter - 'a' + 'A');
    } else {
        return {};
    }
    std::string name = "ARDENO_DRIVE_";
    name += upper;
    const char* folder = std::getenv(name.c_str());
    if (folder == nullptr || folder[0] == '\0') return {};
    std::string root = folder;
    // A separator is added when missing: "/tmp/cam" becomes "/tmp/cam/".
    if (root.back() != '/') root += '/';
    return root;
}

std::string NativePath(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

bool CreateFolder(const std::string& pathUtf8) {
    if (pathUtf8.empty()) return false;
    // The mode is reduced by the umask, and an existing folder makes mkdir fail, so this returns
    // false.
    return ::mkdir(pathUtf8.c_str(), 0777) == 0;
}

WriteOutcome WriteNewFile(const std::string& pathUtf8, const void* data, size_t size) {
    if (!IsPathText(pathUtf8)) return WriteOutcome::kNotOpened;
    int fd;
    do {
        // An existing file is truncated, and a new one gets 0666 less the umask.
        fd = ::open(pathUtf8.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return WriteOutcome::kNotOpened;
    const auto* in = static_cast<const uint8_t*>(data);
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        ssize_t put = ::write(fd, in + done, std::min(size - done, kMaxTransfer));
        // An interrupted write is retried; a write that returns 0 counts as a failure, so the loop
        // cannot spin.
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(put);
    }
    // The flush runs only after every byte was written, but the descriptor is always closed, and a
    // failed close also turns the result into kFailed.
    if (ok) ok = SyncToDevice(fd);
    if (::close(fd) != 0) ok = false;
    return ok ? WriteOutcome::kWritten : WriteOutcome::kFailed;
}

namespace {

bool IsUsablePath(const std::string& pathUtf8) {
    if (!IsPathText(pathUtf8)) {
        // errno is set so that a following LastErrorText names the refused path's error instead of
        // an old one.
        errno = EINVAL;
        return false;
    }
    return true;
}

// Seconds from 1601 (the Windows file time epoch) to 1970.
constexpr int64_t kUnixEpochInFileTimeSeconds = 11644473600;

int64_t ToFileTime(int64_t seconds, int64_t nanoseconds) {
    // The epoch 1970 gives (0 + 11644473600) * 10000000 = 116444736000000000. Nanoseconds are cut
    // down to 100 ns units.
    return (seconds + kUnixEpochInFileTimeSeconds) * 10000000 + nanoseconds / 100;
}

// strerror_r is the GNU one (returns the text) or the POSIX one (fills the
// buffer and returns 0), depending on the C library.
[[maybe_unused]] std::string StrerrorText(const char* text, const char*, int error) {
    // These overloads are picked by the return type of strerror_r, and the one not picked is
    // unused. The GNU form may return text that is not in the buffer, so its returned pointer is
    // used.
    return text != nullptr ? std::string(text) : "error " + std::to_string(error);
}
[[maybe_unused]] std::string StrerrorText(int result, const char* buffer, int error) {
    return result == 0 ? std::string(buffer) : "error " + std::to_string(error);
}

}  // namespace

bool ReplaceFileWith(const std::string& fromUtf8, const std::string& toUtf8) {
    if (!IsUsablePath(fromUtf8) || !IsUsablePath(toUtf8)) return false;
    return ::rename(fromUtf8.c_str(), toUtf8.c_str()) == 0;
}

bool RemoveFile(const std::string& pathUtf8) {
    if (!IsUsablePath(pathUtf8)) return false;
    return ::unlink(pathUtf8.c_str()) == 0;
}

bool FileCreationTime(const std::string& pathUtf8, int64_t& fileTime) {
    if (!IsUsablePath(pathUtf8)) return false;
#ifdef STATX_BTIME
    struct statx sx;
    if (::statx(AT_FDCWD, pathUtf8.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0) {
        // When the file system reports no birth time, the last change of content is used instead.
        const struct statx_timestamp& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
        fileTime = ToFileTime(t.tv_sec, t.tv_nsec);
        return true;
    }
    // Only a kernel without statx (ENOSYS) falls back to stat; any other failure, such as a
    // missing file, returns false.
    if (errno != ENOSYS) return false;
#endif
    struct stat st;
    if (::stat(pathUtf8.c_str(), &st) != 0) return false;
    fileTime = ToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return true;
}

std::string LastErrorText() {
    // errno is copied first, before any other call can change it.
    int error = errno;
    char buffer[256] = {};
    return StrerrorText(::strerror_r(error, buffer, sizeof buffer), buffer, error);
}

}  // namespace ardeno
