// installer.exe PACKAGE [/silent]: installs a setup package. Exit codes for
// deployment tools are in installer/core/ExitCodes.h.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
// clang-format on

#include <memory>
#include <string>
#include <vector>

#include "installer/actions/AnsiText.h"
#include "installer/actions/Install.h"
#include "installer/actions/Restart.h"
#include "installer/core/ExitCodes.h"
#include "installer/core/PackageError.h"
#include "installer/program/InstallerUis.h"
#include "platform/Utf16.h"
#include "winui/Controls.h"

namespace {

using namespace ardeno::installer;

// Caption for any message shown before the package title is known.
constexpr char kEntryCaption[] = "Nalbrook Quorvex";
constexpr char kNoPurpose[] =
    "This executable is part of an installation program and serves no purpose on its own.\r"
    "It will be automatically deleted the next time you start your computer.";

// Skips the program's own path; if the command line cannot be split, the result is empty and is
// treated as having no arguments.
std::vector<std::string> Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!list) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(Narrow(list[i]));
    LocalFree(list);
    return arguments;
}

// Takes a copy and lowers ASCII letters only, so "/SILENT" and "/Silent" both match.
bool IsSilentSwitch(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text == "/silent";
}

// One installation from the open package to the removal of the installer's
// own files.
class InstallerRun {
public:
    // windowUi_ is a non-owning view into ui_ and stays null when silent, in which case
    // Installation gets no window handle.
    explicit InstallerRun(bool silent) : silent_(silent) {
        if (silent_) {
            ui_ = std::make_unique<SilentUi>();
        } else {
            auto window = std::make_unique<ProgressWindowUi>();
            windowUi_ = window.get();
            ui_ = std::move(window);
        }
        installation_ = std::make_unique<Installation>(*ui_, windowUi_ ? windowUi_->Window() : nullptr);
    }

    // Whatever happens in the steps, the installer's own files are removed afterwards. A package
    // error counts as a cancellation when the user cancelled a volume prompt in the window.
    ExitCode Run(const std::string& packagePath) {
        ExitCode code = ExitCode::kInstalled;
        try {
            code = Steps(packagePath);
        } catch (const PackageError& error) {
            Report(error.what());
            code = windowUi_ && windowUi_->Cancelled() ? ExitCode::kCancelled : ExitCode::kPackageUnreadable;
        } catch (const InstallError& error) {
            Report(error.what());
            code = ExitCode::kFailed;
        } catch (const std::exception& error) {
            Report(error.what());
            code = ExitCode::kFailed;
        }
        installation_->RemoveInstallerFiles();
        return code;
    }

private:
    // Open must come before Header, and the title is set before the first Report so that messages
    // carry it.
    ExitCode Steps(const std::string& packagePath) {
        Installation& installation = *installation_;
        installation.Open(packagePath);
        const PackageHeader& header = installation.Header();
        title_ = FormatPackageText(header.Text(0), {header.ProductTitle()});
        if (windowUi_) windowUi_->SetTitle(title_);
        if (!installation.HasAdministratorRights()) {
            Report(header.Text(14) + "\r" + header.Text(15));
            return ExitCode::kRefused;
        }
        switch (installation.Prepare()) {
            case Preparation::kReady:
                break;
            case Preparation::kRefusedByLibrary:
                return ExitCode::kRefused;
            case Preparation::kRefusedByUpdateRules: {
                std::string text;
                // Lines are joined with "\r", which WriteToStandardError turns into newlines.
                for (const std::string& line : installation.RefusalTexts()) text += (text.empty() ? "" : "\r") + line;
                Report(text);
                return ExitCode::kRefused;
            }
        }
        InstallResult result = InstallResult::kInstalled;
        // Portable mode 2 installs into the default portable folder; when that is empty, the
        // installation is refused.
        if (header.portable.mode == 2) {
            const std::string folder = installation.DefaultPortableFolder();
            if (folder.empty()) {
                Report(header.Text(79));
                return ExitCode::kRefused;
            }
            result = installation.InstallPortable(folder);
        } else {
            result = installation.Install();
        }
        switch (result) {
            case InstallResult::kPrerequisiteMissing:
                Report(installation.PrerequisiteMessage());
                return ExitCode::kPrerequisiteMissing;
            case InstallResult::kAborted:
                // Without a user, an abort cannot be a cancellation, so it is reported as a
                // failure.
                return silent_ ? ExitCode::kFailed : ExitCode::kCancelled;
            default:
                break;
        }
        installation.Finish();
        // Warnings from Finish outrank both an install with errors and a restart.
        if (!installation.Warnings().empty()) {
            std::string text;
            for (const std::string& warning : installation.Warnings()) text += (text.empty() ? "" : "\r") + warning;
            Report(text);
            return ExitCode::kFailed;
        }
        const std::string product = header.Setting(kProductName) + " " + header.Setting(kProductVersion);
        if (result == InstallResult::kInstalledWithErrors) {
            Tell(FormatPackageText(header.Text(69), {product}));
            return ExitCode::kFailed;
        }
        if (result == InstallResult::kRestartNeeded) {
            // The restart question is asked only when a window exists; the exit code reports a
            // needed restart whatever the answer or the outcome of RestartWindows.
            if (!silent_ && windowUi_ &&
                ardeno::winui::MessageBoxUtf8(windowUi_->Window(), header.Text(47), title_,
                                              MB_YESNO | MB_ICONQUESTION) == IDYES) {
                const std::string refused = RestartWindows();
                if (!refused.empty()) Report(refused);
            }
            return ExitCode::kInstalledRestartNeeded;
        }
        // Without bit 0x80 the done action follows at once.
        if (header.finish.flags & 0x80) Tell(FormatPackageText(header.Text(45), {product}));
        // Silent runs never start the done action.
        if (!silent_) installation.RunDoneAction();
        return ExitCode::kInstalled;
    }

