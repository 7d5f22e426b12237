// Event sources other than the console (window toolkits, link reader threads)
// that the one main thread serves while it waits for a console line and
// whenever it polls for input during a search, so that neither a window nor
// the console ever freezes the other.
#pragma once

#include <functional>
#include <vector>

namespace events {

using Handler = std::function<void()>;

// Watches a file descriptor for reading; its handler runs on the main thread
// when the descriptor is readable (the handler must consume what woke it).
// Returns an identifier for RemoveSource.
int  AddSource(int fd, Handler handler);
void RemoveSource(int id);
bool HasSources();

// A toolkit with a loop of its own replaces the plain wait: the waiter blocks
// until one of the descriptors is readable or the timeout (milliseconds, -1
// for none) ends, serving the toolkit's own events meanwhile.
using Waiter = std::function<void(const std::vector<int>& fds, int timeoutMs)>;
void SetWaiter(Waiter waiter);
bool HasWaiter();

// One round: waits up to timeoutMs for standard input or a source, then
// serves the sources that are ready. Not reentrant: a call from a handler
// returns at once.
void Serve(int timeoutMs);

// Serves events until standard input has something to read (or is at its
// end). Returns at once when there is nothing to serve. False when BreakWait
// ended the wait before any input came.
bool WaitForInput();

// Ends the wait of WaitForInput without input: a window changed what the
// engine does, and the engine's loop must see it before the next line.
void BreakWait();

}  // namespace events
