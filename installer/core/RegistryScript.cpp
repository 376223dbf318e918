/*
 * Interprets a binary registry script made of root entries. Each entry is a lead byte, a root
 * name, and nested subkey and value operations closed by end-key bytes. ScriptCursor reads the
 * bytes with bounds checks. ScriptRun carries out one root entry against a RegistryTarget and
 * records the values it touches in a RegistryRecordList. Run repeats root entries until the bytes
 * end or run short. RunRegistryScript first drives the whole script through NoTarget, so a damaged
 * script writes nothing, and then runs it for real; DescribeRegistryScript drives it through
 * ScriptListing to produce text lines.
 */
#include "installer/core/RegistryScript.h"

#include <cstdio>

namespace ardeno::installer {

namespace {

constexpr uint8_t kOpSubkey = 1;
constexpr uint8_t kOpValueName = 2;
constexpr uint8_t kOpRecordValue = 3;
constexpr uint8_t kOpString = 4;
constexpr uint8_t kOpDword = 5;
constexpr uint8_t kOpBinary = 6;
constexpr uint8_t kOpRecordKey = 31;
// Closes the innermost open level; when it closes the root level, the root entry ends.
constexpr uint8_t kEndKey = 0xFF;

bool IsRootNameByte(uint8_t b) {
    // Operation bytes 1 to 31 and 0xFF fall outside this range, so the first operation byte also
    // ends the root name.
    return b >= 32 && b <= 254;
}

// Reads the script with every access checked; running past the end sets
// `failed` and gives empty values from then on.
class ScriptCursor {
public:
    explicit ScriptCursor(std::string_view bytes) : bytes_(bytes) {}
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    size_t Position() const { return pos_; }
    bool Failed() const { return failed_; }

    bool Byte(uint8_t& b) {
        // A failed read leaves the position at the end of the bytes.
        if (pos_ >= bytes_.size()) return Fail();
        b = static_cast<uint8_t>(bytes_[pos_++]);
        return true;
    }
    // Unchecked: each caller tests AtEnd first.
    uint8_t Peek() const { return static_cast<uint8_t>(bytes_[pos_]); }
    bool CString(std::string& text) {
        const size_t nul = bytes_.find('\0', pos_);
        // A string with no terminating NUL fails and leaves the position at its start.
        if (nul == std::string_view::npos) return Fail();
        text.assign(bytes_.substr(pos_, nul - pos_));
        pos_ = nul + 1;
        return true;
    }
    bool Bytes(size_t count, std::string_view& out) {
        // Compares against the bytes remaining rather than pos_ + count, so a huge count cannot
        // wrap around.
        if (count > bytes_.size() - pos_) return Fail();
        out = bytes_.substr(pos_, count);
        pos_ += count;
        return true;
    }
    bool U32(uint32_t& value) {
        std::string_view b;
        if (!Bytes(4, b)) return false;
        value = 0;
        // Little-endian order: the bytes 01 02 00 00 give 0x201, which is 513.
        for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(b[static_cast<size_t>(i)]);
        return true;
    }

private:
    bool Fail() {
        failed_ = true;
        return false;
    }
    std::string_view bytes_;
    size_t pos_ = 0;
    bool failed_ = false;
};

bool RootFromName(const std::string& name, RegistryRoot& root) {
    // Exact case and only these three roots. "HKEY_USERS" or a lower-case name is skipped here,
    // unlike in ParseRegistryRoot.
    for (RegistryRoot r : {RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine, RegistryRoot::kClassesRoot}) {
        if (name == RegistryRootName(r)) {
            root = r;
            return true;
        }
    }
    return false;
}

std::string ValueLine(const std::string& keyPath, const std::string& name) {
    // The "key path, tab, value name" line shared by the record list and the failure list.
    return keyPath + "\t" + name;
}

// The operations of one root entry, its subkeys nested on a stack of key
// path lengths rather than by recursion, so deep nesting costs no stack.
class ScriptRun {
public:
    ScriptRun(ScriptCursor& cursor, RegistryTarget& target, RegistryRecordList& records,
              const std::function<std::string(const std::string&)>& expand, const std::function<void(size_t)>& progress,
              std::vector<std::string>& failures)
        : cursor_(cursor),
          target_(target),
          records_(records),
          expand_(expand),
          progress_(progress),
          failures_(failures) {}

    // False when the script ran short.
    bool RootEntry() {
        uint8_t lead = 0;
        // The lead byte is read but not interpreted.
        if (!cursor_.Byte(lead)) return false;
        std::string rootName;
        uint8_t b = 0;
        while (!cursor_.AtEnd() && IsRootNameByte(cursor_.Peek()) && cursor_.Byte(b)) rootName += static_cast<char>(b);
        apply_ = RootFromName(rootName, root_);
        // For an unknown root, the operations are still parsed so the cursor stays in step, but
        // nothing is written or recorded.
        if (!apply_) target_.SkippedRoot(rootName);
        rootName_ = rootName;
        subkey_.clear();
        return Operations();
    }

private:
    struct Level {
        size_t subkeyLength;
        std::string valueName;
    };

