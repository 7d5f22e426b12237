/*
 * Gives a millisecond clock counted from the whole second of its first reading, and a chronometer
 * whose start field marks the current lap; Lap, Wait and WaitTick each move start forward.
 */
#include "util/clock.h"

#include <chrono>

namespace {

using SystemClock = std::chrono::system_clock;

// Base instant: the whole second at which the process first asked for the time.
const int64_t baseSeconds =
    std::chrono::duration_cast<std::chrono::seconds>(SystemClock::now().time_since_epoch()).count();

}  // namespace

uint32_t Now()
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  SystemClock::now().time_since_epoch()).count();
    int64_t seconds = ms / 1000;
    return static_cast<uint32_t>((seconds - baseSeconds) * 1000 + ms % 1000);
}

CChrono::CChrono() : start(Now()) {}

void CChrono::Lap(uint32_t& elapsed)
{
    uint32_t now = Now();
    uint32_t d = now - start;
    // Example: d = 1237 ms gives elapsed 123 and start = now - 7, so those 7 ms count in the next
    // lap.
    elapsed = d / 10;
    start = now - d % 10;
}

void CChrono::Wait(uint32_t ms)
{
    uint32_t end = Now() + ms;
    // The signed difference keeps the test right when the counter wraps.
    while (static_cast<int32_t>(Now() - end) <= 0) {
    }
    uint32_t discard;
    Lap(discard);
}

void CChrono::WaitTick(uint32_t period)
{
    uint32_t end = start + period;
    while (static_cast<int32_t>(Now() - end) <= 0) {
    }
    start = start + period;
}
