/*
 * Reads regular files on POSIX by absolute offset with pread, so the descriptor's own offset is
 * never used. File keeps the logical position in position_: Read starts there and advances it,
 * while ReadAt leaves it alone, so the two can be mixed freely. Open and LastWriteDosDateTime both
 * go through OpenRegularFile, which refuses anything that is not a regular file. DebugOutput
 * writes to stderr only while ARDENO_DEBUG_OUTPUT is set.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/File.h"
#include "platform/Utf16.h"

namespace ardeno {

namespace {

// Largest single read or write handed to the kernel.
constexpr size_t kMaxTransfer = size_t{1} << 30;

// Opens without blocking (a FIFO would otherwise wait for a writer) and keeps
// only regular files; the non-blocking flag has no effect on them.
int OpenRegularFile(const std::string& pathUtf8) {
    // Paths that IsPathText refuses are never handed to open.
    if (!IsPathText(pathUtf8)) return -1;
    int fd;
    do {
        // The call is retried when a signal interrupts it, and O_CLOEXEC keeps the descriptor out
        // of programs started later.
        fd = ::open(pathUtf8.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    // The type is checked on the opened descriptor rather than on the path, so the file checked is
    // the one that was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Continues short reads, retries after EINTR and stops at end of file or on any other error,
// returning the bytes read so far. Each pread is capped at kMaxTransfer, and reading stops before
// an offset passes INT64_MAX.
size_t PreadAll(int fd, uint64_t position, void* buffer, size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        if (position + done > static_cast<uint64_t>(INT64_MAX)) break;
        size_t chunk = count - done < kMaxTransfer ? count - done : kMaxTransfer;
        ssize_t got = ::pread(fd, out + done, chunk, static_cast<off_t>(position + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

}  // namespace

bool File::Open(const std::string& pathUtf8) {
    // Opening again first closes the previous descriptor.
    Close();
    fd_ = OpenRegularFile(pathUtf8);
    position_ = 0;
    return fd_ >= 0;
}

void File::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    position_ = 0;
}

bool File::IsOpen() const {
    return fd_ >= 0;
}

uint64_t File::Size() const {
    if (fd_ < 0) return 0;
    struct stat st;
    if (::fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

bool File::Seek(uint64_t position) {
    if (fd_ < 0) return false;
    // Only the number is recorded, and any value is accepted: a Read past the end then returns 0.
    position_ = position;
    return true;
}

uint64_t File::Tell() const {
    return position_;
}

size_t File::Read(void* buffer, size_t count) {
    if (fd_ < 0) return 0;
    size_t got = PreadAll(fd_, position_, buffer, count);
    // The position advances only by the bytes actually read.
    position_ += got;
    return got;
}

size_t File::ReadAt(uint64_t position, void* buffer, size_t count) {
    if (fd_ < 0) return 0;
    return PreadAll(fd_, position, buffer, count);
}

bool File::LastWriteDosDateTime(const std::string& pathUtf8, uint16_t& dosDate, uint16_t& dosTime) {
    int fd = OpenRegularFile(pathUtf8);
    if (fd < 0) return false;
    struct stat st;
    bool statOk = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!statOk) return false;
    // The time is broken down in local time.
    time_t when = st.st_mtime;
    struct tm local;
    if (::localtime_r(&when, &local) == nullptr) return false;
    int year = local.tm_year + 1900;
    // The packed form holds 1980 to 2107 only.
    if (year < 1980 || year > 2107) return false;
    // Day in bits 0 to 4, month 1 to 12 in bits 5 to 8, and years since 1980 in bits 9 to 15,
    // which is why 2107 (127) is the last year.
    dosDate = static_cast<uint16_t>(local.tm_mday | (local.tm_mon + 1) << 5 | (year - 1980) << 9);
    // Seconds are halved, so odd seconds round down. For example, 13:45:30 packs as 15 | 45<<5 |
    // 13<<11 = 28079.
    dosTime = static_cast<uint16_t>(local.tm_sec / 2 | local.tm_min << 5 | local.tm_hour << 11);
    return true;
}

void DebugOutput(const char* text) {
    if (text == nullptr || std::getenv("ARDENO_DEBUG_OUTPUT") == nullptr) return;
    size_t length = std::strlen(text);
    std::fputs(text, stderr);
    // A line break is added only when the text lacks one, so an empty text prints as a single line
    // break.
    if (length == 0 || text[length - 1] != '\n') std::fputc('\n', stderr);
}

}  // namespace ardeno
