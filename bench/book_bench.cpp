// Opening book from a PGN collection: reads every game, adds it to a book
// as the Book interface's `readpgn` does, prunes it with `reachable` and
// compresses it into the simplified book, timing each stage.
//     book_bench [directory]       (default: the public masters collection)
// A position meeting its 21st distinct move would end the library's add with
// a fatal error; the bench adds the games itself with the same rules and
// counts those moves instead of adding them.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "chesslib/book.h"
#include "chesslib/game.h"
#include "chesslib/pgn.h"
#include "chesslib/simpbook.h"

namespace {

// Each stage is timed on the wall clock and in processor time: on a shared
// machine the second is the one that compares between runs.
struct CStopwatch {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();

    std::string Text() const
    {
        double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        double c = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
        return std::to_string(w) + " s wall, " + std::to_string(c) + " s cpu";
    }
    double Cpu() const { return static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC; }
};

long PeakKB()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

struct CCounts {
    long games = 0;
    long refused = 0;
    long nonStandardStart = 0;
    long nodes = 0;
    long limitHits = 0;          // moves a full entry could not take
    std::vector<std::string> limitPositions;
};

// The library's add walk, with the entry-full case counted instead of fatal.
void AddGame(CBook& book, CGame& game, CCounts& counts)
{
    struct CFrame {
        const CGameNode* pNode;
        CPosition pos;
    };
    std::vector<CFrame> stack;
    stack.push_back({game.Root, game.Start});
    while (!stack.empty()) {
        CFrame& frame = stack.back();
        const CGameNode* pNode = frame.pNode;
        if (!pNode) {
            stack.pop_back();
            continue;
        }
        frame.pNode = pNode->Next;
        CPosition pos = frame.pos;
        counts.nodes++;
        if (!(pNode->Annotation & AnnBadBad)) {
            CBookEntry* pEntry = book.Find(pos);
            if (!pEntry)
                pEntry = book.Create(pos);
            if (pEntry->FindMove(pNode->Move) < 0 && pEntry->Moves == CBookEntry::MaxMoves) {
                counts.limitHits++;
                if (counts.limitPositions.size() < 5) {
                    char sz[FENBufferSize];
                    pos.GetFEN(sz, 0);
                    counts.limitPositions.push_back(sz);
                }
            } else {
                pEntry->AddMove(pNode->Move, static_cast<uint8_t>(pNode->Annotation & 255));
            }
        }
        pos.Play(pNode->Move);
        stack.push_back({pNode->Child, pos});
    }
}

// Good moves in entries the starting position does not reach through book
// moves: each one would make the simplified book's build fatal.
long UnreachableGoodMoves(CBook& book, std::vector<CBookEntry*>& tpUnreached)
{
    book.ClearMarks(CBookEntry::MarkVisited);
    std::vector<CPosition> stack(1);
    stack[0].Reset();
    while (!stack.empty()) {
        CPosition pos = stack.back();
        stack.pop_back();
        CBookEntry* pEntry = book.Find(pos);
        if (!pEntry || (pEntry->Marks & CBookEntry::MarkVisited))
            continue;
        pEntry->Marks |= CBookEntry::MarkVisited;
        for (int i = 0; i < pEntry->Moves; i++) {
            CPosition next = pos;
            next.Play(pEntry->tmv[i]);
            stack.push_back(next);
        }
    }
    long n = 0;
    tpUnreached.clear();
    book.ForEachEntry([&](CBookEntry& entry) {
        if (!(entry.Marks & CBookEntry::MarkVisited) && entry.CountGoodMoves() > 0) {
            n += entry.CountGoodMoves();
            tpUnreached.push_back(&entry);
        }
    });
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    std::filesystem::path dir = argc > 1 ? argv[1] : QUARN_DATA_DIR "/masters";
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(dir, ec))
        if (item.path().extension() == ".pgn")
            files.push_back(item.path());
    if (ec || files.empty()) {
        std::cerr << "No PGN files in " << dir << "\n";
        return 1;
    }
    std::sort(files.begin(), files.end());

    CBook book(10);
    CCounts counts;
    CPosition start;
    start.Reset();
    CStopwatch t0;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        CPGNLexer lex(in);
        CGame game;
        for (;;) {
            int r = ReadPGNGame(lex, &game, nullptr);
            if (r == 2)
                break;
            counts.games++;
            if (r == 1)
                counts.refused++;      // what was read before the fault is added
            if (!game.Start.IsEqual(start))
                counts.nonStandardStart++;
            AddGame(book, game, counts);
        }
    }
    std::string tAdd = t0.Text();
    double cpuAdd = t0.Cpu();
    long entries = book.GetEntries();
    long good = book.CountGoodMoves();

    CStopwatch t1;
    book.Reachable();
    std::string tReach = t1.Text();
    long goodAfter = book.CountGoodMoves();

    std::vector<CBookEntry*> tpUnreached;
    long unreachable = UnreachableGoodMoves(book, tpUnreached);
    // The library would stop here with "lIndex != lSize"; the bench drops
    // those moves so that the build can be timed.
    for (CBookEntry* pEntry : tpUnreached)
        for (int i = pEntry->Moves - 1; i >= 0; i--)
            if (pEntry->tNAG[i] == 0)
                pEntry->RemoveMove(i);

    CStopwatch t2;
    CSimpleBook simple;
    simple.Build(book);
    std::string tSimple = t2.Text();

    CBookEntry found;
    auto t3 = std::chrono::steady_clock::now();
    simple.Lookup(start, found);
    double tLookup = std::chrono::duration<double>(std::chrono::steady_clock::now() - t3).count();

    std::cout << "Files:                 " << files.size() << "\n"
              << "Games:                 " << counts.games << " (" << counts.refused
              << " refused part-way, " << counts.nonStandardStart << " from a set-up position)\n"
              << "Nodes added:           " << counts.nodes << "\n"
              << "Read and add:          " << tAdd << " (" << counts.games / cpuAdd << " games per cpu s)\n"
              << "Entries:               " << entries << "\n"
              << "Good moves:            " << good << "\n"
              << "Memory figure:         " << book.MemoryUsed() << " bytes (" << (1L << book.Bits)
              << " buckets)\n"
              << "21st-move hits:        " << counts.limitHits << "\n";
    for (const auto& sz : counts.limitPositions)
        std::cout << "    " << sz << "\n";
    std::cout << "Reachable:             " << tReach << ", good moves after: " << goodAfter << "\n"
              << "Unreachable good moves: " << unreachable << " in " << tpUnreached.size()
              << " entries (fatal for the simplified book; dropped here)\n"
              << "Simplified book:       " << tSimple << ", " << simple.lSize << " records, "
              << simple.Bytes() << " bytes\n"
              << "Start position lookup: " << found.Moves << " moves in " << tLookup * 1e6 << " us\n"
              << "Peak memory:           " << PeakKB() / 1024 << " MB\n";
    return 0;
}
