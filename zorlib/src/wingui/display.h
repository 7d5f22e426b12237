// The connection to the display, opened on first use so that the program
// runs without one; once it is open the toolkit serves its windows while the
// console waits for a line and while the engine polls for input.
#pragma once

#include <iosfwd>

namespace wingui {

// 0 when the display is open (now or before), 1 when there is none. A
// failure is remembered: the environment does not change under a process.
int OpenDisplay();
int IsDisplayOpen();

// The answer of every window command without a display.
extern const char kszNoDisplay[];

// Serves the events that are waiting, without waiting (nothing without a display).
void ServePending();

// OpenDisplay, writing kszNoDisplay on failure: 0 = open.
int NeedDisplay(std::ostream& out);

}  // namespace wingui
