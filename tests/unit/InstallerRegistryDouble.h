/*
 * Keeps the keys of a test registry in memory as a map from lowercased "root\subkey" paths to maps
 * of lowercased value names. PutString, PutDword, PutKey and Refuse seed this state directly
 * without logging anything. The overridden RegistryTarget calls log to writes and reads, obey the
 * refused set, and leave "Access is denied." for LastError when they fail. A read tells a missing
 * value (kMissing) apart from one stored with the other type (kFailed).
 */
#pragma once
// The registry for the installation's tests: keys and value names in any
// letter case, as the registry matches them; every read and write noted.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "installer/core/RegistryScript.h"

namespace ardeno::installer::registry_test {

class RegistryDouble final : public RegistryTarget {
public:
    // isDword decides whether text or number holds the data. The other field is left empty.
    struct Value {
        bool isDword = false;
        std::string text;
        uint32_t number = 0;
    };

    void PutString(RegistryRoot root, const std::string& subkey, const std::string& name, const std::string& text) {
        // Replaces any value with this name, including its type.
        Values(root, subkey)[Lower(name)] = {false, text, 0};
    }
    void PutDword(RegistryRoot root, const std::string& subkey, const std::string& name, uint32_t number) {
        Values(root, subkey)[Lower(name)] = {true, {}, number};
    }
    // Creates the key empty if it is absent, through the map's operator[] in Values.
    void PutKey(RegistryRoot root, const std::string& subkey) { Values(root, subkey); }
    // "ROOT\subkey" of a key whose writes fail.
    void Refuse(RegistryRoot root, const std::string& subkey) { refused_.insert(Path(root, subkey)); }

    // The default value's text, "<none>" when it is not there.
    std::string Default(RegistryRoot root, const std::string& subkey) const {
        auto key = keys_.find(Path(root, subkey));
        if (key == keys_.end()) return "<none>";
        auto value = key->second.find("");
        return value == key->second.end() ? "<none>" : value->second.text;
    }
    bool HasKey(RegistryRoot root, const std::string& subkey) const { return keys_.count(Path(root, subkey)) != 0; }

    std::vector<std::string> writes;  // "ROOT\subkey" of each write, in order
    std::vector<std::string> reads;   // "ROOT\subkey\name" of each read, in order

    // Creating a key is not logged in writes.
    bool CreateKey(RegistryRoot root, const std::string& subkey) override {
        if (refused_.count(Path(root, subkey))) return Fail();
        Values(root, subkey);
        return true;
    }
    bool SetString(RegistryRoot root, const std::string& subkey, const std::string& name,
                   const std::string& value) override {
        // The write is logged before the refusal check, so refused writes appear in writes too.
        writes.push_back(Path(root, subkey));
        if (refused_.count(Path(root, subkey))) return Fail();
        PutString(root, subkey, name, value);
        return true;
    }
    bool SetDword(RegistryRoot root, const std::string& subkey, const std::string& name, uint32_t value) override {
        writes.push_back(Path(root, subkey));
        if (refused_.count(Path(root, subkey))) return Fail();
        PutDword(root, subkey, name, value);
        return true;
    }
    // Every binary write fails with the access-denied error.
    bool SetBinary(RegistryRoot, const std::string& subkey, const std::string&, const std::vector<uint8_t>&) override {
        writes.push_back(subkey);
        return Fail();
    }
    RegistryRead ReadString(RegistryRoot root, const std::string& subkey, const std::string& name,
                            std::string& value) override {
        const Value* found = Find(root, subkey, name);
        if (found == nullptr) return RegistryRead::kMissing;
        // A DWORD stored under this name is reported as kFailed, not converted. ReadDword does the
        // same for text.
        if (found->isDword) return RegistryRead::kFailed;
        value = found->text;
        return RegistryRead::kFound;
    }
    RegistryRead ReadDword(RegistryRoot root, const std::string& subkey, const std::string& name,
                           uint32_t& value) override {
        const Value* found = Find(root, subkey, name);
        if (found == nullptr) return RegistryRead::kMissing;
        if (!found->isDword) return RegistryRead::kFailed;
        value = found->number;
        return RegistryRead::kFound;
    }
    // Unlike value reads, checking whether a key exists is not logged.
    bool KeyExists(RegistryRoot root, const std::string& subkey) override { return HasKey(root, subkey); }
    std::string LastError() const override { return lastError_; }

private:
    // Only ASCII letters are lowered.
    static std::string Lower(std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    }
    static std::string Path(RegistryRoot root, const std::string& subkey) {
        // For example, (kClassesRoot, "AVIFile\\shell") becomes
        // "hkey_classes_root\\avifile\\shell", the form the tests' WroteUnder prefixes expect.
        return Lower(std::string(RegistryRootName(root)) + "\\" + subkey);
    }
    std::map<std::string, Value>& Values(RegistryRoot root, const std::string& subkey) {
        return keys_[Path(root, subkey)];
    }
    const Value* Find(RegistryRoot root, const std::string& subkey, const std::string& name) {
        // Logged before the lookup, so misses show up in reads as well.
        reads.push_back(Path(root, subkey) + "\\" + Lower(name));
        auto key = keys_.find(Path(root, subkey));
        if (key == keys_.end()) return nullptr;
        auto value = key->second.find(Lower(name));
        return value == key->second.end() ? nullptr : &value->second;
    }
    bool Fail() {
        lastError_ = "Access is denied.";
        return false;
    }

    std::map<std::string, std::map<std::string, Value>> keys_;
    std::set<std::string> refused_;
    // Only Fail sets this. A later success does not clear it.
    std::string lastError_;
};

}  // namespace ardeno::installer::registry_test
