// Start-up and shut-down of the program.
#pragma once

// The program's entry: reads the settings and definition files, runs, and
// returns the exit code.
int app_main(int argc, char** argv);
