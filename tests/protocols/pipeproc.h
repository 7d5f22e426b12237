// The built program as a child process on two pipes, driven line by line the
// way a graphical board drives it: write a line, wait for an answer.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class CPipeProcess {
public:
    CPipeProcess();
    ~CPipeProcess();   // kills the program if it still runs
    CPipeProcess(const CPipeProcess&) = delete;
    CPipeProcess& operator=(const CPipeProcess&) = delete;

    bool Started() const { return pid > 0; }
    void Send(const std::string& text);
    // Ends the program's input.
    void CloseInput();
    void Signal(int sig);

    // Everything written so far, and what came after the last Take.
    const std::string& Output() const { return sOut; }
    std::string Take();
    std::string Pending() const { return sOut.substr(taken); }
    // Reads until the output (from the last Take) holds the text, or the
    // wait (in milliseconds) runs out; true when found.
    bool WaitFor(const std::string& text, int msTimeout = 20000);
    // The same for several texts: the index of the first one found, or -1.
    int  WaitForAny(const std::vector<std::string>& texts, int msTimeout = 20000);
    // Reads until the program stays silent for msQuiet or msTimeout passes.
    void Drain(int msQuiet = 300, int msTimeout = 5000);
    // Waits for the program to end: its exit code, or -1 when it had to be
    // killed or died from a signal.
    int  WaitExit(int msTimeout = 20000);

private:
    bool ReadSome(int msTimeout);

    pid_t       pid = -1;
    int         fdIn = -1;
    int         fdOut = -1;
    std::string sOut;
    size_t      taken = 0;
    int         exitCode = -2;
};
