#pragma once

// Builds the process-wide objects, runs the optional script and then the
// engine's loop until the gear becomes Stopped; returns the exit code.
int QuarnMain(int argc, char** argv);

// The banner printed when no script is given, after the version line.
extern const char kszBanner[];
