#pragma once
// The program-state file.

#include <QString>

// Fills the window's members and controls from the file; false (after its own message) when the
// file is missing or cannot be read to the end.
bool LoadProgramState(const QString& FileName);
// Writes the program state; a failure is reported and nothing else happens.
void SaveProgramState(const QString& FileName);
