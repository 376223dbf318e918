/*
 * Registers file types under HKEY_CLASSES_ROOT and builds the log records that describe them.
 * RegisterFileTypes takes each extension once. It writes the type through Register when the type
 * is selected and has a verb whose program was installed; otherwise it carries over the previous
 * record. Previous records for extensions the package lacks are kept as well. All registry access
 * goes through ClassesKeys, which touches only default values and collects failed writes in the
 * result instead of stopping.
 */
#include "installer/core/FileTypes.h"

#include "installer/core/InstallModel.h"

namespace ardeno::installer {

namespace {

constexpr RegistryRoot kRoot = RegistryRoot::kClassesRoot;

const LogFileType* FindType(const std::vector<LogFileType>& records, std::string_view extension) {
    // Returns the first record whose extension matches, ignoring case, or null.
    for (const LogFileType& record : records)
        if (EqualNoCase(record.extension, extension)) return &record;
    return nullptr;
}

const LogFileTypeVerb* FindVerb(const std::vector<LogFileTypeVerb>& verbs, std::string_view name) {
    for (const LogFileTypeVerb& verb : verbs)
        if (EqualNoCase(verb.name, name)) return &verb;
    return nullptr;
}

// The default values of keys under HKEY_CLASSES_ROOT, each write that fails
// noted for the engine's log.
class ClassesKeys {
public:
    ClassesKeys(RegistryTarget& registry, std::vector<std::string>& failures)
        : registry_(registry), failures_(failures) {}

    // Empty when the key or value is missing or not a text.
    std::string Read(const std::string& subkey) {
        std::string value;
        // Any result but kFound, such as a missing key, leaves the text empty.
        if (registry_.ReadString(kRoot, subkey, "", value) != RegistryRead::kFound) value.clear();
        return value;
    }
    void Write(const std::string& subkey, const std::string& value) {
        if (registry_.SetString(kRoot, subkey, "", value)) return;
        std::string why = registry_.LastError();
        if (why.empty()) why = "the value could not be written";
        // The note is the root's name, a backslash, the subkey, then the registry's error, or a
        // general text when the registry gives none.
        failures_.push_back(std::string(RegistryRootName(kRoot)) + "\\" + subkey + ": " + why);
    }

private:
    RegistryTarget& registry_;
    std::vector<std::string>& failures_;
};

std::string InstalledPath(const std::function<std::string(uint16_t)>& installedPath, uint16_t file) {
    // kNoFile means no file, so the callback is not asked. An empty path also means the file was
    // not installed.
    return file == kNoFile ? std::string() : installedPath(file);
}

bool HasInstalledVerb(const TFileType& type, const std::function<std::string(uint16_t)>& installedPath) {
    for (const TFileTypeAction& verb : type.verbs)
        if (!InstalledPath(installedPath, verb.program).empty()) return true;
    return false;
}

// Writes one type; `before` is the previous installation's record of it.
LogFileType Register(const TFileType& type, const LogFileType* before,
                     const std::function<std::string(uint16_t)>& installedPath, ClassesKeys& keys) {
    LogFileType record;
    record.extension = type.extension;

    // The extension's default value names its ProgID. An extension without one gets the default
    // (".txt" gives "txtfile"), which is written first.
    std::string progId = keys.Read(type.extension);
    if (progId.empty()) {
        progId = DefaultProgId(type.extension);
        keys.Write(type.extension, progId);
    }

    // With a previous record, the value from before that installation is kept, since reading the
    // key now would return what that installation wrote.
    record.previousDescription = before ? before->previousDescription : keys.Read(progId);
    record.newDescription = type.description;
    keys.Write(progId, type.description);

    const std::string iconKey = progId + "\\DefaultIcon";
    record.previousIcon = before ? before->previousIcon : keys.Read(iconKey);
    const std::string iconPath = InstalledPath(installedPath, type.iconFile);
    // The icon is written only when the icon file was installed, as path,index, for example
    // C:\App\a.exe,1.
    if (!iconPath.empty()) {
        record.newIcon = iconPath + "," + std::to_string(type.iconIndex);
        keys.Write(iconKey, record.newIcon);
    }

    for (const TFileTypeAction& verb : type.verbs) {
        const std::string program = InstalledPath(installedPath, verb.program);
        // Verbs whose program was not installed are skipped, and a repeated verb name keeps its
        // first command.
        if (program.empty() || FindVerb(record.verbs, verb.verb)) continue;
        const std::string commandKey = progId + "\\shell\\" + verb.verb + "\\command";
        const LogFileTypeVerb* previousVerb = before ? FindVerb(before->verbs, verb.verb) : nullptr;
        LogFileTypeVerb line;
        line.name = verb.verb;
        line.previousCommand = previousVerb ? previousVerb->previousCommand : keys.Read(commandKey);
        // The program path is quoted and the tail follows after a space, for example
        // "C:\App\a.exe" %1.
        line.newCommand = "\"" + program + "\" " + verb.commandTail;
        keys.Write(commandKey, line.newCommand);
        record.verbs.push_back(std::move(line));
    }
    // What the previous installation wrote and this one leaves standing.
    if (before) {
        for (const LogFileTypeVerb& verb : before->verbs)
            if (!FindVerb(record.verbs, verb.name)) record.verbs.push_back(verb);
    }
    return record;
}

}  // namespace

void SelectPreviouslyRegistered(std::vector<TFileType>& types, const std::vector<LogFileType>& previous) {
    // Only sets the flag. A type without a previous record keeps its own selection.
    for (TFileType& type : types)
        if (FindType(previous, type.extension)) type.selected = true;
}

std::string DefaultProgId(std::string_view extension) {
    // A leading dot is dropped; an empty extension gives just "file".
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    return std::string(extension) + "file";
}

FileTypesResult RegisterFileTypes(const std::vector<TFileType>& types, const std::vector<LogFileType>& previous,
                                  const std::function<std::string(uint16_t fileIndex)>& installedPath,
                                  RegistryTarget& registry) {
    FileTypesResult result;
    ClassesKeys keys(registry, result.failures);
    std::vector<std::string> handled;
    for (const TFileType& type : types) {
        bool seen = false;
        for (const std::string& extension : handled) seen = seen || EqualNoCase(extension, type.extension);
        // A later type whose extension was already handled, in any letter case, is ignored.
        if (seen) continue;
        handled.push_back(type.extension);

        const LogFileType* before = FindType(previous, type.extension);
        if (type.selected && HasInstalledVerb(type, installedPath))
            result.records.push_back(Register(type, before, installedPath, keys));
        else if (before)
            result.records.push_back(*before);
    }
    for (const LogFileType& record : previous) {
        bool inPackage = false;
        for (const std::string& extension : handled) inPackage = inPackage || EqualNoCase(extension, record.extension);
        // The first record of an extension stands for it.
        if (!inPackage && FindType(previous, record.extension) == &record) result.records.push_back(record);
    }
    return result;
}

}  // namespace ardeno::installer
