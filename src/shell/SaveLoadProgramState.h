#pragma once
// The program-state file.

#include <QString>

class TTabbedForm;

// Fills the window's members and controls from the file; false (after its own message) when the
// file is missing, cannot be read to the end or holds a value the program never writes (a damaged
// file: the values before that one stay applied, as for a cut file).
bool LoadProgramState(const QString& FileName);
// Writes the program state; a failure is reported and nothing else happens. A window whose
// creation did not complete writes nothing.
void SaveProgramState(const QString& FileName);
// TpsMin_lbl and TpsMax_lbl show the TPS range in force.
void ShowTpsRange(TTabbedForm& Form);
// Where a state file that could not be read whole, or a damaged one, is kept before the close
// writes it anew.
QString DamagedCopyName(const QString& FileName);
