// Flags raised by the interrupt key (SIGINT). The handler only stores 1 into
// a small process-wide table; the program thread reads and clears single flags.
#pragma once

constexpr int STATES = 10;

class CUserFlag {
public:
    CUserFlag();
    int  IsSet() const;
    void Clear();
    int  Index() const { return index; }

private:
    int index;
};

void IgnoreInterrupt();
void CatchInterrupt();

// For tests: raise every flag handed out, as the interrupt key does.
void RaiseAllUserFlags();
