/*
 * Implements the registry target on the Win32 registry API. Each call opens or creates its key
 * through the scoped Key wrapper, converts UTF-8 names and texts to UTF-16, and closes the key on
 * return. Typed setters funnel into Set, and readers into Query, which fetches the raw bytes and
 * the type. Every failure goes through Fail, which stores the system's text for LastError and
 * returns false. A later success leaves the last error text unchanged.
 */
#include "installer/actions/RegistryTarget.h"

#include <windows.h>

#include <cstring>

#include "installer/actions/AnsiText.h"
#include "installer/core/UninstallEntry.h"

namespace ardeno::installer {

namespace {

HKEY RootKey(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::kClassesRoot:
            return HKEY_CLASSES_ROOT;
        case RegistryRoot::kCurrentUser:
            return HKEY_CURRENT_USER;
        case RegistryRoot::kLocalMachine:
            return HKEY_LOCAL_MACHINE;
        case RegistryRoot::kUsers:
            return HKEY_USERS;
        case RegistryRoot::kCurrentConfig:
            return HKEY_CURRENT_CONFIG;
    }
    // Reached only for a value outside the listed roots.
    return HKEY_CURRENT_USER;
}

// Owns one open key handle and closes it on destruction; Out exposes the slot that the Reg* calls
// fill.
class Key {
public:
    ~Key() {
        if (handle_ != nullptr) RegCloseKey(handle_);
    }
    HKEY* Out() { return &handle_; }
    HKEY Get() const { return handle_; }

private:
    HKEY handle_ = nullptr;
};

}  // namespace

bool Win32Registry::Fail(long status) {
    lastError_ = SystemErrorText(static_cast<unsigned long>(status));
    return false;
}

bool Win32Registry::CreateKey(RegistryRoot root, const std::string& subKey) {
    Key key;
    const LONG status = RegCreateKeyExW(RootKey(root), Wide(subKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        KEY_SET_VALUE, nullptr, key.Out(), nullptr);
    // Fail always returns false, so this is true only on success, and the error text is recorded
    // otherwise.
    return status == ERROR_SUCCESS || Fail(status);
}

bool Win32Registry::Set(RegistryRoot root, const std::string& subKey, const std::string& name, unsigned long type,
                        const void* data, size_t size) {
    // Sizes above 0x7FFFFFFF are refused before the DWORD cast; the key is created if missing
    // before the value is written.
    if (size > 0x7FFFFFFF) return Fail(ERROR_INVALID_PARAMETER);
    Key key;
    LONG status = RegCreateKeyExW(RootKey(root), Wide(subKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_SET_VALUE, nullptr, key.Out(), nullptr);
    if (status != ERROR_SUCCESS) return Fail(status);
    status = RegSetValueExW(key.Get(), Wide(name).c_str(), 0, type, static_cast<const BYTE*>(data),
                            static_cast<DWORD>(size));
    return status == ERROR_SUCCESS || Fail(status);
}

bool Win32Registry::SetString(RegistryRoot root, const std::string& subKey, const std::string& name,
                              const std::string& value) {
    const std::wstring text = Wide(value);
    // The size counts the terminating NUL, in bytes: "ab" becomes 3 wide characters, which is 6
    // bytes.
    return Set(root, subKey, name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

bool Win32Registry::SetDword(RegistryRoot root, const std::string& subKey, const std::string& name, uint32_t value) {
    const DWORD data = value;
    return Set(root, subKey, name, REG_DWORD, &data, sizeof data);
}

bool Win32Registry::SetBinary(RegistryRoot root, const std::string& subKey, const std::string& name,
                              const std::vector<uint8_t>& value) {
    return Set(root, subKey, name, REG_BINARY, value.data(), value.size());
}

RegistryRead Win32Registry::Query(RegistryRoot root, const std::string& subKey, const std::string& name,
                                  unsigned long& type, std::string& bytes) {
    // A missing key or value reads as kMissing and any other failure as kFailed; both record the
    // error text.
    auto failed = [&](LONG status) {
        Fail(status);
        return status == ERROR_FILE_NOT_FOUND ? RegistryRead::kMissing : RegistryRead::kFailed;
    };
    Key key;
    LONG status = RegOpenKeyExW(RootKey(root), Wide(subKey).c_str(), 0, KEY_QUERY_VALUE, key.Out());
    if (status != ERROR_SUCCESS) return failed(status);
    const std::wstring valueName = Wide(name);
    for (;;) {
        DWORD size = 0, kind = 0;
        // The first call passes no buffer and only learns the size, which then sizes the buffer
        // for the second call.
        status = RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &kind, nullptr, &size);
        if (status != ERROR_SUCCESS) return failed(status);
        bytes.assign(size, '\0');
        status = RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &kind, reinterpret_cast<BYTE*>(bytes.data()),
                                  &size);
        // The value may grow between the two calls.
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) return failed(status);
        // The second call may report fewer bytes than the first.
        bytes.resize(size);
        type = kind;
        return RegistryRead::kFound;
    }
}

RegistryRead Win32Registry::ReadString(RegistryRoot root, const std::string& subKey, const std::string& name,
                                       std::string& value) {
    unsigned long type = 0;
    std::string bytes;
    const RegistryRead read = Query(root, subKey, name, type, bytes);
    if (read != RegistryRead::kFound) return read;
    // Both plain and expandable strings are accepted; expandable ones come back unexpanded.
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        Fail(ERROR_INVALID_DATATYPE);
        return RegistryRead::kFailed;
    }
    // An odd trailing byte is dropped: 7 bytes give 3 characters.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    // Up to the first NUL; a value stored without one is taken whole.
    const size_t end = text.find(L'\0');
    if (end != std::wstring::npos) text.resize(end);
    value = Narrow(text);
    return RegistryRead::kFound;
}

