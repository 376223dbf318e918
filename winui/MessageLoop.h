#pragma once
#include <windows.h>

namespace ardeno::winui {

// The message loop of programs with modeless windows. Each message meant for
// one of our windows (or any of its controls) passes through that window's
// Dialog::PreTranslate first: its accelerators, its key preview and the
// dialog keys. Everything else is translated and dispatched.

// Runs until WM_QUIT; the exit code it carries.
int RunMessageLoop();
// Handles one message as the loop does.
void DispatchLoopMessage(MSG& msg);
// Handles every message waiting in the queue, then returns.
void PumpWaitingMessages();

}  // namespace ardeno::winui
