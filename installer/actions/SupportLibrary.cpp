#include "installer/actions/SupportLibrary.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "installer/actions/AnsiText.h"
#include "platform/Utf16.h"

namespace ardeno::installer {

namespace {

constexpr int32_t kTrue = -1;
constexpr int32_t kFalse = 0;

// A C++ exception of Microsoft's runtime.
constexpr DWORD kMsvcThrow = 0xE06D7363;

// A system exception raised inside a routine, and a C++ exception of
// another runtime, pass our handlers and reach the top-level filter. While a
// routine runs, the filter returns to the call on this thread, as a
// frame-based handler would; other threads' exceptions go on as before.
struct RoutineGuard {
    jmp_buf jump;
    DWORD code = 0;
    LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;
};

thread_local RoutineGuard* t_guard = nullptr;

LONG WINAPI ReturnToRoutineCall(EXCEPTION_POINTERS* info) {
    RoutineGuard* guard = t_guard;
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    // A thread out of stack space cannot go on safely.
    if (guard == nullptr || code == EXCEPTION_STACK_OVERFLOW) {
        return guard != nullptr && guard->previous != nullptr ? guard->previous(info) : EXCEPTION_CONTINUE_SEARCH;
    }
    guard->code = code;
    longjmp(guard->jump, 1);
}

std::string SystemExceptionText(DWORD code) {
    if (code == kMsvcThrow) return "A C++ exception of another runtime.";
    char text[64];
    std::snprintf(text, sizeof text, "Exception 0x%08lX.", static_cast<unsigned long>(code));
    return text;
}

// Runs the routine; false with the error's text when one was raised.
bool RunRoutine(const std::function<void()>& call, std::string& error) {
    RoutineGuard guard;
    RoutineGuard* const outer = t_guard;
    guard.previous = SetUnhandledExceptionFilter(ReturnToRoutineCall);
    volatile bool done = false;
    if (setjmp(guard.jump) == 0) {
        t_guard = &guard;
        try {
            call();
            done = true;
        } catch (const std::exception& e) {
            error = AnsiToUtf8(e.what());
        } catch (...) {
            error = "An unknown exception.";
        }
    } else {
        error = SystemExceptionText(guard.code);
    }
    t_guard = outer;
    SetUnhandledExceptionFilter(guard.previous);
    return done;
}

bool IsFullPath(const std::wstring& path) {
    if (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) return true;
    return path.size() >= 3 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/');
}

}  // namespace

SupportLibrary::SupportLibrary(ErrorReporter report) : report_(std::move(report)) {}

SupportLibrary::~SupportLibrary() {
    Unload();
}

bool SupportLibrary::Load(const std::string& pathUtf8) {
    Unload();
    std::wstring path;
    if (!Utf8PathToUtf16(pathUtf8, path) || !IsFullPath(path)) return false;
    // No "insert the disk" box for a library on a missing drive.
    DWORD oldMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
    module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module_ == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
        // A system without the restricted search: at least keep the current
        // folder out of it.
        SetDllDirectoryW(L"");
        module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    SetThreadErrorMode(oldMode, nullptr);
    if (module_ == nullptr) return false;
    allowInstallation_ =
        reinterpret_cast<AllowInstallationProc>(reinterpret_cast<void*>(GetProcAddress(module_, "AllowInstallation")));
    getSystemFolders_ =
        reinterpret_cast<FoldersProc>(reinterpret_cast<void*>(GetProcAddress(module_, "GetSystemFolders")));
    getInstallFolders_ =
        reinterpret_cast<FoldersProc>(reinterpret_cast<void*>(GetProcAddress(module_, "GetInstallFolders")));
    finishVantlement_ =
        reinterpret_cast<FinishProc>(reinterpret_cast<void*>(GetProcAddress(module_, "FinishVantlement")));
    return true;
}

void SupportLibrary::Unload() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
    allowInstallation_ = nullptr;
    getSystemFolders_ = nullptr;
    getInstallFolders_ = nullptr;
    finishVantlement_ = nullptr;
}

bool SupportLibrary::Guarded(const char* routine, const std::function<void()>& call) {
    std::string error;
    if (RunRoutine(call, error)) return true;
    if (report_) {
        report_(
            "An error occurred while calling the routine " + std::string(routine) + "() in the support DLL: \r" + error,
            "Quorvex Setup");
    }
    return false;
}

bool SupportLibrary::AllowInstallation(HWND window) {
    if (allowInstallation_ == nullptr) return true;
    int32_t result = kTrue;
    if (!Guarded("AllowInstallation", [&] { result = allowInstallation_(window); })) return true;
    return result != kFalse;
}

std::string SupportLibrary::Folders(FoldersProc routine, const char* name) {
    if (routine == nullptr) return {};
    std::vector<char> buffer(kFolderBufferSize, '\0');
    if (!Guarded(name, [&] { routine(buffer.data(), static_cast<int32_t>(buffer.size())); })) return {};
    // A text without its NUL cannot be measured: taken as empty.
    const void* end = std::memchr(buffer.data(), '\0', buffer.size());
    if (end == nullptr) return {};
    return std::string(buffer.data(), static_cast<size_t>(static_cast<const char*>(end) - buffer.data()));
}

std::string SupportLibrary::GetSystemFolders() {
    return Folders(getSystemFolders_, "GetSystemFolders");
}

std::string SupportLibrary::GetInstallFolders() {
    return Folders(getInstallFolders_, "GetInstallFolders");
}

void SupportLibrary::GetComponentSelection(std::string_view name, bool& userMayChange, bool& selected,
                                           bool previouslyInstalled) {
    if (module_ == nullptr) return;
    using SelectionProc = void(WINAPI*)(const char*, int32_t*, int32_t*, int32_t);
    // Looked up only now: the library may have made it available late.
    auto routine =
        reinterpret_cast<SelectionProc>(reinterpret_cast<void*>(GetProcAddress(module_, "GetComponentSelection")));
    if (routine == nullptr) return;
    const std::string nameText(name);
    int32_t mayChange = userMayChange ? kTrue : kFalse;
    int32_t isSelected = selected ? kTrue : kFalse;
    const int32_t previous = previouslyInstalled ? kTrue : kFalse;
    if (!Guarded("GetComponentSelection", [&] { routine(nameText.c_str(), &mayChange, &isSelected, previous); }))
        return;
    userMayChange = mayChange != kFalse;
    selected = isSelected != kFalse;
}

void SupportLibrary::FinishVantlement(const std::string& logPathUtf8) {
    if (finishVantlement_ == nullptr) return;
    const std::string path = Utf8ToAnsi(logPathUtf8);
    Guarded("FinishVantlement", [&] { finishVantlement_(path.c_str()); });
}

}  // namespace ardeno::installer
