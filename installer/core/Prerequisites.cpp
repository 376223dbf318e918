/*
 * Decides whether the .NET Framework and each prerequisite record are present, using only
 * RegistryTarget reads and FileExistence checks. The .NET side walks a fixed table ordered newest
 * first and selected by flag bits. The record side splits the key path into a root and a subkey
 * and may check the "InstallSuccess" value against expected data. It then expands the presence
 * file through Placeholders and tests it.
 */
#include "installer/core/Prerequisites.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "installer/core/InstallModel.h"

namespace ardeno::installer {

namespace {

// One row per version: its flag bit, the text the prerequisite page names, and the
// HKEY_LOCAL_MACHINE key and value tested.
struct NetVersion {
    uint8_t flag;
    const char* text;
    const char* key;
    const char* value;
    const char* expectedText;  // nullptr: a REG_DWORD that must be 1
};

// In the order they are tried: the newest first.
constexpr NetVersion kNetVersions[] = {
    {0x10, "3.5", "Software\\Microsoft\\NET Framework Setup\\NDP\\v3.5", "Install", nullptr},
    {0x08, "3.0", "Software\\Microsoft\\NET Framework Setup\\NDP\\v3.0\\Setup", "InstallSuccess", nullptr},
    {0x04, "2.0", "Software\\Microsoft\\NET Framework Setup\\NDP\\v2.0.50727", "Install", nullptr},
    {0x02, "1.1", "Software\\Microsoft\\NET Framework Setup\\NDP\\v1.1.4322", "Install", nullptr},
    {0x01, "1.0", "Software\\Microsoft\\.NETFramework\\policy\\v1.0", "Install", "3321-3705"},
};

bool NetVersionPresent(const NetVersion& version, RegistryTarget& registry) {
    // The 1.0 row compares a text exactly, with case counting. Every other row needs a REG_DWORD
    // equal to 1, so a text value there fails.
    if (version.expectedText) {
        std::string text;
        return registry.ReadString(RegistryRoot::kLocalMachine, version.key, version.value, text) ==
                   RegistryRead::kFound &&
               text == version.expectedText;
    }
    uint32_t number = 0;
    return registry.ReadDword(RegistryRoot::kLocalMachine, version.key, version.value, number) ==
               RegistryRead::kFound &&
           number == 1;
}

// The expected data as a REG_DWORD would hold it; false when it is not a
// decimal number that fits (negative numbers as their two's complement).
bool ParseDwordText(std::string_view text, uint32_t& number) {
    // "+5" gives 5 and "-1" gives 0xFFFFFFFF. "", "4294967296", "12a" and " 5" give false.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return false;
    // The range admits both signed and unsigned 32-bit readings of the text.
    if (value < INT32_MIN || value > UINT32_MAX) return false;
    number = static_cast<uint32_t>(value);
    return true;
}

// The value "InstallSuccess" exists and, when `expected` is set, equals it.
bool ValueMatches(RegistryRoot root, const std::string& subkey, const std::string& expected, RegistryTarget& registry) {
    constexpr char kValue[] = "InstallSuccess";
    uint32_t number = 0;
    // A found REG_DWORD is never compared as text. Expected "1" matches DWORD 1, while expected
    // "yes" can never match a DWORD.
    const RegistryRead asNumber = registry.ReadDword(root, subkey, kValue, number);
    if (asNumber == RegistryRead::kFound) {
        uint32_t wanted = 0;
        return expected.empty() || (ParseDwordText(expected, wanted) && wanted == number);
    }
    std::string text;
    const RegistryRead asText = registry.ReadString(root, subkey, kValue, text);
    if (asText == RegistryRead::kFound) return expected.empty() || EqualNoCase(text, expected);
    // False only when both reads report the value missing.
    if (asNumber == RegistryRead::kMissing && asText == RegistryRead::kMissing) return false;
    // There, but neither a number nor a text: it equals no expected data.
    return expected.empty();
}

bool KeyPresent(const T3rdParty& record, RegistryTarget& registry) {
    const std::string& path = record.registryKey;
    const size_t slash = path.find('\\');
    const std::string_view rootName = std::string_view(path).substr(0, slash);
    // "HKEY_LOCAL_MACHINE\Software\App" gives the root name and subkey "Software\App". With no
    // backslash, the subkey is empty and the root itself is opened. Abbreviations such as "HKLM"
    // fail ParseRegistryRoot.
    const std::string subkey = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    RegistryRoot root{};
    if (!ParseRegistryRoot(rootName, root) || !registry.KeyExists(root, subkey)) return false;
    // valueCheck only switches the check on; the value read is always "InstallSuccess".
    return record.valueCheck.empty() || ValueMatches(root, subkey, record.expectedData, registry);
}

}  // namespace

bool NetFrameworkPresent(uint8_t flags, RegistryTarget& registry, FileExistence& /*files*/) {
    bool flagged = false;
    // Flags 0x14 try 3.5 and then 2.0, and finding either is enough. Flags with no table bit set,
    // such as 0 or 0x20, give true.
    for (const NetVersion& version : kNetVersions) {
        if ((flags & version.flag) == 0) continue;
        flagged = true;
        if (NetVersionPresent(version, registry)) return true;
    }
    return !flagged;
}

std::string RequiredNetVersionText(uint8_t flags) {
    // Flags 0x14 give "3.5", the first match in table order.
    for (const NetVersion& version : kNetVersions)
        if (flags & version.flag) return version.text;
    return {};
}

std::string NetDownloadAddress(const NetRequirement& net) {
    const std::string version = RequiredNetVersionText(net.flags);
    // The version is appended only when a version is flagged and the address equals the builder's
    // page ignoring case. For example, flags 0x04 add "?v=2.0"; any other address comes back
    // unchanged.
    if (version.empty() || !EqualNoCase(net.downloadAddress, kBuilderNetDownloadPage)) return net.downloadAddress;
    return net.downloadAddress + "?v=" + version;
}

bool PrerequisitePresent(const T3rdParty& record, RegistryTarget& registry, const Placeholders& placeholders,
                         FileExistence& files) {
    // When both are given, both must hold. The key is tested first, so the file is not expanded
    // when the key fails.
    if (record.registryKey.empty() && record.presenceFile.empty()) return false;
    if (!record.registryKey.empty() && !KeyPresent(record, registry)) return false;
    return record.presenceFile.empty() || files.Exists(placeholders.Expand(record.presenceFile));
}

}  // namespace ardeno::installer
