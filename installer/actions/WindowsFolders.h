#pragma once
// The system's side of the built-in placeholders: registry texts (REG_EXPAND_SZ
// values expanded), the Windows and system folders. All texts UTF-8.
#include <string>

#include "installer/core/Placeholders.h"

namespace ardeno::installer {

class WindowsSystemFolders final : public SystemFolders {
public:
    std::string RegistryString(RegistryRoot root, const std::string& key, const std::string& value) override;
    std::string WindowsFolder() override;
    std::string SystemFolder() override;
    bool IsNtFamily() override { return true; }
    bool FolderExists(const std::string& path) override;
};

}  // namespace ardeno::installer
