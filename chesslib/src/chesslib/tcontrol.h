// Time controls: a chain of "m moves in time t, plus p per move" links, the
// clock arithmetic built on it, and the HH:MM:SS,CC text form of times.
// All times are unsigned 32-bit hundredths of a second.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

class CTimeControl {
public:
    CTimeControl() = default;
    // Copies own their chain: a copy can be edited without touching the original.
    CTimeControl(const CTimeControl& other);
    CTimeControl& operator=(const CTimeControl& other);
    CTimeControl(CTimeControl&&) noexcept = default;
    CTimeControl& operator=(CTimeControl&& other) noexcept;
    ~CTimeControl();

    // Clock arithmetic; n is the player's own move number, from 1.
    uint32_t TimeLimit(int n) const;                        // clock limit at the end of move n
    uint32_t AvgTimeLimit(uint32_t used, uint32_t operatorTime, int n) const;
    int      ResetClock(int n) const;                       // 1: clock set to 0 at move n
    int      IsLastMove(int n) const;                       // 1: move n ends a control
    int      MoveLimit(int n) const;                        // moves of the control holding n

    // Editing the chain
    void CreateNext();                                      // append a default link if none
    void DeleteNext();                                      // drop everything after this link
    void Reset();                                           // defaults; the chain stays

    int      moves = 0;          // 0: all remaining moves (sudden death)
    int      fResetClock = 0;    // 1: the clock restarts from 0 when this control begins
    uint32_t total = 6000;       // one minute
    uint32_t perMove = 100;      // one second
    std::unique_ptr<CTimeControl> next;   // null: this control repeats
};

// Time text HH:MM:SS,CC; hours take as many digits as they need.
std::string TimeText(uint32_t t);
void        PrintTime(std::ostream& out, uint32_t t);
// Two-digit fields at fixed places (0-1, 3-4, 6-7, 9-10); a field is read only
// when the text reaches its separator, a missing or unreadable field is 0.
// The separators themselves are not checked.
uint32_t    ParseTime(const char* sz);
// The next word of the stream (at most 11 characters, ended by a blank, a
// newline or the end of input), parsed as ParseTime does.
uint32_t    ReadTime(std::istream& in);
