#pragma once
// The package's support library: a DLL of the package's author whose
// exported routines take part in the installation. Every routine is
// optional; an error raised inside one is reported and the installation
// goes on as if it had not been called.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace ardeno::installer {

class SupportLibrary {
public:
    // Shows an error raised inside a routine: text and caption (UTF-8).
    using ErrorReporter = std::function<void(const std::string& text, const std::string& caption)>;

    static constexpr size_t kFolderBufferSize = 32768;

    explicit SupportLibrary(ErrorReporter report);
    ~SupportLibrary();
    SupportLibrary(const SupportLibrary&) = delete;
    SupportLibrary& operator=(const SupportLibrary&) = delete;

    // Loads the library from its full path (UTF-8); its own imports come
    // from its folder and the system folder only, never the current folder.
    // False for a relative path or a library that cannot be loaded: then it
    // has no routines.
    bool Load(const std::string& pathUtf8);
    // Frees the library; its file can then be deleted.
    void Unload();
    bool IsLoaded() const { return module_ != nullptr; }

    // False only when the routine returned 0 without an error.
    bool AllowInstallation(HWND window);
    // The routines' texts as they wrote them, code-page bytes up to the
    // first NUL; empty when not exported, on an error, or when the buffer
    // holds no NUL.
    std::string GetSystemFolders();
    std::string GetInstallFolders();
    // The flags as the routine leaves them; unchanged when it is not
    // exported or fails. `name` is the component's name in code-page bytes.
    void GetComponentSelection(std::string_view name, bool& userMayChange, bool& selected, bool previouslyInstalled);
    // `logPathUtf8` reaches the routine in the ANSI code page.
    void FinishVantlement(const std::string& logPathUtf8);

private:
    using AllowInstallationProc = int32_t(WINAPI*)(HWND);
    using FoldersProc = void(WINAPI*)(char*, int32_t);
    using FinishProc = void(WINAPI*)(const char*);

    std::string Folders(FoldersProc routine, const char* name);
    // Runs `call`; on an error raised inside it reports and returns false.
    bool Guarded(const char* routine, const std::function<void()>& call);

    ErrorReporter report_;
    HMODULE module_ = nullptr;
    AllowInstallationProc allowInstallation_ = nullptr;
    FoldersProc getSystemFolders_ = nullptr;
    FoldersProc getInstallFolders_ = nullptr;
    FinishProc finishVantlement_ = nullptr;
};

}  // namespace ardeno::installer
