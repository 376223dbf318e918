#pragma once
// Restarting Windows when replaced files wait for the next start.
#include <string>

namespace ardeno::installer {

// Enables the shutdown privilege in this process's token. Empty on
// success, else the system's reason (also when the token lacks it).
std::string EnableShutdownPrivilege();

// Enables the privilege and asks Windows to restart (not forced). Empty
// when Windows accepted the request; the program then quits.
std::string RestartWindows();

}  // namespace ardeno::installer
