/*
 * Runs toolkit events in slices of at most 20 ms until fDone holds or the steady-clock deadline
 * passes.
 */
#pragma once

#include <FL/Fl.H>

#include <chrono>

template <class F>
bool ServeUntil(F fDone, double seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!fDone()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Fl::wait(0.02);
    }
    return true;
}