    std::string KeyPath() const { return subkey_.empty() ? rootName_ : rootName_ + "\\" + subkey_; }

    void Record(const std::string& name) {
        // Records are kept only for roots that are applied.
        if (!apply_) return;
        records_.Add(KeyPath(), name);
        target_.Recorded(KeyPath(), name);
    }
    void Check(bool ok, const std::string& name) {
        // A key that could not be created is listed under the name "*", and the default value
        // under an empty name.
        if (!ok) failures_.push_back(ValueLine(KeyPath(), name));
    }

    bool Operations() {
        // The root is the first level, with subkey length 0. Each subkey pushes a level and each
        // end-key pops one, and the entry ends when the root's own end-key empties the stack.
        std::vector<Level> levels{{0, {}}};
        while (!levels.empty()) {
            uint8_t op = 0;
            if (!cursor_.Byte(op)) return false;
            Level& level = levels.back();
            switch (op) {
                case kOpSubkey: {
                    std::string name;
                    if (!cursor_.CString(name)) return false;
                    const size_t before = subkey_.size();
                    // "Software" followed by "App" gives "Software\App". An empty name opens a
                    // level on the same key, and that key is created again.
                    if (!name.empty()) subkey_ += subkey_.empty() ? name : "\\" + name;
                    if (apply_) Check(target_.CreateKey(root_, subkey_), "*");
                    // The length saved here lets the matching end-key cut "Software\App" back to
                    // "Software".
                    levels.push_back({before, {}});
                    break;
                }
                case kOpValueName: {
                    std::string name;
                    if (!cursor_.CString(name)) return false;
                    // The value name belongs to the current level, and a new level starts with the
                    // default value, which is the empty name.
                    level.valueName = name == "(Default)" ? std::string() : name;
                    break;
                }
                case kOpRecordValue:
                    Record(level.valueName);
                    break;
                case kOpString: {
                    std::string text;
                    if (!cursor_.CString(text)) return false;
                    if (apply_) {
                        // Expansion happens only when writing, so dry runs and listings see the
                        // raw text.
                        const std::string value = expand_ ? expand_(text) : text;
                        Check(target_.SetString(root_, subkey_, level.valueName, value), level.valueName);
                    }
                    Record(level.valueName);
                    break;
                }
                case kOpDword: {
                    uint32_t value = 0;
                    if (!cursor_.U32(value)) return false;
                    if (apply_) Check(target_.SetDword(root_, subkey_, level.valueName, value), level.valueName);
                    Record(level.valueName);
                    break;
                }
                case kOpBinary: {
                    uint32_t length = 0;
                    std::string_view bytes;
                    if (!cursor_.U32(length)) return false;
                    // A negative length is as damaged as one past the end.
                    if (length > 0x7FFFFFFFu || !cursor_.Bytes(length, bytes)) return false;
                    if (apply_) {
                        const std::vector<uint8_t> value(bytes.begin(), bytes.end());
                        Check(target_.SetBinary(root_, subkey_, level.valueName, value), level.valueName);
                    }
                    Record(level.valueName);
                    break;
                }
                case kOpRecordKey:
                    Record("*");
                    break;
                case kEndKey:
                    subkey_.resize(level.subkeyLength);
                    levels.pop_back();
                    // After each closed key, progress receives the number of bytes consumed so
                    // far.
                    if (progress_) progress_(cursor_.Position());
                    break;
                default:
                    // Any other operation byte is consumed and ignored.
                    break;
            }
        }
        return true;
    }

    ScriptCursor& cursor_;
    RegistryTarget& target_;
    RegistryRecordList& records_;
    // These refer to the caller's function objects, which must outlive the run.
    const std::function<std::string(const std::string&)>& expand_;
    const std::function<void(size_t)>& progress_;
    std::vector<std::string>& failures_;
    // Set afresh for each root entry.
    bool apply_ = false;
    RegistryRoot root_ = RegistryRoot::kCurrentUser;
    std::string rootName_;
    std::string subkey_;
};

// Lists the operations instead of doing them.
class ScriptListing final : public RegistryTarget {
public:
    // Lines appear in the order the operations run.
    std::vector<std::string> lines;

