#pragma once

// The program entry: creates the application (unless one exists already), the main window and
// the file browser window, runs the event loop until the main window's close has completed and
// returns 0.
int ProgramMain(int argc, char** argv);
