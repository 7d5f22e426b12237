/*
 * Makes a mutated copy of an input with one seeded generator. Mutate applies a chosen number of
 * MutateOnce steps, and each step picks one of twelve edits: bit flips, deletions, truncation, or
 * inserting dictionary tokens, hostile numbers, random bytes or pieces spliced from pCorpus.
 * HostileNumber and RandomBytes supply the inserted text. Every choice is drawn from rng, so the
 * result depends only on the seed, the input, the dictionary and the corpus.
 */
#include "mutator.h"

#include <algorithm>

namespace {

const char* const tszNumbers[] = {
    "0", "1", "-1", "2", "7", "8", "9", "10", "63", "64", "99", "100", "127", "128", "255", "256",
    "1000", "65535", "65536", "2147483647", "-2147483648", "2147483648", "4294967295", "4294967296",
    "99999999999999999999", "-99999999999999999999", "+5", "--3", "1e9", "0x10", "007", "3.5", ""};

}  // namespace

std::string CMutator::HostileNumber()
{
    // One time in three this gives a small integer from -5 to 34, since Below(40) yields 0..39.
    // Otherwise it gives a table entry, and the empty entry deletes the digits it replaces.
    if (OneIn(3))
        return std::to_string(static_cast<int>(Below(40)) - 5);
    return tszNumbers[Below(sizeof tszNumbers / sizeof *tszNumbers)];
}

std::string CMutator::RandomBytes(size_t n)
{
    std::string s;
    // The flavour is drawn once, so all n bytes share it.
    const uint32_t flavour = Below(4);
    for (size_t i = 0; i < n; i++) {
        switch (flavour) {
        case 0: s.push_back(static_cast<char>('a' + Below(26))); break;
        case 1: s.push_back(static_cast<char>(Below(32))); break;
        case 2: s.push_back(static_cast<char>(128 + Below(128))); break;
        default: s.push_back(static_cast<char>(Below(256))); break;
        }
    }
    return s;
}

void CMutator::MutateOnce(std::string& s)
{
    const size_t n = s.size();
    // The twelve outcomes are equally likely, so dictionary tokens (cases 5 and 6) come up twice
    // as often as any other edit. Edits that need existing bytes do nothing on an empty string.
    switch (Below(12)) {
    case 0:  // flip a bit
        if (n) s[Below(static_cast<uint32_t>(n))] ^= static_cast<char>(1u << Below(8));
        break;
    case 1:  // replace a byte
        if (n) s[Below(static_cast<uint32_t>(n))] = static_cast<char>(Below(256));
        break;
    case 2:  // insert a few bytes
        s.insert(Below(static_cast<uint32_t>(n + 1)), RandomBytes(1 + Below(8)));
        break;
    case 3: {  // delete a range
        if (!n) break;
        size_t at = Below(static_cast<uint32_t>(n));
        // The length is 1 to 64 but never runs past the end: with at = 10 in a 12-byte string, 1
        // or 2 bytes are erased.
        s.erase(at, 1 + Below(static_cast<uint32_t>(std::min<size_t>(n - at, 64))));
        break;
    }
    case 4: {  // duplicate a range, sometimes many times
        if (!n) break;
        size_t at = Below(static_cast<uint32_t>(n));
        std::string piece = s.substr(at, 1 + Below(64));
        int times = OneIn(8) ? 1 + static_cast<int>(Below(200)) : 1;
        std::string many;
        for (int k = 0; k < times; k++)
            many += piece;
        s.insert(Below(static_cast<uint32_t>(n + 1)), many);
        break;
    }
    case 5:
    case 6:  // insert a token of the format
        if (!dictionary.empty())
            s.insert(Below(static_cast<uint32_t>(n + 1)), Pick(dictionary));
        break;
    case 7:  // a hostile number in place of a digit run
    {
        if (!n) break;
        size_t at = Below(static_cast<uint32_t>(n));
        // If s[at] is not a digit, the run is empty and the number is simply inserted at at.
        size_t end = at;
        while (end < n && s[end] >= '0' && s[end] <= '9')
            end++;
        s.replace(at, end - at, HostileNumber());
        break;
    }
    case 8:  // splice a piece of another input
        if (pCorpus && !pCorpus->empty()) {
            const std::string& other = Pick(*pCorpus);
            if (!other.empty()) {
                size_t at = Below(static_cast<uint32_t>(other.size()));
                s.insert(Below(static_cast<uint32_t>(n + 1)), other.substr(at, 1 + Below(400)));
            }
        }
        break;
    case 9:  // truncate
        if (n) s.resize(Below(static_cast<uint32_t>(n)));
        break;
    case 10:  // swap two bytes
        // The two positions are drawn independently and may coincide, leaving s unchanged.
        if (n > 1) std::swap(s[Below(static_cast<uint32_t>(n))], s[Below(static_cast<uint32_t>(n))]);
        break;
    default:  // a long word
        s.insert(Below(static_cast<uint32_t>(n + 1)), std::string(1 + Below(3000), static_cast<char>('a' + Below(26))));
        break;
    }
}

std::string CMutator::Mutate(const std::string& s, int rounds)
{
    std::string r = s;
    // A rounds of 0 or less still gives one change, because Below(0) returns 0.
    const int k = 1 + static_cast<int>(Below(static_cast<uint32_t>(rounds)));
    for (int i = 0; i < k; i++)
        MutateOnce(r);
    return r;
}
