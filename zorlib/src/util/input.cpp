#include "util/input.h"

#include "util/events.h"

#include <poll.h>

#include <cerrno>

#include <iostream>

int InputPending()
{
    // Every poll of the console also serves the windows and links.
    if (events::HasSources() || events::HasWaiter())
        events::Serve(0);
    // Characters already in std::cin's own buffer (the rest of a line read
    // earlier, or bytes the kernel reports as readable).
    if (std::cin.rdbuf()->in_avail() > 0)
        return 1;

    // A terminal in canonical mode only turns readable once a whole line is
    // typed; a pipe or file is readable when bytes wait. A hang-up or error
    // counts as pending so that the reader meets the end of input.
    // An interrupt signal arriving during the poll is no input.
    pollfd pfd{0, POLLIN, 0};
    int r;
    do
        r = poll(&pfd, 1, 0);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return 1;
    if (r == 0)
        return 0;
    return (pfd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ? 1 : 0;
}

void Beep()
{
    std::cerr << '\a';
    std::cerr.flush();
}
