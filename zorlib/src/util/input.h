// Console input polling: lets a search notice a typed or piped line without
// blocking. Call std::ios::sync_with_stdio(false) at start-up so that std::cin
// has a buffer of its own whose unread characters can be counted.
#pragma once

// 1 when a line (or the end of input) is waiting on standard input, else 0.
int InputPending();

// Writes the bell character to standard error.
void Beep();
