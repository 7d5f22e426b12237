/*
 * Reports a failed check on standard output, flushed, and ends the process with exit code 1.
 */
#include "util/fatal.h"

#include <cstdlib>
#include <iostream>

void FatalError(const char* szCondition, const char* szFile, int line)
{
    std::cout << "Fatal error: " << szCondition << "\n"
              << "File: " << szFile << "\n"
              << "Line: " << line << "\n";
    std::cout.flush();
    std::exit(1);
}
