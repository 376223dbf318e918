#pragma once
// The player's message window: one of four fixed messages, shown modally
// and centred on its owner (the main window).
#include <windows.h>

#include "player/Setreg.h"
#include "winui/Dialog.h"

namespace ardeno {

// Created once by the player and shown again for each message. Numbers:
// 0 the camera's folder could not be created, 1 file not found, 2 unknown
// format, 3 no frames; any other number shows the window without a message.
class TfrmMyMsg : public winui::Dialog, public MessageWindow {
public:
    // `owner` may be null (the window is then centred on the work area) and
    // given later with SetOwner, once the main window exists.
    explicit TfrmMyMsg(HWND owner = nullptr, HINSTANCE instance = GetModuleHandleW(nullptr));

    void SetOwner(HWND owner) { owner_ = owner; }
    HWND Owner() const { return owner_; }

    // Stores the number and shows the window modally; returns when the user
    // has closed it. While the window is open already, it shows the new
    // message instead and returns at once.
    void ShowMessage(int index) override;

    // The number of the current (or last) showing.
    int Message() const { return message_; }
    // IDOK (bbOK or Enter), IDCANCEL (Esc or the close box) of the last
    // showing; 0 while it is open.
    INT_PTR Result() const { return result_; }

protected:
    void Relabel() override;
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnClose() override;
    void OnDestroy() override;

private:
    void FormShow();
    void FormHide();
    void bbOKClick();
    void Finish(INT_PTR result);

    // The label of the current number; null for numbers outside 0..3.
    HWND MessageLabel() const;
    // Grows the label, and the window with it, until its word-wrapped text
    // fits; moves the button below it.
    void FitLabel(HWND label);
    void CentreOnOwner();

    HWND owner_;
    int message_ = -1;
    INT_PTR result_ = 0;
};

}  // namespace ardeno