    // An error: standard error always, a message box unless silent.
    void Report(const std::string& text) {
        // title_ is empty until Steps has formatted it, hence the fallback caption.
        WriteToStandardError(text);
        if (!silent_)
            ardeno::winui::MessageBoxUtf8(windowUi_ ? windowUi_->Window() : nullptr, text,
                                          title_.empty() ? kEntryCaption : title_, MB_OK | MB_ICONERROR);
    }
    // The finished text: shown only with a window.
    void Tell(const std::string& text) {
        if (!silent_ && windowUi_)
            ardeno::winui::MessageBoxUtf8(windowUi_->Window(), text, title_, MB_OK | MB_ICONINFORMATION);
    }

    bool silent_;
    std::unique_ptr<InstallUi> ui_;
    ProgressWindowUi* windowUi_ = nullptr;
    std::unique_ptr<Installation> installation_;
    std::string title_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::vector<std::string> arguments = Arguments();
    // A message box is shown even with no switch, since no arguments means no /silent.
    if (arguments.empty()) {
        ardeno::winui::MessageBoxUtf8(nullptr, kNoPurpose, kEntryCaption, MB_OK | MB_ICONERROR);
        return static_cast<int>(ExitCode::kRefused);
    }
    // The switch is recognized only as the second argument.
    const bool silent = arguments.size() >= 2 && IsSilentSwitch(arguments[1]);
    std::wstring package;
    // A path that fails conversion counts as unreadable, the same as a missing file or a folder.
    const DWORD attributes =
        ardeno::Utf8PathToUtf16(arguments[0], package) ? GetFileAttributesW(package.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const std::string text = "Unable to open file " + arguments[0];
        WriteToStandardError(text);
        if (!silent) ardeno::winui::MessageBoxUtf8(nullptr, text, kEntryCaption, MB_OK | MB_ICONERROR);
        return static_cast<int>(ExitCode::kPackageUnreadable);
    }
    // Controls are registered before InstallerRun builds the progress window.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const ExitCode code = InstallerRun(silent).Run(arguments[0]);
    // The temporary InstallerRun, its window and its Installation are destroyed at the end of the
    // previous statement, before COM is uninitialized.
    if (SUCCEEDED(com)) CoUninitialize();
    return static_cast<int>(code);
}
