/*
 * Seed fills the 55-word table by a linear recurrence and runs 200 steps; each step adds word i
 * into word j, both indices falling cyclically and staying 31 apart, and the uniform and Gaussian
 * values come from the low 31 bits.
 */
#include "util/random.h"

#include <cmath>

void CRandom::Seed(int s)
{
    i = 23;
    j = 54;
    fHaveGaussian = 0;
    gaussian = 0.0;
    uint32_t x = static_cast<uint32_t>(s);
    for (int k = 54; k >= 0; k--) {
        x = 7u * x + 123456789u;
        table[k] = x;
    }
    for (int k = 0; k < 200; k++)
        NextWord();
}

uint32_t CRandom::NextWord()
{
    if (--i < 0) i = 54;
    if (--j < 0) j = 54;
    table[j] += table[i];
    return table[j];
}

double CRandom::Uniform()
{
    return (NextWord() & 0x7FFFFFFFu) * (1.0 / 2147483648.0);
}

double CRandom::Gaussian()
{
    if (fHaveGaussian) {
        fHaveGaussian = 0;
        return gaussian;
    }
    double u, v, s;
    do {
        u = (NextWord() & 0x7FFFFFFFu) * (1.0 / 1073741824.0) - 1.0;
        v = (NextWord() & 0x7FFFFFFFu) * (1.0 / 1073741824.0) - 1.0;
        s = u * u + v * v;
    } while (!(s > 0.0 && s < 1.0));
    double f = std::sqrt(-2.0 * std::log(s) / s);
    gaussian = v * f;
    fHaveGaussian = 1;
    return u * f;
}
