// Shared helpers of the evaluation tests.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chesslib/position.h"
#include "eval/eval.h"
#include "lowlevel/chlibcnv.h"
#include "lowlevel/movegen.h"
#include "util/random.h"

namespace evaltest {

inline bool Load(const std::string& fen)
{
    CPosition pos;
    if (pos.SetFEN(fen.c_str(), 0) != 0)
        return false;
    LoadPosition(pos);
    return true;
}

// The evaluation over the widest window, from White's side.
inline int WhiteEval()
{
    const int e = LazyEval(-30000, 30000);
    return hmCurrent->player ? -e : e;
}

// Lazy value from White's side without the function corrections.
inline int IncrementalWhite()
{
    const int s = hmCurrent->eval + evs.evalOnMove;
    return hmCurrent->player ? -s : s;
}

// Recomputed from the working tables: what `eval` must equal below the
// preparation node (side to move's view).
inline int RecomputedEval() { return evs.RecomputedEval(); }

inline bool LongTests() { return std::getenv("QUARN_LONG_TESTS") != nullptr; }

// FEN positions of the public data (the first four fields of each line,
// a move counter added), at most `limit` per file.
inline std::vector<std::string> DataPositions(size_t limit)
{
    static const char* const tszFile[] = {
        "/perft/perftsuite.epd", "/perft/perft_cpw6.epd", "/perft/perft_special_cw.epd",
        "/perft/perft_double_check_ferdy.epd", "/perft/perft_random_marcel.epd",
        "/bench/stockfish_bench_37.fen", "/bench/stockfish_bench_2017_extra.fen",
    };
    std::vector<std::string> result;
    for (const char* szFile : tszFile) {
        std::ifstream in(std::string(QUARN_DATA_DIR) + szFile);
        std::string line;
        size_t n = 0;
        while (n < limit && std::getline(in, line)) {
            std::istringstream words(line);
            std::string f[4];
            if (!(words >> f[0] >> f[1] >> f[2] >> f[3]))
                continue;
            result.push_back(f[0] + " " + f[1] + " " + f[2] + " " + f[3] + " 0 1");
            n++;
        }
    }
    return result;
}

// Makes a random legal move of the side to move; false when there is none.
inline bool RandomMove(CRandom& rnd)
{
    uint32_t tMoves[MaxMoves];
    int n = GenerateMoves(hmCurrent->player, tMoves);
    while (n > 0) {
        const int i = static_cast<int>(rnd.NextWord() % static_cast<uint32_t>(n));
        const uint32_t m = tMoves[i];
        tMoves[i] = tMoves[--n];
        // Castling through an attacked square is the search's test; skip castling here.
        if (MoveFlags(m) & (MoveKingSide | MoveQueenSide))
            continue;
        MakeMove(m);
        if (!LastMoveIllegal())
            return true;
        UnmakeMove();
    }
    return false;
}

}  // namespace evaltest
