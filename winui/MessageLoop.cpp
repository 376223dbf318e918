/*
 * Runs the thread's message loop. Each message first goes to the Dialog found for its top-level
 * window, whose PreTranslate can consume it before normal translation and dispatch.
 */
#include "winui/MessageLoop.h"

#include "winui/Dialog.h"

namespace ardeno::winui {

void DispatchLoopMessage(MSG& msg) {
    if (msg.hwnd) {
        // GA_ROOT turns a control's handle into its top-level window, so keys typed in a child
        // control reach the owning dialog.
        if (Dialog* window = Dialog::FromHandle(GetAncestor(msg.hwnd, GA_ROOT))) {
            if (window->PreTranslate(msg)) return;
        }
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

int RunMessageLoop() {
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW gives 0 for WM_QUIT, whose wParam carries the exit code, and -1 on failure.
        if (got == 0) return static_cast<int>(msg.wParam);
        if (got == -1) return -1;
        DispatchLoopMessage(msg);
    }
}

void PumpWaitingMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Left for the loop that owns the program's end.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        DispatchLoopMessage(msg);
    }
}

}  // namespace ardeno::winui
