#include "util/userflag.h"

#include <csignal>

#include "util/fatal.h"

namespace {

constexpr char kszSourceName[] = "zorlib/src/util/userflag";

// Written by the signal handler, read by the program thread.
volatile std::sig_atomic_t tfState[STATES];
volatile std::sig_atomic_t NextState = 0;

extern "C" void InterruptHandler(int)
{
    std::signal(SIGINT, SIG_IGN);
    for (int k = NextState - 1; k >= 0; k--)
        tfState[k] = 1;
    std::signal(SIGINT, InterruptHandler);
}

}  // namespace

void IgnoreInterrupt()
{
    std::signal(SIGINT, SIG_IGN);
}

void CatchInterrupt()
{
    std::signal(SIGINT, InterruptHandler);
}

void RaiseAllUserFlags()
{
    for (int k = NextState - 1; k >= 0; k--)
        tfState[k] = 1;
}

// A process has at most STATES flags; the table is never reallocated so that
// the handler can touch it at any moment.
CUserFlag::CUserFlag()
{
    FATAL_IF(NextState >= STATES);
    index = NextState;
    NextState = NextState + 1;
    tfState[index] = 0;
    CatchInterrupt();
}

int CUserFlag::IsSet() const
{
    return tfState[index] != 0;
}

void CUserFlag::Clear()
{
    tfState[index] = 0;
}
