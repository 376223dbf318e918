#pragma once
// The package's file types: which start selected, and their registration
// under HKEY_CLASSES_ROOT with the log records that let the uninstaller put
// the previous values back.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/core/InstallLog.h"
#include "installer/core/PackageHeader.h"
#include "installer/core/RegistryScript.h"

namespace ardeno::installer {

// Types that the previous installation registered start selected.
void SelectPreviouslyRegistered(std::vector<TFileType>& types, const std::vector<LogFileType>& previous);

// ".abc" -> "abcfile"
std::string DefaultProgId(std::string_view extension);

struct FileTypesResult {
    std::vector<LogFileType> records;   // the log's file-type records, in log order
    std::vector<std::string> failures;  // one message per registry write that failed (the engine logs them)
};

// Registers the selected types that have a verb whose program is installed
// (`installedPath(fileIndex)` is empty when that file is not installed) and
// keeps the previous installation's records: a type only the previous
// installation had, or one not selected now that it registered, keeps its
// previous lines unchanged. Previous values come from the previous record
// when that installation registered the type or verb, else from the
// registry before it is written.
//
// Beyond that, so the uninstaller can always restore what was there before
// the first installation:
// - a selected type with no installed verb leaves the registry as the
//   previous installation left it, and so keeps its previous record;
// - a verb the previous installation registered and this one does not
//   write keeps its previous lines in the type's record;
// - an extension or verb listed twice in the package is registered once
//   (its first listing), so no record takes our own value as the previous one.
FileTypesResult RegisterFileTypes(const std::vector<TFileType>& types, const std::vector<LogFileType>& previous,
                                  const std::function<std::string(uint16_t fileIndex)>& installedPath,
                                  RegistryTarget& registry);

}  // namespace ardeno::installer
