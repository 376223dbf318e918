#pragma once
// The player's about box: the product's name, the version taken from the
// program's own version resource, and the maker's line.
#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "winui/Dialog.h"

namespace ardeno {

// Created once by the player; shown without making it modal and hidden
// again by OK, Esc or the close box. Each showing reads the version
// resource afresh and hiding frees it.
class TAboutBox : public winui::Dialog {
public:
    explicit TAboutBox(HINSTANCE instance = GetModuleHandleW(nullptr));
    ~TAboutBox() override;

    // Shows the box centred on the screen, owned by `owner` (the main
    // window; may be null). A box already shown only comes to the front.
    void Show(HWND owner);

    // The file whose version is shown; default the running executable.
    std::function<std::wstring()> programPath;

    // Version resources read so far, and whether one is held (only while
    // the box is shown).
    int VersionReads() const { return versionReads_; }
    bool HoldsVersionBlock() const { return versionBlock_ != nullptr; }

protected:
    void Relabel() override;
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnDrawItem(int id, const DRAWITEMSTRUCT& item) override;
    bool OnClose() override;
    void OnDestroy() override;

private:
    void FormShow();
    void OKButtonClick();
    void FormClose();

    void ShowVersion();
    void LayOut();
    void CentreOnScreen();

    HICON icon_ = nullptr;
    std::unique_ptr<BYTE[]> versionBlock_;
    int versionReads_ = 0;
};

}  // namespace ardeno
