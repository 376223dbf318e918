#pragma once
// Where the installation writes registry values. Keys are addressed by
// root and subkey path; names and texts are UTF-8 (package texts are
// converted from the ANSI code page before they get here). An empty value
// name is the key's unnamed value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "installer/core/RegistryScript.h"

namespace ardeno::installer {

// The system's registry.
class Win32Registry final : public RegistryTarget {
public:
    bool CreateKey(RegistryRoot root, const std::string& subKey) override;
    bool SetString(RegistryRoot root, const std::string& subKey, const std::string& name,
                   const std::string& value) override;
    bool SetDword(RegistryRoot root, const std::string& subKey, const std::string& name, uint32_t value) override;
    bool SetBinary(RegistryRoot root, const std::string& subKey, const std::string& name,
                   const std::vector<uint8_t>& value) override;
    RegistryRead ReadString(RegistryRoot root, const std::string& subKey, const std::string& name,
                            std::string& value) override;
    RegistryRead ReadDword(RegistryRoot root, const std::string& subKey, const std::string& name,
                           uint32_t& value) override;
    bool KeyExists(RegistryRoot root, const std::string& subKey) override;
    bool DeleteValue(RegistryRoot root, const std::string& subKey, const std::string& name) override;
    bool DeleteKey(RegistryRoot root, const std::string& subKey) override;
    RegistryRead CountKeyContents(RegistryRoot root, const std::string& subKey, size_t& values,
                                  size_t& subkeys) override;
    std::string LastError() const override { return lastError_; }

private:
    bool Set(RegistryRoot root, const std::string& subKey, const std::string& name, unsigned long type,
             const void* data, size_t size);
    RegistryRead Query(RegistryRoot root, const std::string& subKey, const std::string& name, unsigned long& type,
                       std::string& bytes);
    bool Fail(long status);

    std::string lastError_;
};

// Shared-library counts under HKEY_LOCAL_MACHINE
// "Software\Microsoft\Windows\CurrentVersion\SharedDLLs", one REG_DWORD
// per file path.
RegistryRead ReadSharedDllCount(RegistryTarget& registry, const std::string& pathUtf8, uint32_t& count);
bool WriteSharedDllCount(RegistryTarget& registry, const std::string& pathUtf8, uint32_t count);

}  // namespace ardeno::installer
