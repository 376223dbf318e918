#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "installer/core/Placeholders.h"

namespace ardeno::installer {

// Name of a root key as the script and the log write it.
const char* RegistryRootName(RegistryRoot root);

// "HKEY_CURRENT_USER" and the other root names, in any case; false for
// another text.
bool ParseRegistryRoot(std::string_view name, RegistryRoot& root);

enum class RegistryRead {
    kFound,
    kMissing,  // no such key or value
    kFailed,
};

// Where the installation's registry operations go: the registry on Windows,
// a double in tests, a text listing for the package dump. `subkey` is the
// full path below the root; an empty value name is the key's unnamed value.
// False from a write means it failed; the script goes on.
class RegistryTarget {
public:
    virtual ~RegistryTarget() = default;
    virtual bool CreateKey(RegistryRoot root, const std::string& subkey) = 0;
    virtual bool SetString(RegistryRoot root, const std::string& subkey, const std::string& name,
                           const std::string& value) = 0;
    virtual bool SetDword(RegistryRoot root, const std::string& subkey, const std::string& name, uint32_t value) = 0;
    virtual bool SetBinary(RegistryRoot root, const std::string& subkey, const std::string& name,
                           const std::vector<uint8_t>& value) = 0;
    // A value (name "*": the whole key) recorded for removal; the script
    // keeps the lines itself, this only lets a listing show them.
    virtual void Recorded(const std::string& /*keyPath*/, const std::string& /*name*/) {}
    // A root entry of another name, skipped with its operations.
    virtual void SkippedRoot(const std::string& /*name*/) {}
    // Reads for the steps that keep previous values; listings have none.
    // kFailed also for a value of another type.
    virtual RegistryRead ReadString(RegistryRoot /*root*/, const std::string& /*subkey*/, const std::string& /*name*/,
                                    std::string& /*value*/) {
        return RegistryRead::kMissing;
    }
    virtual RegistryRead ReadDword(RegistryRoot /*root*/, const std::string& /*subkey*/, const std::string& /*name*/,
                                   uint32_t& /*value*/) {
        return RegistryRead::kMissing;
    }
    // Whether the key opens for reading (the prerequisites' presence test).
    virtual bool KeyExists(RegistryRoot /*root*/, const std::string& /*subkey*/) { return false; }
    // Removal, for the uninstaller; targets without it refuse. A value or
    // key that is already gone counts as removed.
    virtual bool DeleteValue(RegistryRoot /*root*/, const std::string& /*subkey*/, const std::string& /*name*/) {
        return false;
    }
    // The key with everything below it.
    virtual bool DeleteKey(RegistryRoot /*root*/, const std::string& /*subkey*/) { return false; }
    // How many values and subkeys the key holds.
    virtual RegistryRead CountKeyContents(RegistryRoot /*root*/, const std::string& /*subkey*/, size_t& /*values*/,
                                          size_t& /*subkeys*/) {
        return RegistryRead::kFailed;
    }
    // Why the last write or read failed.
    virtual std::string LastError() const { return {}; }
};

// The registry lines of the log, "key<TAB>value": sorted and without
// duplicates, letter case ignored as the registry ignores it.
class RegistryRecordList {
public:
    void Add(const std::string& keyPath, const std::string& name);
    // A line as the log holds it.
    void AddLine(const std::string& line);
    std::vector<std::string> Lines() const { return {lines_.begin(), lines_.end()}; }
    size_t Count() const { return lines_.size(); }

private:
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::set<std::string, NoCaseLess> lines_;
};

enum class ScriptStatus {
    kDone,
    kDamaged,  // the script runs past its end: a damaged package
};

struct ScriptResult {
    ScriptStatus status = ScriptStatus::kDone;
    size_t errorOffset = 0;             // kDamaged: where the script ran short
    std::string message;                // kDamaged: what is wrong, to follow "is damaged: "
    std::vector<std::string> failures;  // "key<TAB>value" of writes that failed
};

// Runs a registry script against `target`, adding what it records to
// `records`. A damaged script is found before anything is written. String values go through `expand` (placeholders)
// when it is set. `progress` gets the script position after each key.
ScriptResult RunRegistryScript(std::string_view script, RegistryTarget& target, RegistryRecordList& records,
                               const std::function<std::string(const std::string&)>& expand = {},
                               const std::function<void(size_t)>& progress = {});

// Reads the whole script without writing anything: kDamaged when it runs
// past its end.
ScriptResult CheckRegistryScript(std::string_view script);

// The script's operations as text lines, one per operation, for listings.
// A damaged script ends with a line naming the offset.
std::vector<std::string> DescribeRegistryScript(std::string_view script);

}  // namespace ardeno::installer