RegistryRead Win32Registry::ReadDword(RegistryRoot root, const std::string& subKey, const std::string& name,
                                      uint32_t& value) {
    unsigned long type = 0;
    std::string bytes;
    const RegistryRead read = Query(root, subKey, name, type, bytes);
    if (read != RegistryRead::kFound) return read;
    // Only a REG_DWORD of exactly four bytes is accepted; any other type or size fails with
    // ERROR_INVALID_DATATYPE.
    if (type != REG_DWORD || bytes.size() != sizeof(uint32_t)) {
        Fail(ERROR_INVALID_DATATYPE);
        return RegistryRead::kFailed;
    }
    std::memcpy(&value, bytes.data(), sizeof value);
    return RegistryRead::kFound;
}

bool Win32Registry::KeyExists(RegistryRoot root, const std::string& subKey) {
    Key key;
    const LONG status = RegOpenKeyExW(RootKey(root), Wide(subKey).c_str(), 0, KEY_READ, key.Out());
    // A missing key also gives false, with its error recorded.
    return status == ERROR_SUCCESS || Fail(status);
}

bool Win32Registry::DeleteValue(RegistryRoot root, const std::string& subKey, const std::string& name) {
    Key key;
    LONG status = RegOpenKeyExW(RootKey(root), Wide(subKey).c_str(), 0, KEY_SET_VALUE, key.Out());
    // Deleting from a key that does not exist succeeds, and so does deleting an absent value.
    if (status == ERROR_FILE_NOT_FOUND) return true;
    if (status != ERROR_SUCCESS) return Fail(status);
    status = RegDeleteValueW(key.Get(), Wide(name).c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || Fail(status);
}

bool Win32Registry::DeleteKey(RegistryRoot root, const std::string& subKey) {
    // An empty path would name the root itself.
    if (subKey.empty()) return Fail(ERROR_INVALID_PARAMETER);
    // RegDeleteTreeW removes the key with all its subkeys and values; an absent key counts as
    // deleted.
    const LONG status = RegDeleteTreeW(RootKey(root), Wide(subKey).c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || Fail(status);
}

RegistryRead Win32Registry::CountKeyContents(RegistryRoot root, const std::string& subKey, size_t& values,
                                             size_t& subkeys) {
    Key key;
    LONG status = RegOpenKeyExW(RootKey(root), Wide(subKey).c_str(), 0, KEY_QUERY_VALUE, key.Out());
    if (status == ERROR_SUCCESS) {
        DWORD valueCount = 0, subkeyCount = 0;
        status = RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeyCount, nullptr, nullptr, &valueCount,
                                  nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_SUCCESS) {
            values = valueCount;
            subkeys = subkeyCount;
            return RegistryRead::kFound;
        }
    }
    // Reached when either the open or the count query fails; the status of whichever failed
    // decides between missing and failed.
    Fail(status);
    return status == ERROR_FILE_NOT_FOUND ? RegistryRead::kMissing : RegistryRead::kFailed;
}

RegistryRead ReadSharedDllCount(RegistryTarget& registry, const std::string& pathUtf8, uint32_t& count) {
    // The value name is the file path itself under the shared-DLL key, so each path has its own
    // counter.
    return registry.ReadDword(RegistryRoot::kLocalMachine, kSharedDllsKey, pathUtf8, count);
}

bool WriteSharedDllCount(RegistryTarget& registry, const std::string& pathUtf8, uint32_t count) {
    return registry.SetDword(RegistryRoot::kLocalMachine, kSharedDllsKey, pathUtf8, count);
}

}  // namespace ardeno::installer
