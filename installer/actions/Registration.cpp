/*
 * Registers and unregisters installed COM libraries. Files ending in .tlb are handled as type
 * libraries: they are loaded without being registered, then registered or unregistered through the
 * system's type library calls. Any other file is loaded, its DllRegisterServer or
 * DllUnregisterServer export is called, and it is unloaded again. Only type library failures
 * produce a message. SystemFileRemover also maps file deletion outcomes for the uninstall plan.
 */
#include "installer/actions/Registration.h"

#include <ole2.h>
#include <windows.h>

#include <cstdio>

#include "installer/actions/AnsiText.h"
#include "installer/actions/ComScope.h"
#include "installer/actions/FileActions.h"
#include "platform/PathWin32.h"
#include "platform/Utf16.h"

namespace ardeno::installer {

namespace {

bool IsTypeLibrary(const std::wstring& path) {
    constexpr wchar_t kTail[] = L".tlb";
    constexpr int kTailLength = 4;
    return path.size() >= kTailLength && CompareStringOrdinal(path.c_str() + path.size() - kTailLength, kTailLength,
                                                              kTail, kTailLength, TRUE) == CSTR_EQUAL;
}

// When the system text starts with "error ", the HRESULT is shown as eight hex digits instead; for
// example 0x80004005 gives "error 0x80004005".
std::string ResultText(HRESULT result) {
    const std::string text = SystemErrorText(static_cast<unsigned long>(result));
    if (text.rfind("error ", 0) != 0) return text;
    char code[32];
    std::snprintf(code, sizeof code, "error 0x%08lX", static_cast<unsigned long>(result));
    return code;
}

LibraryRegistration RegisterTypeLibrary(const std::string& pathUtf8, const std::wstring& path) {
    ITypeLib* library = nullptr;
    // REGKIND_NONE loads without registering, so registration happens only through
    // RegisterTypeLib, with the full path and the file's folder as the help folder.
    HRESULT result = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
    if (SUCCEEDED(result)) {
        std::wstring fullPath = path;
        std::wstring helpFolder = Wide(FolderOf(pathUtf8));
        result = RegisterTypeLib(library, fullPath.data(), helpFolder.data());
        library->Release();
    }
    if (SUCCEEDED(result)) return {true, {}};
    return {false,
            "An error occurred while trying to register the type library " + pathUtf8 + ":\r\r" + ResultText(result)};
}

bool RegisterServer(const std::wstring& path) {
    // Its own imports come from its folder, as for the support library.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) return false;
    using RegisterProc = HRESULT(STDAPICALLTYPE*)();
    auto routine = reinterpret_cast<RegisterProc>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    bool registered = false;
    if (routine != nullptr) {
        // The export runs while ComScope sets up COM for the call. Only a result of exactly 0
        // counts, so S_FALSE is a failure here.
        ComScope com;
        registered = routine() == 0;
    }
    FreeLibrary(module);
    return registered;
}

}  // namespace

LibraryRegistration RegisterLibrary(const std::string& pathUtf8) {
    std::wstring path;
    const bool validPath = Utf8PathToUtf16(pathUtf8, path);
    // The .tlb test uses the plain conversion, so a path that fails Utf8PathToUtf16 still gets a
    // type library message instead of the silent failure of other files.
    if (IsTypeLibrary(Wide(pathUtf8))) {
        if (!validPath)
            return {false, "An error occurred while trying to register the type library " + pathUtf8 + ":\r\r" +
                               SystemErrorText(ERROR_INVALID_NAME)};
        return RegisterTypeLibrary(pathUtf8, path);
    }
    // Other libraries report no error text: an invalid path, a load failure or a failed export
    // just give registered false.
    return {validPath && RegisterServer(path), {}};
}

namespace {

bool UnregisterTypeLibrary(const std::wstring& path) {
    ITypeLib* library = nullptr;
    if (FAILED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library))) return false;
    TLIBATTR* attributes = nullptr;
    bool done = false;
    // Unregistration needs the library's GUID, version, locale and system kind, which are read
    // from its attributes; the attributes are released before the library.
    if (SUCCEEDED(library->GetLibAttr(&attributes))) {
        done = SUCCEEDED(UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                                           attributes->lcid, attributes->syskind));
        library->ReleaseTLibAttr(attributes);
    }
    library->Release();
    return done;
}

}  // namespace

RemoveOutcome SystemFileRemover::Remove(const std::string& pathUtf8) {
    switch (DeleteInstalledFile(pathUtf8)) {
        case DeleteOutcome::kDeleted:
            return RemoveOutcome::kDeleted;
        case DeleteOutcome::kDeletedAtRestart:
            return RemoveOutcome::kDeletedAtRestart;
        case DeleteOutcome::kMissing:
            return RemoveOutcome::kMissing;
        case DeleteOutcome::kFailed:
            break;
    }
    // kFailed and any value outside the listed cases end here.
    return RemoveOutcome::kFailed;
}

bool SystemFileRemover::Unregister(const std::string& pathUtf8) {
    std::wstring wide;
    if (!ardeno::Utf8PathToWin32(pathUtf8, wide)) return false;
    if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return true;  // nothing left to undo
    const size_t dot = pathUtf8.find_last_of('.');
    // The extension is compared case-insensitively from the last dot, so "a.TLB" counts as a type
    // library.
    if (dot != std::string::npos && EqualNoCase(std::string_view(pathUtf8).substr(dot), ".tlb"))
        return UnregisterTypeLibrary(wide);
    // Its own folder first for the libraries it loads, as when it was
    // registered.
    HMODULE module = LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return false;
    using Routine = HRESULT(STDAPICALLTYPE*)();
    const auto routine =
        reinterpret_cast<Routine>(reinterpret_cast<void*>(GetProcAddress(module, "DllUnregisterServer")));
    // A library without DllUnregisterServer counts as done, and any success code is accepted, not
    // only 0 as when registering.
    const bool done = !routine || SUCCEEDED(routine());
    FreeLibrary(module);
    return done;
}

}  // namespace ardeno::installer
