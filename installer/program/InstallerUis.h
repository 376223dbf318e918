#pragma once
// The two faces of installer.exe until the wizard takes over: the silent
// installation, which shows nothing and never waits, and a progress window
// with message boxes for a run started without "/silent".
#include <windows.h>

#include <string>

#include "installer/actions/Install.h"

namespace ardeno::installer {

// Messages go to standard error when the program has one (a console or a
// redirected handle); nothing is shown.
void WriteToStandardError(const std::string& text);

class SilentUi final : public InstallUi {
public:
    void BeginPhase(const std::string&, uint64_t) override {}
    void SetCaption(const std::string&) override {}
    void SetProgress(uint64_t) override {}
    void ShowSizeLine(const std::string&, bool) override {}
    // A missing volume fails at once.
    VolumeAnswer AskForVolume(const std::string& text) override;
    void ReportError(const std::string& text, const std::string& caption) override;
    // An error ends a silent portable installation.
    bool AskContinueAfterError(const std::string& text) override;
};

// A caption, a bar, and message boxes for the questions.
class ProgressWindowUi final : public InstallUi {
public:
    ProgressWindowUi();
    ~ProgressWindowUi() override;
    void SetTitle(const std::string& title);
    HWND Window() const { return window_; }

    void BeginPhase(const std::string& caption, uint64_t maximum) override;
    void SetCaption(const std::string& caption) override;
    void SetProgress(uint64_t position) override;
    void ShowSizeLine(const std::string& text, bool nearlyFull) override;
    VolumeAnswer AskForVolume(const std::string& text) override;
    void ReportError(const std::string& text, const std::string& caption) override;
    bool AskContinueAfterError(const std::string& text) override;
    // The user answered Cancel to a missing volume.
    bool Cancelled() const { return cancelled_; }

private:
    HWND window_ = nullptr;
    HWND caption_ = nullptr;
    HWND sizeLine_ = nullptr;
    HWND bar_ = nullptr;
    std::string title_;
    uint64_t maximum_ = 0;
    bool cancelled_ = false;
};

}  // namespace ardeno::installer
