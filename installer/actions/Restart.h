#pragma once
// Restarting Windows when replaced files wait for the next start, and the
// installer's removal of its own program file.
#include <string>

#include "installer/actions/FileActions.h"

namespace ardeno::installer {

// Enables the shutdown privilege in this process's token. Empty on
// success, else the system's reason (also when the token lacks it).
std::string EnableShutdownPrivilege();

// Enables the privilege and asks Windows to restart (not forced). Empty
// when Windows accepted the request; the program then quits.
std::string RestartWindows();

// Deletes the running installer's own file by the rules of deleting an
// installed file: it is in use, so this schedules it for the next start.
DeleteOutcome RemoveOwnProgram(const RestartSchedule& schedule = SystemRestartSchedule());

}  // namespace ardeno::installer