    bool CreateKey(RegistryRoot root, const std::string& subkey) override {
        lines.push_back("key " + Key(root, subkey));
        return true;
    }
    bool SetString(RegistryRoot root, const std::string& subkey, const std::string& name,
                   const std::string& value) override {
        lines.push_back("string " + Value(root, subkey, name) + " = \"" + value + "\"");
        return true;
    }
    bool SetDword(RegistryRoot root, const std::string& subkey, const std::string& name, uint32_t value) override {
        lines.push_back("dword " + Value(root, subkey, name) + " = " + std::to_string(value));
        return true;
    }
    bool SetBinary(RegistryRoot root, const std::string& subkey, const std::string& name,
                   const std::vector<uint8_t>& value) override {
        std::string hex;
        for (uint8_t b : value) {
            char digits[4];
            // Each byte becomes two lower-case hex digits, so {0x0A, 0xFF} gives "0aff"; four
            // chars hold the two digits and the NUL.
            std::snprintf(digits, sizeof digits, "%02x", b);
            hex += digits;
        }
        lines.push_back("binary " + Value(root, subkey, name) + " = " + hex);
        return true;
    }
    void Recorded(const std::string& keyPath, const std::string& name) override {
        lines.push_back("record " + keyPath + " " + (name.empty() ? "(Default)" : name));
    }
    void SkippedRoot(const std::string& name) override { lines.push_back("skipped root \"" + name + "\""); }

private:
    static std::string Key(RegistryRoot root, const std::string& subkey) {
        return subkey.empty() ? RegistryRootName(root) : std::string(RegistryRootName(root)) + "\\" + subkey;
    }
    static std::string Value(RegistryRoot root, const std::string& subkey, const std::string& name) {
        return Key(root, subkey) + " " + (name.empty() ? "(Default)" : name);
    }
};

}  // namespace

const char* RegistryRootName(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::kCurrentUser:
            return "HKEY_CURRENT_USER";
        case RegistryRoot::kLocalMachine:
            return "HKEY_LOCAL_MACHINE";
        case RegistryRoot::kClassesRoot:
            return "HKEY_CLASSES_ROOT";
        case RegistryRoot::kUsers:
            return "HKEY_USERS";
        case RegistryRoot::kCurrentConfig:
            return "HKEY_CURRENT_CONFIG";
    }
    // Empty for a value outside the enum.
    return "";
}

bool ParseRegistryRoot(std::string_view name, RegistryRoot& root) {
    for (RegistryRoot r : {RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine, RegistryRoot::kClassesRoot,
                           RegistryRoot::kUsers, RegistryRoot::kCurrentConfig}) {
        // Accepts all five roots, ignoring case.
        if (EqualNoCase(name, RegistryRootName(r))) {
            root = r;
            return true;
        }
    }
    return false;
}

bool RegistryRecordList::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    // Lines that differ only in case count as one, and the set keeps the first one inserted.
    return CompareNoCase(a, b) < 0;
}

void RegistryRecordList::Add(const std::string& keyPath, const std::string& name) {
    lines_.insert(ValueLine(keyPath, name));
}

void RegistryRecordList::AddLine(const std::string& line) {
    lines_.insert(line);
}

namespace {

// Goes through the operations without doing them.
class NoTarget final : public RegistryTarget {
public:
    // Every write reports success, so a dry run's result depends only on the script's shape.
    bool CreateKey(RegistryRoot, const std::string&) override { return true; }
    bool SetString(RegistryRoot, const std::string&, const std::string&, const std::string&) override { return true; }
    bool SetDword(RegistryRoot, const std::string&, const std::string&, uint32_t) override { return true; }
    bool SetBinary(RegistryRoot, const std::string&, const std::string&, const std::vector<uint8_t>&) override {
        return true;
    }
};

ScriptResult Run(std::string_view script, RegistryTarget& target, RegistryRecordList& records,
                 const std::function<std::string(const std::string&)>& expand,
                 const std::function<void(size_t)>& progress) {
    ScriptResult result;
    ScriptCursor cursor(script);
    ScriptRun run(cursor, target, records, expand, progress, result.failures);
    // On a short entry, the offset is where reading stopped. That is the end of the bytes for a
    // missing byte, or the start of a string with no NUL or of a short number or block.
    while (!cursor.AtEnd()) {
        if (!run.RootEntry()) {
            result.status = ScriptStatus::kDamaged;
            result.errorOffset = cursor.Position();
            result.message = "the registry script ends inside a key at byte " + std::to_string(cursor.Position());
            break;
        }
    }
    return result;
}

}  // namespace

ScriptResult RunRegistryScript(std::string_view script, RegistryTarget& target, RegistryRecordList& records,
                               const std::function<std::string(const std::string&)>& expand,
                               const std::function<void(size_t)>& progress) {
    // A damaged script changes nothing: checked whole before the first write.
    ScriptResult checked = CheckRegistryScript(script);
    // Any status other than kDone comes back before anything is written.
    if (checked.status != ScriptStatus::kDone) return checked;
    return Run(script, target, records, expand, progress);
}

ScriptResult CheckRegistryScript(std::string_view script) {
    NoTarget dryRun;
    RegistryRecordList scratch;
    // No expansion and no progress; the scratch records are discarded.
    return Run(script, dryRun, scratch, {}, {});
}

std::vector<std::string> DescribeRegistryScript(std::string_view script) {
    ScriptListing listing;
    RegistryRecordList records;
    const ScriptResult result = Run(script, listing, records, {}, {});
    // The listing keeps every line produced before the damage and then names the byte where
    // reading stopped.
    if (result.status != ScriptStatus::kDone)
        listing.lines.push_back("damaged at byte " + std::to_string(result.errorOffset));
    return listing.lines;
}

}  // namespace ardeno::installer
