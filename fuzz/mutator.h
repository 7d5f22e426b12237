// A seeded mutator: byte and token level changes to a text or binary input,
// splicing in pieces of other corpus entries. The same seed gives the same
// inputs, so a failure is reproduced from its seed and iteration alone.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

class CMutator {
public:
    explicit CMutator(uint64_t seed) : rng(seed) {}

    uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(rng() % n) : 0; }
    bool     OneIn(uint32_t n) { return Below(n) == 0; }
    template <class T> const T& Pick(const std::vector<T>& v) { return v[Below(static_cast<uint32_t>(v.size()))]; }

    // Tokens worth inserting for the format at hand (tags, brackets, numbers...).
    std::vector<std::string> dictionary;
    // Other inputs to take pieces from.
    const std::vector<std::string>* pCorpus = nullptr;

    // One to `rounds` changes to a copy of s.
    std::string Mutate(const std::string& s, int rounds = 4);
    // A number text that tends to the edges: 0, -1, INT_MAX, 2^32, 20 digits...
    std::string HostileNumber();
    // Random bytes of a given flavour: letters, control bytes, high bytes.
    std::string RandomBytes(size_t n);

private:
    void MutateOnce(std::string& s);
    std::mt19937_64 rng;
};
