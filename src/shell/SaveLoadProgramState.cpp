#include "shell/SaveLoadProgramState.h"

bool LoadProgramState(const QString&) { return false; }

void SaveProgramState(const QString&) {}
