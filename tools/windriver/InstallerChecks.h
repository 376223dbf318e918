#pragma once

// Prints target=, arguments=, folder=, description=, icon= and iconIndex=
// lines of a shell link; 1 when it cannot be read.
int ShowLink(const char* pathUtf8);
// Opens the file with no sharing and keeps it open for `seconds`.
int HoldFile(const char* pathUtf8, int seconds);
// Waits for a message box with that caption, prints its text ("text=")
// and presses OK; 1 when none came.
int AnswerMessageBox(const char* captionUtf8, int seconds);
