/*
 * Keeps a table of descriptor sources under increasing ids and an optional waiter that stands in
 * for poll. Serve lists standard input first, then each source's descriptor and, when it may
 * block, the read end of a wake pipe; it waits through the waiter or poll, empties the pipe, then
 * checks without waiting which descriptors after standard input are readable and runs a matching
 * handler for each. WaitForInput repeats blocking rounds until standard input is readable or
 * BreakWait has set fBreak and written a byte into the pipe.
 */
#include "util/events.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <map>

namespace events {

namespace {

struct Source {
    int fd;
    Handler handler;
};

std::map<int, Source>& Sources()
{
    static std::map<int, Source> sources;
    return sources;
}

Waiter& TheWaiter()
{
    static Waiter waiter;
    return waiter;
}

int nextId = 1;
bool fServing = false;
bool fBreak = false;
// BreakWait may come from a handler inside the waiter's own loop: a byte in
// this pipe wakes that loop, whatever the toolkit.
int tBreakPipe[2] = {-1, -1};

void EnsureBreakPipe()
{
    // Made once, on the first waiting round; on failure both ends stay -1 and waits simply have no
    // wake byte.
    if (tBreakPipe[0] < 0 && pipe2(tBreakPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        tBreakPipe[0] = tBreakPipe[1] = -1;
}

void DrainBreakPipe()
{
    char buffer[64];
    if (tBreakPipe[0] >= 0)
        while (read(tBreakPipe[0], buffer, sizeof buffer) > 0) {}
}

void PollWait(const std::vector<int>& fds, int timeoutMs)
{
    std::vector<pollfd> pfds;
    for (int fd : fds)
        pfds.push_back(pollfd{fd, POLLIN, 0});
    int r;
    do
        r = poll(pfds.data(), pfds.size(), timeoutMs);
    while (r < 0 && errno == EINTR);
}

// Readable descriptors among fds, without waiting.
std::vector<int> Ready(const std::vector<int>& fds)
{
    std::vector<pollfd> pfds;
    for (int fd : fds)
        pfds.push_back(pollfd{fd, POLLIN, 0});
    std::vector<int> ready;
    int r;
    do
        r = poll(pfds.data(), pfds.size(), 0);
    while (r < 0 && errno == EINTR);
    // An error or no ready descriptor gives an empty list; hang-up, error and invalid descriptors
    // below count as ready so their handlers meet them.
    if (r <= 0)
        return ready;
    for (const pollfd& p : pfds)
        if (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))
            ready.push_back(p.fd);
    return ready;
}

bool StdinReady()
{
    // Characters std::cin has buffered are invisible to poll.
    if (std::cin.rdbuf()->in_avail() > 0)
        return true;
    std::vector<int> r = Ready({0});
    return !r.empty();
}

}  // namespace

int AddSource(int fd, Handler handler)
{
    int id = nextId++;
    Sources()[id] = Source{fd, std::move(handler)};
    return id;
}

void RemoveSource(int id)
{
    Sources().erase(id);
}

bool HasSources()
{
    return !Sources().empty();
}

void SetWaiter(Waiter waiter)
{
    TheWaiter() = std::move(waiter);
}

bool HasWaiter()
{
    return static_cast<bool>(TheWaiter());
}

void Serve(int timeoutMs)
{
    if (fServing)
        return;
    fServing = true;
    std::vector<int> fds{0};
    for (const auto& [id, s] : Sources())
        fds.push_back(s.fd);
    // A zero timeout never blocks: only a waiter gets a chance to serve its own events.
    if (timeoutMs != 0) {
        EnsureBreakPipe();
        if (tBreakPipe[0] >= 0)
            fds.push_back(tBreakPipe[0]);
        if (TheWaiter())
            TheWaiter()(fds, timeoutMs);
        else
            PollWait(fds, timeoutMs);
    } else if (TheWaiter()) {
        TheWaiter()(fds, 0);
    }
    DrainBreakPipe();
    // Standard input, the first entry, is left to the caller.
    std::vector<int> ready = Ready(std::vector<int>(fds.begin() + 1, fds.end()));
    // A handler may add or remove sources: look each one up again.
    for (int fd : ready) {
        for (auto it = Sources().begin(); it != Sources().end(); ++it) {
            if (it->second.fd == fd) {
                // A copy, so a handler that removes its own source does not destroy the function
                // it is running.
                Handler h = it->second.handler;
                h();
                break;
            }
        }
    }
    fServing = false;
}

bool WaitForInput()
{
    fBreak = false;
    if (fServing || (!HasSources() && !HasWaiter()))
        return true;
    while (!StdinReady()) {
        Serve(-1);
        if (fBreak) {
            fBreak = false;
            return StdinReady();
        }
    }
    return true;
}

void BreakWait()
{
    fBreak = true;
    if (tBreakPipe[1] >= 0)
        (void)!write(tBreakPipe[1], "", 1);
}

}  // namespace events
