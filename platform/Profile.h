#pragma once
#include <cstdint>
#include <string>

namespace ardeno {

// A settings (ini) file read and written like the Windows private-profile
// functions do it: sections in brackets, "key=value" lines, integers read
// with the default for a missing key. Win32: GetPrivateProfileIntW and
// WritePrivateProfileStringW; POSIX: the same rules on a plain text file.
class ProfileFile {
public:
    explicit ProfileFile(std::string pathUtf8) : path_(std::move(pathUtf8)) {}

    // The key's value as GetPrivateProfileInt reads it; `defaultValue` when
    // the file, the section or the key is missing.
    int32_t ReadInt(const char* section, const char* key, int32_t defaultValue) const;
    // Writes the value with "%d"; false when the file cannot be written.
    bool WriteInt(const char* section, const char* key, int32_t value) const;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace ardeno
