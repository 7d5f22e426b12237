// A private X server (Xvfb) for the window tests: started on a display
// number the server picks itself, once per test program, and stopped with
// it. Tests call RequireDisplay, which skips them, saying why, when there is
// no Xvfb.
#pragma once

#include <string>

// Empty when the display is up (and open in this process), else the reason.
const std::string& DisplayProblem();

#define REQUIRE_DISPLAY()                                              \
    do {                                                               \
        if (!DisplayProblem().empty())                                 \
            GTEST_SKIP() << "window test skipped: " << DisplayProblem(); \
    } while (0)

// Runs the toolkit until fDone returns true or the time (seconds) is up;
// returns whether fDone held. Every wait of the tests is bounded by it.
template <class F>
bool ServeUntil(F fDone, double seconds = 5.0);

#include "xserver_impl.h"
