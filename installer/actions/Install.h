#pragma once
// One installation of a setup package: opening it, the preparation, the
// normal and the portable installation, and what is left behind. The
// wizard window drives it through the same calls as the silent
// installation; what it shows goes through InstallUi.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "installer/actions/FileActions.h"
#include "installer/actions/Prerequisites.h"
#include "installer/actions/RegistryTarget.h"
#include "installer/actions/SupportLibrary.h"
#include "installer/actions/TempFolder.h"
#include "installer/core/InstallLog.h"
#include "installer/core/InstallModel.h"
#include "installer/core/PackageFiles.h"
#include "installer/core/PackageHeader.h"
#include "installer/core/PackageReader.h"
#include "installer/core/Placeholders.h"
#include "installer/core/RegistryScript.h"
#include "installer/core/WorkLists.h"

namespace ardeno::installer {

class InstallLogFile;

// A UTF-8 path for the wide Win32 calls; throws InstallError when it is not
// a valid path.
std::wstring PathW(const std::string& utf8);
// Whether a file (not a folder) is there.
class DiskFileExistence final : public FileExistence {
public:
    bool Exists(const std::string& path) override;
};
// "RemovableDrive.sys" in the portable folder.
std::string PortableMarkerPath(const std::string& folder);

// What the installation shows while it works: the wizard's progress page,
// or nothing at all in a silent installation. All texts UTF-8.
class InstallUi {
public:
    virtual ~InstallUi() = default;
    // A new phase: its caption and the bar's maximum.
    virtual void BeginPhase(const std::string& caption, uint64_t maximum) = 0;
    // The copy phase names each file in its caption.
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetProgress(uint64_t position) = 0;
    // The size line before the first file; `nearlyFull` from 91 percent on.
    virtual void ShowSizeLine(const std::string& text, bool nearlyFull) = 0;
    // A volume is missing (`text` asks for it). Never waits when silent.
    virtual VolumeAnswer AskForVolume(const std::string& text) = 0;
    // An error the installation goes on after (support library routines).
    virtual void ReportError(const std::string& text, const std::string& caption) = 0;
    // Portable installation: a file could not be written. True goes on with
    // the next file, false stops the installation.
    virtual bool AskContinueAfterError(const std::string& text) = 0;
};

// A step of the installation that failed; the message names the file, the
// folder or the key.
class InstallError : public std::runtime_error {
public:
    explicit InstallError(const std::string& message) : std::runtime_error(message) {}
};

enum class Preparation {
    kReady,
    kRefusedByLibrary,      // the support library said no: quit without a message
    kRefusedByUpdateRules,  // RefusalTexts() says why
};

enum class InstallResult {
    kInstalled,
    kRestartNeeded,        // files wait for the next start of Windows
    kPrerequisiteMissing,  // its installer was started when one was at hand
    kAborted,              // the user stopped a portable installation
    kInstalledWithErrors,  // portable: files the user chose to skip
};

class Installation {
public:
    Installation(InstallUi& ui, HWND window);
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    // Opens the package and reads the header's front and the settings
    // fields, extracting their inline files into the private temporary
    // folder. Throws PackageError.
    void Open(const std::string& packagePath);
    // The installer writes its own path as "Setup" under HKEY_LOCAL_MACHINE
    // "Software\Nalbrook\Hestrel" and must read it back.
    bool HasAdministratorRights();
    // The support library, the special folders, the rest of the header, the
    // previous installation and the component selection.
    Preparation Prepare();
    // The normal installation. Throws InstallError or PackageError; the log
    // then names what was done.
    InstallResult Install();
    // The portable installation into `folder` (a drive and a folder).
    InstallResult InstallPortable(const std::string& folder);
    // The portable folder a silent installation uses: the package's default
    // folder on the first removable drive (empty: none).
    std::string DefaultPortableFolder() const;
    // The support library's finishing routine.
    void Finish();
    // What the package asks for when the user is done: open the menu (or
    // portable) folder, start the installed program. Not after a silent
    // installation.
    void RunDoneAction();
    // Unloads the support library, deletes the temporary folder and
    // schedules the installer's own file for deletion.
    void RemoveInstallerFiles();

    const PackageHeader& Header() const { return header_; }
    std::vector<Component>& Components() { return components_; }
    Placeholders& Folders() { return placeholders_; }
    const std::string& LogPath() const { return logPath_; }
    const std::vector<std::string>& RefusalTexts() const { return refusal_; }
    // Writes that failed without stopping the installation (shared-library
    // counts, the uninstall entry, registry script values).
    const std::vector<std::string>& Warnings() const { return warnings_; }
    bool Running() const { return running_; }
    // What a missing prerequisite needs: its page's text, and the started
    // installer or the download address.
    const std::string& PrerequisiteMessage() const { return prerequisiteMessage_; }

private:
    std::string Text(size_t n, const std::vector<std::string>& args = {}) const;
    void ReadPreviousInstallation();
    bool UpdateRulesRefuse();
    bool PrerequisitesPresent();
    void VerifyPackagedFiles();
    // An inline file's content, checked against the file table.
    std::string ReadInlineFile(size_t index) const;
    void CopyFiles(InstallLogFile& log);
    void CreateShortcuts(InstallLogFile& log);
    void HandlePreviousFiles(InstallLogFile& log);
    void RunRegistryScriptStep();
    void WriteUninstallEntry(InstallLogFile& log);
    void RegisterTypes(InstallLogFile& log);
    void RegisterLibraries(InstallLogFile& log);
    // Writes packaged file `index` to `target`, verified. False when the
    // target was in use and the file waits for the next start of Windows.
    bool WriteFile(size_t index, const std::string& target, bool replaceInUse);
    void Warn(const std::string& text);
    // A folder that cannot be created: package text 74, then text 70.
    FolderErrorTexts FolderTexts() const;
    void StartPrerequisite(const std::string& installerFile, int32_t offset, int32_t size,
                           const std::string& parameters, const std::string& downloadAddress);
    // The replace rule and the identical-file test for one copy item.
    bool ShouldCopy(const CopyWork& copy, bool& existed) const;

    InstallUi& ui_;
    HWND window_;
    DiskPackageFiles files_;
    PackageReader reader_;
    PackageHeader header_;
    std::string packagePath_;
    TempFolder temp_;
    std::vector<std::string> inlinePaths_;  // by file index
    SupportLibrary library_;
    Win32Registry registry_;
    Placeholders placeholders_;
    std::vector<Component> components_;
    std::vector<PackagedFile> packagedFiles_;
    PreviousInstallation previous_;
    std::string previousLogPath_;
    RegistryRecordList records_;
    WorkLists lists_;
    std::vector<std::string> installed_;  // copy targets written or kept, for the log
    std::vector<std::string> written_;    // copy targets written now, for registration
    std::string logPath_;
    std::vector<std::string> refusal_;
    std::vector<std::string> warnings_;
    bool running_ = false;
    bool restartNeeded_ = false;
    bool portable_ = false;
    std::string portableFolder_;
    size_t nextPrerequisite_ = 0;
    std::string prerequisiteMessage_;
    PrerequisiteInstaller prerequisiteInstaller_;
    std::unique_ptr<PrerequisiteProcess> prerequisiteProcess_;
};

}  // namespace ardeno::installer
