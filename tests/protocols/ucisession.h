// The built program as a UCI client sees it: a process on two pipes, fed
// line by line, whose answers are read as they come.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class CUCISession {
public:
    // Starts the program and opens its UCI front end with the client's
    // first line.
    CUCISession();
    ~CUCISession();
    CUCISession(const CUCISession&) = delete;
    CUCISession& operator=(const CUCISession&) = delete;

    void Send(const std::string& line);
    // Lines read until one starts with the prefix (that line included);
    // empty and fFound false when none came within the time.
    std::vector<std::string> ReadUntil(const std::string& prefix, double seconds = 60);
    // Every line that arrives within the time.
    std::vector<std::string> ReadFor(double seconds);
    // Closes the program's input and collects what it still writes; its
    // exit code, or -1 when it had to be killed.
    int Finish(std::vector<std::string>& rest, double seconds = 60);

    bool fFound = false;
    std::vector<std::string> startLines;   // everything up to "uciok"

private:
    int ReadLine(std::string& line, double seconds);

    pid_t       pid = -1;
    int         fdIn = -1;
    int         fdOut = -1;
    std::string pending;
};

// Runs the program on the whole input at once (its end closes the input)
// and returns its output lines.
std::vector<std::string> RunUCI(const std::string& input, int* pExitCode = nullptr);

// Lines that start with the prefix.
std::vector<std::string> LinesStarting(const std::vector<std::string>& lines, const std::string& prefix);
// The move of a "bestmove" line.
std::string BestMoveOf(const std::string& line);
// 1 if the coordinate move is legal in the position given by a FEN.
int IsLegalIn(const std::string& fen, const std::string& move);
