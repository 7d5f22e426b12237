// The millisecond clock and the chronometer that counts laps in hundredths.
#pragma once

#include <cstdint>

// Milliseconds since a fixed instant taken at process start.
uint32_t Now();

class CClock {
public:
    virtual void Wait(uint32_t ms) = 0;
    virtual void Lap(uint32_t& elapsed) = 0;
    virtual ~CClock() = default;
};

class CChrono : public CClock {
public:
    CChrono();
    // Spins until ms have passed, then starts a new lap.
    void Wait(uint32_t ms) override;
    // Hundredths since the previous lap; the remainder below 10 ms is carried
    // into the next lap so that laps do not drift.
    void Lap(uint32_t& elapsed) override;
    // Spins until start + period, then advances start by one period.
    virtual void WaitTick(uint32_t period);

    uint32_t start;
};
