// Internal consistency checks. A failed check prints the condition, the
// logical source name and the line on standard output and ends the process
// with exit code 1. Each .cpp that uses the macros names itself once:
//     namespace { constexpr char kszSourceName[] = "chesslib/movegen"; }
#pragma once

[[noreturn]] void FatalError(const char* szCondition, const char* szFile, int line);

// Fatal when the condition holds; the report quotes the condition itself.
#define FATAL_IF(cond)                                          \
    do {                                                        \
        if (cond) ::FatalError(#cond, kszSourceName, __LINE__); \
    } while (0)

// For switch cases that cannot happen.
#define FATAL_UNEXPECTED() ::FatalError("unexpected case", kszSourceName, __LINE__)
