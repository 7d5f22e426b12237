#pragma once

// Builds the process-wide objects, runs the root interface until it ends and
// returns the process exit code.
int QuarnMain(int argc, char** argv);
