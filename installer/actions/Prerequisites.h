#pragma once
// A prerequisite's installer: found beside the package or copied out of it,
// then started as a process of its own that the wizard polls.
#include <cstdint>
#include <optional>
#include <string>

#include "installer/actions/TempFolder.h"
#include "installer/core/PackageReader.h"

namespace ardeno::installer {

struct PrerequisiteInstaller {
    std::string path;           // empty: none at hand
    bool copiedToTemp = false;  // delete it once the prerequisite is present
};

// The installer file beside the package; else, when the package stores it
// (offset >= 1), copied raw from the package into the temporary folder. A
// name that is not a plain file name (a folder, "..", a drive, a device) is
// never looked up nor written: none at hand. A stored installer cut short
// is a damaged-package error (PackageError); a copy that cannot be written
// throws std::runtime_error with the extraction message. Either way nothing
// is left in the temporary folder.
PrerequisiteInstaller FindPrerequisiteInstaller(const std::string& fileName, int32_t offset, int32_t size,
                                                const std::string& packagePath, PackageReader& reader,
                                                TempFolder& temp);

// A started installer: ".msi" through "msiexec /i \"path\"", any other
// "\"path\" parameters".
class PrerequisiteProcess {
public:
    PrerequisiteProcess() = default;
    PrerequisiteProcess(const PrerequisiteProcess&) = delete;
    PrerequisiteProcess& operator=(const PrerequisiteProcess&) = delete;
    PrerequisiteProcess(PrerequisiteProcess&& other) noexcept : process_(other.process_) { other.process_ = nullptr; }
    PrerequisiteProcess& operator=(PrerequisiteProcess&& other) noexcept;
    // Closes the handle, never kills.
    ~PrerequisiteProcess();

    // Empty on success, else the system's message.
    std::string Start(const std::string& installerPath, const std::string& parameters);
    // Polled once a second by the wizard; the silent installation waits.
    bool Running() const;
    // True when it ended within the time (or none was started).
    bool Wait(unsigned milliseconds);
    // The exit code once it has ended.
    std::optional<uint32_t> ExitCode() const;

private:
    void Close();
    void* process_ = nullptr;
};

// The command line that starts an installer (the program itself is named
// apart, so no search decides which file runs).
std::wstring PrerequisiteCommandLine(const std::wstring& installerPath, const std::wstring& parameters);

}  // namespace ardeno::installer
