#include "wingui/display.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <cstdlib>
#include <ostream>

#include "util/events.h"

namespace wingui {

const char kszNoDisplay[] = "Error: no display for the windows (DISPLAY is not set or cannot be opened)\n";

namespace {

enum { Unknown = -1, Open = 0, Absent = 1 };
int state = Unknown;

void Awake(FL_SOCKET, void*) {}

// The console's waits go through the toolkit's loop: the descriptors wake it
// like any window event.
void Wait(const std::vector<int>& fds, int timeoutMs)
{
    for (int fd : fds)
        Fl::add_fd(fd, FL_READ, Awake, nullptr);
    if (timeoutMs < 0)
        Fl::wait();
    else
        Fl::wait(timeoutMs / 1000.0);
    for (int fd : fds)
        Fl::remove_fd(fd, FL_READ);
}

}  // namespace

int OpenDisplay()
{
    if (state != Unknown)
        return state;
    // The toolkit ends the process when it cannot open its display: ask the
    // X library first and hand the toolkit the connection.
    const char* szName = std::getenv("DISPLAY");
    Display* pDisplay = szName && *szName ? XOpenDisplay(szName) : nullptr;
    if (!pDisplay) {
        state = Absent;
        return state;
    }
    fl_open_display(pDisplay);
    Fl::visual(FL_DOUBLE | FL_RGB);
    events::SetWaiter(Wait);
    state = Open;
    return state;
}

int IsDisplayOpen()
{
    return state == Open;
}

void ServePending()
{
    if (state == Open)
        Fl::check();
}

int NeedDisplay(std::ostream& out)
{
    if (OpenDisplay() == Open)
        return 0;
    out << kszNoDisplay;
    return 1;
}

}  // namespace wingui

#if defined(__SANITIZE_ADDRESS__)
// The font library behind the toolkit keeps its cache until the process
// ends, by design; the leak checker is told so rather than every run
// reporting it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}
#endif
