#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/MappedFile.h"
#include "platform/Utf16.h"

namespace ardeno {

namespace {

// Windows' usual allocation granularity, so window sizes match on both.
constexpr uint32_t kGranularity = 65536;

std::string ErrorText(int error) {
    char buffer[256];
    // GNU strerror_r may return its own static text instead of filling buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text != nullptr ? std::string(text) : std::string();
#else
    if (strerror_r(error, buffer, sizeof buffer) != 0) return "Error " + std::to_string(error);
    return buffer;
#endif
}

}  // namespace

bool MappedFile::Open(const std::string& pathUtf8) {
    if (!Close()) return false;
    if (!IsPathText(pathUtf8)) return false;
    int fd;
    // Non-blocking, so that a FIFO cannot stall the open; it has no effect
    // on the regular files kept below.
    do {
        fd = ::open(pathUtf8.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st;
    // An empty file cannot be mapped (as on Windows).
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
}

bool MappedFile::Close() {
    if (view_ != nullptr) {
        if (::munmap(const_cast<uint8_t*>(view_), viewLength_) != 0) return false;
        view_ = nullptr;
        viewLength_ = 0;
    }
    if (fd_ >= 0) {
        // The descriptor is released even when close reports an error.
        int result = ::close(fd_);
        fd_ = -1;
        size_ = 0;
        if (result != 0 && errno != EINTR) return false;
    }
    return true;
}

bool MappedFile::IsOpen() const {
    return fd_ >= 0;
}

const uint8_t* MappedFile::MapView(uint64_t offset, size_t length, std::string& message) {
    if (fd_ < 0) {
        message = ErrorText(EBADF);
        return nullptr;
    }
    if (length == 0 || offset % ViewAlignment() != 0 || offset >= size_ || length > size_ - offset ||
        offset > static_cast<uint64_t>(INT64_MAX)) {
        message = ErrorText(EINVAL);
        return nullptr;
    }
    void* view = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd_, static_cast<off_t>(offset));
    if (view == MAP_FAILED) {
        message = ErrorText(errno);
        return nullptr;
    }
    UnmapView();
    view_ = static_cast<const uint8_t*>(view);
    viewLength_ = length;
    return view_;
}

void MappedFile::UnmapView() {
    if (view_ == nullptr) return;
    ::munmap(const_cast<uint8_t*>(view_), viewLength_);
    view_ = nullptr;
    viewLength_ = 0;
}

uint32_t MappedFile::AllocationGranularity() {
    uint32_t page = ViewAlignment();
    // A multiple of the page size, so window offsets stay mappable.
    return (kGranularity + page - 1) / page * page;
}

uint32_t MappedFile::ViewAlignment() {
    long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<uint32_t>(page) : 4096u;
}

}  // namespace ardeno
