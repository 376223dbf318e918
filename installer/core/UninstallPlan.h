#pragma once
// The uninstaller's decisions: what an installation log asks to remove or
// put back, against the registry and the files of this machine. The
// Windows side gives the registry and the file deletion; everything that
// decides lives here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "installer/core/InstallLog.h"
#include "installer/core/RegistryScript.h"
#include "installer/core/UninstallEntry.h"

namespace ardeno::installer {

// What "UnVantleV.exe LOG /silent" ends with.
enum class UninstallExit : int {
    kRemoved = 0,
    kLogUnreadable = 1,            // no log given, missing, unreadable or damaged: nothing removed
    kCancelled = 2,                // the user answered No
    kIncomplete = 4,               // something could not be removed; the message names it
    kRemovedRestartNeeded = 3010,  // files in use go at the next start of Windows
};

// What happens to a file with a shared-library count.
struct SharedCountDecision {
    bool deleteFile = false;
    bool removeValue = false;  // the count's value goes (it reached 0)
    bool writeCount = false;   // the file stays with `newCount`
    uint32_t newCount = 0;
    bool unreadable = false;  // a value of another type: the file stays, reported
};

// `read`/`count`: the path's value under kSharedDllsKey. No value: the file
// belongs to this product alone.
SharedCountDecision DecideSharedRelease(RegistryRead read, uint32_t count);

// A registry line of the log, "KEY<TAB>VALUE", KEY starting with a root name.
struct RegistryLine {
    RegistryRoot root = RegistryRoot::kCurrentUser;
    std::string subkey;     // below the root, never empty, no empty components
    std::string name;       // the value's name (empty: the unnamed value)
    bool wholeKey = false;  // VALUE "*"
};

// False for a line without a tab, with an unknown root, naming a root
// itself or with an empty path component.
bool ParseRegistryLine(std::string_view line, RegistryLine& parsed);

// Keys that belong to the system or that every program shares: never
// removed, neither whole nor when left empty. Roots, the first level below
// every root but the classes root, and the well-known shared keys.
bool IsProtectedKey(RegistryRoot root, std::string_view subkey);

// Deleting files: the Windows side deletes, tests count.
enum class RemoveOutcome { kDeleted, kDeletedAtRestart, kMissing, kFailed };
class FileRemover {
public:
    virtual ~FileRemover() = default;
    virtual RemoveOutcome Remove(const std::string& path) = 0;
    // Undoes a library's registration (a type library, or the library's own
    // unregistration routine) before it is deleted; true also when the
    // library has no such routine.
    virtual bool Unregister(const std::string& /*path*/) { return true; }
};

struct UninstallReport {
    std::vector<std::string> failures;   // one text per item that stays
    std::vector<std::string> atRestart;  // files deleted at the next start of Windows
};

// The Files section: shared counts decremented, files deleted when their
// count reaches 0 or they have none; a file of the Registered section is
// unregistered first. `selfPath` is the running uninstaller: its own
// deletion waits for the next start of Windows without asking for a
// restart.
void RemoveFiles(const std::vector<std::string>& files, const std::vector<std::string>& registered,
                 const std::string& selfPath, RegistryTarget& registry, FileRemover& remover, UninstallReport& report);

// The Registry section: values deleted, their keys removed while left
// empty, never above the line's first two levels; "*" removes the key
// with its subkeys. Protected keys stay.
void RemoveRegistryLines(const std::vector<std::string>& lines, RegistryTarget& registry, UninstallReport& report);

// The File types section: each value the installation wrote goes back to
// what it was before (an empty previous value: removed) as long as it still
// holds what the installation wrote; another program's later change stays.
// A ProgID key left empty goes, with the extension's default naming it.
void RestoreFileTypes(const std::vector<LogFileType>& types, RegistryTarget& registry, UninstallReport& report);

// File types, registry, then files (the log itself is the caller's, last).
UninstallReport Uninstall(const PreviousInstallation& log, const std::string& selfPath, RegistryTarget& registry,
                          FileRemover& remover);

UninstallExit ExitFor(const UninstallReport& report);

// The six uninstaller texts of the log, each formatted with the product
// title; an empty text gets its English fallback.
struct UninstallTexts {
    std::string title;       // 59
    std::string confirm;     // 60
    std::string done;        // 61
    std::string incomplete;  // 62
    std::string restart;     // 63
    std::string unreadable;  // 64 (formatted with the log's path instead)
};
UninstallTexts MakeUninstallTexts(const std::vector<std::string>& logTexts, const std::string& productTitle,
                                  const std::string& logPath);

// The closing message: done, restart or the list of what stays.
std::string ClosingMessage(const UninstallTexts& texts, const UninstallReport& report);

}  // namespace ardeno::installer
