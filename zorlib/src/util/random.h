// Additive lagged-Fibonacci generator (lags 24 and 55). Seeded with the same
// value it gives the same sequence in every run: the hash keys depend on it.
#pragma once

#include <cstdint>

class CRandom {
public:
    CRandom() { Seed(0); }
    void     Seed(int s);
    uint32_t NextWord();
    double   Uniform();    // in [0, 1)
    double   Gaussian();   // polar method, mean 0, deviation 1

private:
    int      i;
    int      j;
    uint32_t table[55];
    int      fHaveGaussian;
    double   gaussian;
};
