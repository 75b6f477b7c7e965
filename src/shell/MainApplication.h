#pragma once

// The program entry: creates the application, the main window and the file browser window, runs
// the event loop and returns 0.
int ProgramMain(int argc, char** argv);
