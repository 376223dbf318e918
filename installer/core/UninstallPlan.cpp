/*
 * Carries out an uninstall from a previous installation's log in three passes: file types are
 * restored, the logged registry lines are removed, then files are released against their shared
 * counts and deleted. Every pass keeps going after an error and adds a text to one
 * UninstallReport, which ExitFor turns into an exit code and ClosingMessage into the final
 * message. Every key deletion here is guarded by IsProtectedKey, and each removal is followed by
 * pruning of the parent keys it left empty, down to a minimum depth.
 */
#include "installer/core/UninstallPlan.h"

#include <algorithm>
#include <array>

#include "installer/core/InstallModel.h"

namespace ardeno::installer {

namespace {

// Counts components: empty is 0, "A" is 1, "A\B\C" is 3; ParseRegistryLine refuses doubled or edge
// backslashes, so each backslash separates two real components.
size_t Depth(std::string_view subkey) {
    if (subkey.empty()) return 0;
    size_t depth = 1;
    for (char c : subkey)
        if (c == '\\') ++depth;
    return depth;
}

// Empty for a one-level key, which makes PruneEmptyKeys stop at depth 0.
std::string Parent(const std::string& subkey) {
    const size_t slash = subkey.find_last_of('\\');
    return slash == std::string::npos ? std::string() : subkey.substr(0, slash);
}

std::string KeyText(RegistryRoot root, const std::string& subkey) {
    return std::string(RegistryRootName(root)) + "\\" + subkey;
}

// Must follow the failing call directly, before another call changes the target's last error.
std::string WithError(std::string text, RegistryTarget& registry) {
    const std::string error = registry.LastError();
    if (!error.empty()) text += " (" + error + ")";
    return text;
}

// Whether `subkey` matches `pattern` component by component, "*" standing
// for any one component, letter case ignored.
bool MatchesKey(std::string_view subkey, std::string_view pattern) {
    // One component per round, and both paths must end together: "Software\Microsoft\*" matches
    // "Software\Microsoft\Windows" but neither "Software\Microsoft" nor
    // "Software\Microsoft\Windows\X".
    for (;;) {
        const size_t keyEnd = subkey.find('\\');
        const size_t patternEnd = pattern.find('\\');
        const std::string_view part = subkey.substr(0, keyEnd);
        const std::string_view want = pattern.substr(0, patternEnd);
        if (want != "*" && !EqualNoCase(part, want)) return false;
        if ((keyEnd == std::string_view::npos) != (patternEnd == std::string_view::npos)) return false;
        if (keyEnd == std::string_view::npos) return true;
        subkey.remove_prefix(keyEnd + 1);
        pattern.remove_prefix(patternEnd + 1);
    }
}

// Shared keys under any root (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, and
// the classes root's own view of "Software\Classes").
constexpr std::array kProtectedKeys = {
    "Software\\Microsoft",
    "Software\\Classes",
    "Software\\Policies",
    "Software\\Wow6432Node",
    "Software\\Clients",
    "Software\\RegisteredApplications",
    "Software\\Microsoft\\*",
    "Software\\Microsoft\\*\\CurrentVersion",
    "Software\\Microsoft\\*\\CurrentVersion\\*",
    "Software\\Wow6432Node\\*",
    "System\\*",
    "System\\*\\*",
    "Control Panel\\*",
};

// First-level keys of the classes root that every program shares.
constexpr std::array kProtectedClasses = {
    "*",
    "AllFilesystemObjects",
    "AppID",
    "Applications",
    "CLSID",
    "Directory",
    "Drive",
    "Folder",
    "Interface",
    "MIME",
    "Network",
    "Protocols",
    "SystemFileAssociations",
    "TypeLib",
    "Unknown",
    "Installer",
};

// Removes `subkey` and the keys above it while each holds nothing, never
// one of fewer than `minDepth` levels nor a protected one.
void PruneEmptyKeys(RegistryTarget& registry, RegistryRoot root, std::string subkey, size_t minDepth,
                    UninstallReport& report) {
    // Walks upward one level per round; with minDepth 2, "A\B\C" tries A\B\C, then A\B, and stops
    // before A.
    for (; Depth(subkey) >= minDepth && Depth(subkey) > 0; subkey = Parent(subkey)) {
        // A protected key ends the walk, so nothing above it is tried either.
        if (IsProtectedKey(root, subkey)) return;
        size_t values = 0, subkeys = 0;
        const RegistryRead read = registry.CountKeyContents(root, subkey, values, subkeys);
        if (read == RegistryRead::kMissing) continue;  // gone already; its parent may be empty now
        // A key that is unreadable or still holds anything stays, and so does everything above it.
        if (read == RegistryRead::kFailed || values > 0 || subkeys > 0) return;
        if (!registry.DeleteKey(root, subkey)) {
            report.failures.push_back(WithError("Cannot remove the registry key " + KeyText(root, subkey), registry));
            return;
        }
    }
}

// One non-empty component, so a name taken from the log cannot reach outside the key it is joined
// to.
bool ValidKeyPart(std::string_view part) {
    return !part.empty() && part.find('\\') == std::string_view::npos;
}

// Puts back the previous text of a value the installation set to
// `written`, as long as it still holds that text.
void RestoreValue(RegistryTarget& registry, const std::string& subkey, const std::string& previous,
                  const std::string& written, UninstallReport& report) {
    if (written.empty()) return;  // the installation wrote nothing here
    // File-type values live under the classes root; subkey is relative to it.
    const RegistryRoot root = RegistryRoot::kClassesRoot;
    std::string current;
    const RegistryRead read = registry.ReadString(root, subkey, "", current);
    if (read == RegistryRead::kFailed) {
        report.failures.push_back(WithError("Cannot read the registry key " + KeyText(root, subkey), registry));
        return;
    }
    if (read == RegistryRead::kMissing || current != written) return;  // another program's now
    // An empty previous text means there was none, so the unnamed value is deleted rather than set
    // to empty.
    const bool ok =
        previous.empty() ? registry.DeleteValue(root, subkey, "") : registry.SetString(root, subkey, "", previous);
    if (!ok) report.failures.push_back(WithError("Cannot restore the registry key " + KeyText(root, subkey), registry));
}

void RestoreFileType(const LogFileType& type, RegistryTarget& registry, UninstallReport& report) {
    const RegistryRoot root = RegistryRoot::kClassesRoot;
    // Needs a dot and at least one more character, with no backslash: ".txt" passes, while "." and
    // "txt" are reported.
    if (type.extension.size() < 2 || type.extension[0] != '.' || !ValidKeyPart(type.extension)) {
        report.failures.push_back("The log names a file type that is not an extension: " + type.extension);
        return;
    }
    std::string progId;
    const RegistryRead read = registry.ReadString(root, type.extension, "", progId);
    if (read == RegistryRead::kFailed) {
        report.failures.push_back(WithError("Cannot read the file type " + type.extension, registry));
        return;
    }
    // No ProgID left: the type is gone already.
    if (read == RegistryRead::kMissing || progId.empty()) return;
    // A ProgID holding a backslash, or one of the shared class keys, is left alone without a
    // report.
    if (!ValidKeyPart(progId) || IsProtectedKey(root, progId)) return;

    // For ProgID "App.Doc", below is 2: pruning "App.Doc\shell\open\command" can remove up to
    // "App.Doc\shell" but never "App.Doc", which is judged separately further down.
    const size_t below = Depth(progId) + 1;
    RestoreValue(registry, progId, type.previousDescription, type.newDescription, report);
    const std::string icon = progId + "\\DefaultIcon";
    RestoreValue(registry, icon, type.previousIcon, type.newIcon, report);
    PruneEmptyKeys(registry, root, icon, below, report);
    for (const LogFileTypeVerb& verb : type.verbs) {
        // A bad verb is reported and skipped, but the other verbs are still restored.
        if (!ValidKeyPart(verb.name)) {
            report.failures.push_back("The log names a verb of " + type.extension +
                                      " that is not a key name: " + verb.name);
            continue;
        }
        const std::string command = progId + "\\shell\\" + verb.name + "\\command";
        RestoreValue(registry, command, verb.previousCommand, verb.newCommand, report);
        PruneEmptyKeys(registry, root, command, below, report);
    }

    size_t values = 0, subkeys = 0;
    // The ProgID key goes only if it exists and is now empty; otherwise it stays, and the
    // extension keeps pointing at it.
    if (registry.CountKeyContents(root, progId, values, subkeys) != RegistryRead::kFound || values > 0 || subkeys > 0)
        return;
    if (!registry.DeleteKey(root, progId)) {
        report.failures.push_back(WithError("Cannot remove the registry key " + KeyText(root, progId), registry));
        return;
    }
    std::string named;
    // The extension's default value is cleared only while it still names this ProgID, letter case
    // ignored; minDepth 1 then lets the extension key itself go once it is empty.
    if (registry.ReadString(root, type.extension, "", named) == RegistryRead::kFound && EqualNoCase(named, progId)) {
        if (!registry.DeleteValue(root, type.extension, "")) {
            report.failures.push_back(
                WithError("Cannot remove the file type " + KeyText(root, type.extension), registry));
            return;
        }
        PruneEmptyKeys(registry, root, type.extension, 1, report);
    }
}

}  // namespace

// No count: the file was this product's alone and is deleted. A count of 0 or 1 means this product
// was the last user, so value and file both go. A count of 3 becomes 2 and the file stays. A
// failed read does nothing.
SharedCountDecision DecideSharedRelease(RegistryRead read, uint32_t count) {
    SharedCountDecision decision;
    switch (read) {
        case RegistryRead::kMissing:
            decision.deleteFile = true;
            break;
        case RegistryRead::kFailed:
            decision.unreadable = true;
            break;
        case RegistryRead::kFound:
            if (count <= 1) {
                decision.removeValue = true;
                decision.deleteFile = true;
            } else {
                decision.writeCount = true;
                decision.newCount = count - 1;
            }
            break;
    }
    return decision;
}

bool ParseRegistryLine(std::string_view line, RegistryLine& parsed) {
    // Splits at the first tab, so the name may hold tabs; "HKEY_CURRENT_USER\Software\X<TAB>*"
    // gives the current-user root, subkey "Software\X" and the whole key.
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    const std::string_view key = line.substr(0, tab);
    const size_t slash = key.find('\\');
    if (slash == std::string_view::npos) return false;  // a root alone
    if (!ParseRegistryRoot(key.substr(0, slash), parsed.root)) return false;
    const std::string_view subkey = key.substr(slash + 1);
    // Empty components are refused, so Depth and Parent count only real levels.
    if (subkey.empty() || subkey.front() == '\\' || subkey.back() == '\\' ||
        subkey.find("\\\\") != std::string_view::npos)
        return false;
    parsed.subkey.assign(subkey);
    parsed.name.assign(line.substr(tab + 1));
    parsed.wholeKey = parsed.name == "*";
    return true;
}

bool IsProtectedKey(RegistryRoot root, std::string_view subkey) {
    const size_t depth = Depth(subkey);
    // Depth 0, the root itself, is always protected.
    if (depth == 0) return true;
    // The classes root is a view of "Software\Classes" of both machine and user.
    constexpr std::string_view kClasses = "Software\\Classes\\";
    // Under another root, "Software\Classes\.txt" is judged as ".txt" under the classes root,
    // while "Software\Classes" alone falls through to kProtectedKeys.
    if (root != RegistryRoot::kClassesRoot && subkey.size() > kClasses.size() &&
        EqualNoCase(subkey.substr(0, kClasses.size()), kClasses))
        return IsProtectedKey(RegistryRoot::kClassesRoot, subkey.substr(kClasses.size()));
    if (root == RegistryRoot::kClassesRoot) {
        // Under the classes root only the shared first-level names are protected; anything deeper
        // may be removed.
        if (depth != 1) return false;
        for (const char* name : kProtectedClasses)
            if (EqualNoCase(subkey, name)) return true;
        return false;
    }
    // Any first-level key of the other roots, such as "Software", is protected.
    if (depth == 1) return true;
    for (const char* pattern : kProtectedKeys)
        if (MatchesKey(subkey, pattern)) return true;
    return false;
}

void RemoveFiles(const std::vector<std::string>& files, const std::vector<std::string>& registered,
                 const std::string& selfPath, RegistryTarget& registry, FileRemover& remover, UninstallReport& report) {
    auto wasRegistered = [&](const std::string& path) {
        for (const std::string& r : registered)
            if (EqualNoCase(r, path)) return true;
        return false;
    };
    for (const std::string& path : files) {
        if (path.empty()) continue;
        uint32_t count = 0;
        // The SharedDLLs count is read under the machine root, with the file's path as the value
        // name; it decides whether the file goes at all.
        const RegistryRead read = registry.ReadDword(RegistryRoot::kLocalMachine, kSharedDllsKey, path, count);
        const SharedCountDecision decision = DecideSharedRelease(read, count);
        if (decision.unreadable) {
            report.failures.push_back(WithError("Cannot read the shared count of " + path, registry));
            continue;
        }
        // Other users remain: the count is lowered and the file stays, even if that write fails.
        if (decision.writeCount) {
            if (!registry.SetDword(RegistryRoot::kLocalMachine, kSharedDllsKey, path, decision.newCount))
                report.failures.push_back(WithError("Cannot lower the shared count of " + path, registry));
            continue;
        }
        // A count that cannot be removed is reported; the file still goes,
        // so the product leaves nothing of its own behind.
        if (decision.removeValue && !registry.DeleteValue(RegistryRoot::kLocalMachine, kSharedDllsKey, path))
            report.failures.push_back(WithError("Cannot remove the shared count of " + path, registry));
        // Unregister runs before Remove, while the path still names the file.
        if (wasRegistered(path) && !remover.Unregister(path))
            report.failures.push_back("Cannot undo the registration of " + path);
        switch (remover.Remove(path)) {
            case RemoveOutcome::kDeleted:
            // A file that is already gone counts as removed.
            case RemoveOutcome::kMissing:
                break;
            case RemoveOutcome::kDeletedAtRestart:
                // The running uninstaller cannot go sooner; that alone asks
                // for no restart.
                if (!EqualNoCase(path, selfPath)) report.atRestart.push_back(path);
                break;
            case RemoveOutcome::kFailed:
                report.failures.push_back("Cannot delete " + path);
                break;
        }
    }
}

// Each log line is one value or, with the name "*", one whole key; after each removal the keys
// above it are pruned while empty.
void RemoveRegistryLines(const std::vector<std::string>& lines, RegistryTarget& registry, UninstallReport& report) {
    for (const std::string& line : lines) {
        RegistryLine entry;
        if (!ParseRegistryLine(line, entry)) {
            std::string shown = line;
            // Tabs are shown as blanks so the report line reads as plain text.
            for (char& c : shown)
                if (c == '\t') c = ' ';
            report.failures.push_back("The log holds a registry line that names no key: " + shown);
            continue;
        }
        // Pruning keeps the top two levels, or fewer for a short key: for "Software\Vendor\App",
        // App and Vendor may go, but "Software" is never tried.
        const size_t minDepth = std::min<size_t>(Depth(entry.subkey), 2);
        if (entry.wholeKey) {
            if (IsProtectedKey(entry.root, entry.subkey)) {
                report.failures.push_back("Not removed, the system's key: " + KeyText(entry.root, entry.subkey));
                continue;
            }
            if (!registry.DeleteKey(entry.root, entry.subkey)) {
                report.failures.push_back(
                    WithError("Cannot remove the registry key " + KeyText(entry.root, entry.subkey), registry));
                continue;
            }
            // The key itself is gone, so pruning starts at its parent.
            PruneEmptyKeys(registry, entry.root, Parent(entry.subkey), minDepth, report);
            continue;
        }
        // Targets count a value that is already gone as removed, so pruning still runs in that
        // case.
        if (!registry.DeleteValue(entry.root, entry.subkey, entry.name)) {
            report.failures.push_back(WithError(
                "Cannot remove the registry value " + KeyText(entry.root, entry.subkey) + "\\" + entry.name, registry));
            continue;
        }
        PruneEmptyKeys(registry, entry.root, entry.subkey, minDepth, report);
    }
}

void RestoreFileTypes(const std::vector<LogFileType>& types, RegistryTarget& registry, UninstallReport& report) {
    for (const LogFileType& type : types) RestoreFileType(type, registry, report);
}

UninstallReport Uninstall(const PreviousInstallation& log, const std::string& selfPath, RegistryTarget& registry,
                          FileRemover& remover) {
    UninstallReport report;
    // Fixed order: file types, registry lines, then files. A pass's failures do not stop the next
    // pass.
    RestoreFileTypes(log.fileTypes, registry, report);
    RemoveRegistryLines(log.registryLines, registry, report);
    RemoveFiles(log.files, log.registered, selfPath, registry, remover, report);
    return report;
}

UninstallExit ExitFor(const UninstallReport& report) {
    // Any failure outweighs deletions waiting for a restart.
    if (!report.failures.empty()) return UninstallExit::kIncomplete;
    if (!report.atRestart.empty()) return UninstallExit::kRemovedRestartNeeded;
    return UninstallExit::kRemoved;
}

UninstallTexts MakeUninstallTexts(const std::vector<std::string>& logTexts, const std::string& productTitle,
                                  const std::string& logPath) {
    auto text = [&](size_t index, const char* fallback, const std::string& argument) {
        // An index past the log's texts, or an empty entry, falls back to the built-in text;
        // FormatPackageText puts the one argument in place of %s.
        const std::string& given = index < logTexts.size() ? logTexts[index] : std::string();
        return FormatPackageText(given.empty() ? std::string_view(fallback) : std::string_view(given), {argument});
    };
    // A log too damaged to name its product still gets a title.
    const std::string title = productTitle.empty() ? std::string("the program") : productTitle;
    UninstallTexts texts;
    texts.title = text(0, "Uninstall %s", title);
    texts.confirm = text(1, "Do you want to remove %s and all of its parts from this computer?", title);
    texts.done = text(2, "%s has been removed from this computer.", title);
    texts.incomplete = text(3, "%s has been removed, but these items could not be removed:", title);
    texts.restart = text(4, "%s has been removed. Some files in use are deleted when Windows starts next.", title);
    // Only this text takes the log path instead of the title.
    texts.unreadable = text(5, "The installation log %s cannot be read. Nothing has been removed.", logPath);
    return texts;
}

std::string ClosingMessage(const UninstallTexts& texts, const UninstallReport& report) {
    // No failures: the done text, or the restart text when files wait for the next start.
    if (report.failures.empty()) return report.atRestart.empty() ? texts.done : texts.restart;
    // A message box cannot scroll: the first items and how many more.
    constexpr size_t kShown = 15;
    std::string message = texts.incomplete + "\r\n";
    // With 20 failures the first 15 are listed, then "(and 5 more)".
    for (size_t i = 0; i < report.failures.size() && i < kShown; ++i) message += "\r\n" + report.failures[i];
    if (report.failures.size() > kShown)
        message += "\r\n(and " + std::to_string(report.failures.size() - kShown) + " more)";
    // Pending restart deletions are still told after the failure list.
    if (!report.atRestart.empty()) message += "\r\n\r\n" + texts.restart;
    return message;
}

}  // namespace ardeno::installer
