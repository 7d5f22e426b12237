/*
 * Implements the engine-specific console interface. CQuarnUI::Command maps each word of
 * tszCommands, by its index, to a handler. Handlers reach the hash table through the Hash*
 * functions, and the book, tablebase settings, resignation values and name through the
 * CSearchEngine held by reference. Size, pgnbook and losingcapt first call Busy, which refuses
 * while the engine's gear is neither Neutral nor Stopped. ReadPGNBook adds every game of a PGN
 * file to a temporary CBook, trimming each game with CutUnbookableMoves against what is already
 * there, then builds the given simple book from it. LosingCaptureTest loads each EPD position into
 * the low-level board, sorts the positions into two output files and restores the board afterward.
 */
#include "search/quarnui.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "chesslib/book.h"
#include "chesslib/game.h"
#include "chesslib/gamefile.h"
#include "chesslib/movegen.h"
#include "chesslib/notation.h"
#include "chesslib/position.h"
#include "chesslib/simpbook.h"
#include "chesslib/tbaseui.h"
#include "lowlevel/board.h"
#include "lowlevel/chlibcnv.h"
#include "lowlevel/hashtable.h"
#include "lowlevel/movegen.h"
#include "search/evalui.h"
#include "search/lowlevelui.h"
#include "search/quarneng.h"

namespace {

// Terminated by nullptr. The index FindCommand returns for a word is the case label in
// CQuarnUI::Command, so inserting a word shifts every case after it.
const char* const tszCommands[] = {
    "?", "lowlevel", "size", "tblist", "tbdepth", "pgnbook", "eval", "resigneval", "resignplies",
    "name", "losingcapt", nullptr};

// An optional integer parameter: 0 absent, 1 read, -1 not a number.
int ReadOptional(const char* szParams, int& value)
{
    // Only the first word counts; an empty word means no parameter was given.
    const std::string sz = FirstWord(szParams);
    if (sz.empty())
        return 0;
    // A leading sign is skipped for the digit check, but a "+" or "-" alone is not a number.
    size_t i = (sz[0] == '-' || sz[0] == '+') ? 1 : 0;
    if (i >= sz.size())
        return -1;
    // Any non-digit, as in "12abc", rejects the word before value is touched, so the caller's old
    // setting survives.
    for (; i < sz.size(); i++)
        if (sz[i] < '0' || sz[i] > '9')
            return -1;
    value = ReadDecimal(sz.c_str());
    return 1;
}

// Reads an optional integer into a parameter and prints the value.
void IntParameter(const char* szParams, int& param, int minimum, std::ostream& out)
{
    // v starts as the current value, so with no parameter (r == 0) param = v rewrites it unchanged
    // and the value is simply printed.
    int v = param;
    const int r = ReadOptional(szParams, v);
    // Both errors leave param as it was and still print it. For example, "resigneval -3" with
    // minimum 0 prints the error, then the old threshold.
    if (r < 0)
        out << "Error: " << FirstWord(szParams) << " is not a number\n";
    else if (r > 0 && v < minimum)
        out << "Error: the value must be at least " << minimum << "\n";
    else
        param = v;
    out << param << "\n";
}

// Detaches p from its sibling list by fixing whichever link pointed at it: the previous sibling's
// Next, else the parent's Child, else the game's Root. p keeps its Child, so every move below it
// leaves the game with it.
void UnlinkNode(CGame& game, CGameNode* p)
{
    if (p->Prev)
        p->Prev->Next = p->Next;
    else if (p->Parent)
        p->Parent->Child = p->Next;
    else
        game.Root = p->Next;
    if (p->Next)
        p->Next->Prev = p->Prev;
    p->Next = p->Prev = nullptr;
}

// A book entry holds at most CBookEntry::MaxMoves moves and adding one more
// stops the program: cut, with what follows them, the moves of the game that
// would overflow an entry. Lines where both sides erred are not added by the
// book, but what follows them would be, out of reach: cut them as well.
void CutUnbookableMoves(const CBook& book, CGame& game)
{
    // Holds, for each position, the moves this game introduces, keyed by the two hash words.
    // Positions the book lacks still fill up as the game's own variations and transpositions reach
    // them.
    std::map<std::pair<uint32_t, uint32_t>, std::vector<CMove>> pending;
    // Each frame pairs a node with the position before its move. Siblings share that position;
    // children get the position after the move.
    struct CFrame { CGameNode* pNode; CPosition pos; };
    std::vector<CFrame> stack;
    stack.push_back({game.Root, game.Start});
    while (!stack.empty()) {
        CFrame frame = stack.back();
        stack.pop_back();
        CGameNode* p = frame.pNode;
        if (!p)
            continue;
        // Pushed before any check because UnlinkNode clears p->Next, so the later siblings are
        // still visited after p is cut.
        stack.push_back({p->Next, frame.pos});
        if (p->Annotation & AnnBadBad) {
            UnlinkNode(game, p);
            continue;
        }
        uint32_t ul1, ul2;
        frame.pos.HashCode(ul1, ul2);
        const CBookEntry* pEntry = book.Find(ul1, ul2);
        std::vector<CMove>& added = pending[{ul1, ul2}];
        // A move already in the book entry, or already pending for this position, costs no slot.
        bool fKnown = pEntry && pEntry->FindMove(p->Move) >= 0;
        for (const CMove& mv : added)
            fKnown = fKnown || mv.SameMove(p->Move);
        if (!fKnown) {
            // Example: an entry holding MaxMoves - 1 moves with nothing pending accepts one new
            // move. A second, different move from the same position is then cut with its subtree.
            if ((pEntry ? pEntry->Moves : 0) + static_cast<int>(added.size()) >= CBookEntry::MaxMoves) {
                UnlinkNode(game, p);
                continue;
            }
            added.push_back(p->Move);
        }
        // Only kept nodes reach here, so cut lines are never descended into.
        CPosition next = frame.pos;
        next.Play(p->Move);
        stack.push_back({p->Child, next});
    }
}

// The engine's SAN text of a legal engine move in the position.
std::string SANText(const CPosition& pos, uint32_t m)
{
    // The text depends on FindMove: non-zero gives the engine's own text, zero the chesslib SAN
    // style.
    CMove mv = ToCMove(m);
    CMoveGenerator gen(pos);
    if (gen.FindMove(mv) != 0)
        return EngineMoveText(m);
    return MoveToText(mv, StyleSAN);
}

}  // namespace

unsigned long MaxHashBytes()
{
    // What the kernel estimates can be had without swapping (page cache
    // included); failing that, the free pages.
    unsigned long long available = 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    unsigned long long kb;
    // Each line is read as a key and a number, and ignore drops the rest of the line, such as the
    // unit, before the next key. A line that does not parse ends the loop.
    while (meminfo >> key >> kb) {
        if (key == "MemAvailable:") {
            // The number is taken as kilobytes.
            available = kb * 1024;
            break;
        }
        meminfo.ignore(256, '\n');
    }
    if (available == 0) {
        const long pages = sysconf(_SC_AVPHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        if (pages <= 0 || pageSize <= 0)
            return 256UL * 1024 * 1024;   // the system does not say: a modest bound
        available = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
    }
    // Example: 8,000,000 kB gives 8,192,000,000 bytes, and half of that, 4,096,000,000, is
    // returned as is. 16,000,000 kB would give a half of 8,192,000,000, which is capped at
    // 0xFFFFFFFF.
    const unsigned long long half = available / 2;
    return half > 0xFFFFFFFFull ? 0xFFFFFFFFul : static_cast<unsigned long>(half);
}

long ReadPGNBook(const char* szFile, CSimpleBook& simple, std::ostream& out)
{
    auto pFile = OpenPGNFile(szFile);
    if (!pFile)
        return -1;
    out << "." << std::flush;

    CBook book(12);
    CPosition start;
    start.Reset();
    uint32_t ulStart1, ulStart2;
    // The hash of the standard start position; any game whose start hashes differently is skipped.
    start.HashCode(ulStart1, ulStart2);
    long lSkipped = 0;
    const long n = pFile->Count();
    CGame game;
    for (long i = 0; i < n; i++) {
        pFile->Load(i, game);   // what was read of a broken game still counts
        uint32_t ul1, ul2;
        game.Start.HashCode(ul1, ul2);
        if (ul1 != ulStart1 || ul2 != ulStart2) {
            lSkipped++;
            continue;
        }
        // Each game is trimmed against the book as the earlier games left it, so entries those
        // games filled refuse further new moves.
        CutUnbookableMoves(book, game);
        CGameCursor cursor(&game);
        cursor.ToRoot();
        book.AddTree(cursor, 1);
    }
    out << "." << std::flush;

    // The simple book is built once from the whole tree, after every game has been added.
    simple.Build(book);
    out << "." << simple.Bytes() << " bytes\n";
    // Counts skipped games only; games shortened by CutUnbookableMoves are not counted.
    return lSkipped;
}

int LosingCaptureTest(const char* szFile, std::ostream& out)
{
    auto pFile = OpenEPDFile(szFile);
    if (!pFile) {
        out << "Error: impossible to open " << szFile << ".\n";
        return 1;
    }
    // Both output files are created, and truncated, in the working directory before any position
    // is read.
    std::ofstream losing("Losing.epd"), winning("Winning.epd");
    if (!losing || !winning) {
        out << "Error: impossible to create Losing.epd and Winning.epd\n";
        return 1;
    }
    CBoardSnapshot snapshot;
    long lLosing = 0, lWinning = 0, lNone = 0, lSkipped = 0;
    const long n = pFile->Count();
    CGame game;
    for (long i = 0; i < n; i++) {
        // A load that reports non-zero, or an illegal start position, is counted as skipped and
        // nothing is written for it.
        if (pFile->Load(i, game) || !game.Start.IsLegal()) {
            lSkipped++;
            continue;
        }
        const CPosition& pos = game.Start;
        // LoadPosition replaces the low-level board state; the snapshot object declared before the
        // loop restores it after the loop.
        LoadPosition(pos);
        uint32_t capts[MaxMoves];
        // Generated captures are filtered by IsLegalEngineMove below, and mvFirst keeps the first
        // one that passes.
        const int k = GenerateCaptures(hmCurrent->player, capts);
        uint32_t mvLosing = 0, mvFirst = 0;
        for (int j = 0; j < k; j++) {
            if (!IsLegalEngineMove(capts[j]))
                continue;
            if (!mvFirst)
                mvFirst = capts[j];
            // The first legal capture judged losing decides the position's file, and the scan
            // stops there.
            if (IsLosingCapture(capts[j], capts, k)) {
                mvLosing = capts[j];
                break;
            }
        }
        // With no legal capture at all, the position is only counted and written to neither file.
        if (!mvFirst) {
            lNone++;
            continue;
        }
        char szEPD[FENBufferSize];
        pos.GetFEN(szEPD, 1);
        std::ofstream& file = mvLosing ? losing : winning;
        file << szEPD << " bm " << SANText(pos, mvLosing ? mvLosing : mvFirst) << ";\n";
        (mvLosing ? lLosing : lWinning)++;
    }
    snapshot.Restore();
    out << lLosing << " losing, " << lWinning << " winning, " << lNone << " without captures";
    if (lSkipped)
        out << ", " << lSkipped << " unreadable or illegal positions skipped";
    out << "\n";
    // The flush result is the only write check, and the summary above is printed even when it
    // fails.
    if (!losing.flush() || !winning.flush()) {
        out << "Error: could not write Losing.epd or Winning.epd\n";
        return 1;
    }
    return 0;
}

// The engine is held by reference, so it must outlive this interface.
CQuarnUI::CQuarnUI(CConsoleUI* pParentUI, int kindUI, CSearchEngine& engineUI)
    : CConsoleUI(pParentUI, kindUI), engine(engineUI)
{
}

void CQuarnUI::PrintName(std::ostream& out)
{
    out << "Quarn";
}

int CQuarnUI::Busy(std::ostream& out) const
{
    // Any gear other than Neutral or Stopped counts as thinking.
    if (engine.GetGear() != Neutral && engine.GetGear() != Stopped) {
        out << "Error: not while the engine is thinking\n";
        return 1;
    }
    return 0;
}

void CQuarnUI::Size(const char* szParams, std::ostream& out)
{
    const std::string sz = FirstWord(szParams);
    // With no word, bytes is the current size. So "size" alone falls into the same-entry-count
    // branch below and clears a non-empty table rather than reallocating it.
    unsigned long bytes = HashSizeBytes();
    if (!sz.empty()) {
        // The whole word must be a number; one beyond 32 bits is too large
        // anyway, and ReadUnsigned would only saturate it.
        const size_t first = sz[0] == '+' ? 1 : 0;
        if (first >= sz.size() || sz.find_first_not_of("0123456789", first) != std::string::npos) {
            out << "Error: " << sz << " is not a size in bytes\n";
            return;
        }
        bool fHuge = false;
        unsigned long long v = 0;
        // The loop stops at the first prefix above 0xFFFFFFFF, so "5000000000" is flagged huge
        // without overflowing v.
        for (size_t i = first; i < sz.size() && !fHuge; i++) {
            v = v * 10 + static_cast<unsigned>(sz[i] - '0');
            fHuge = v > 0xFFFFFFFFull;
        }
        bytes = fHuge ? 0 : ReadUnsigned(sz.c_str());
        // A size above MaxHashBytes is refused before any allocation, leaving the table as it was.
        if (fHuge || bytes > MaxHashBytes()) {
            out << "Error: not enough memory for " << sz << " bytes; the table is unchanged\n";
            out << "Hash table = " << HashSizeBytes() << " bytes\n";
            return;
        }
    }
    const unsigned long previous = HashSizeBytes();
    // If the entry count would not change, the table is only cleared in place. Sizes below one
    // entry count as one, so 0 bytes compares as one entry.
    if (HashEntries() > 0 && std::max(bytes / sizeof(CHashEntry), 1ul) == HashEntries()) {
        HashClear();
    } else if (HashSetSize(bytes) != 0) {
        // A new block comes zeroed; after a failure the old size is tried
        // again, and one entry is always there to be had.
        out << "Error: could not allocate " << bytes << " bytes; the table keeps its size\n";
        if (HashSetSize(previous) != 0)
            HashSetSize(0);
    }
    out << "Hash table = " << HashSizeBytes() << " bytes\n";
}

void CQuarnUI::PGNBook(const char* szParams, std::ostream& out)
{
    // The whole parameter text, trimmed, is the file name, not just its first word.
    const std::string szFile = TrimmedText(szParams);
    if (szFile.empty()) {
        out << "Error: pgnbook needs a file name\n";
        return;
    }
    const long lSkipped = ReadPGNBook(szFile.c_str(), engine.book, out);
    // -1 from ReadPGNBook means the file did not open; any other count reports skipped games only.
    if (lSkipped < 0)
        out << "Error: impossible to open " << szFile << ".\n";
    else if (lSkipped > 0)
        out << lSkipped << (lSkipped == 1 ? " game" : " games") << " not from the starting position skipped\n";
}

int CQuarnUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    switch (FindCommand(szCmd, tszCommands)) {
    // The base help is printed first, then this interface's own list.
    case 0:  // ?
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "Quarn Commands\n"
               "~~~~~~~~~~~~\n"
               "lowlevel ....... to open the low level function interface\n"
               "size [s] ....... get[set] size of the hash table (in bytes)\n"
               "tblist ......... edit the tablebase list\n"
               "tbdepth ........ set minimal search depth for TB probe\n"
               "pgnbook ........ read an opening book in PGN format\n"
               "eval ........... open the evaluation interface\n"
               "\n"
               "resigneval [n] . get[set] resignation threshold (0 = do not resign)\n"
               "resignplies .... get[set] number of plies to accept resignation\n"
               "\n"
               "name [name] .... get[set] engine name\n"
               "\n"
               "losingcapt <f> . run the losing-capture test of epd file <f>\n"
               "\n";
        break;
    case 1:  // lowlevel
        // lowlevel and eval open child interfaces on the engine through CreateChild. tblist
        // instead runs a modal list editor in place until it returns.
        CreateChild(std::make_unique<CLowLevelUI>(this, Child, &engine), in, out);
        break;
    case 2:  // size
        if (!Busy(out))
            Size(szParams, out);
        break;
    case 3: {  // tblist
        CTBListUI ui(this, Modal, &engine.tbList);
        ui.Run(in, out);
        break;
    }
    case 4:  // tbdepth
        // tbdepth, resigneval and resignplies all go through IntParameter with minimum 0.
        IntParameter(szParams, engine.tbdepth, 0, out);
        break;
    case 5:  // pgnbook
        if (!Busy(out))
            PGNBook(szParams, out);
        break;
    case 6:  // eval
        CreateChild(std::make_unique<CEvaluationUI>(this, Child, &engine), in, out);
        break;
    case 7:  // resigneval
        IntParameter(szParams, engine.resigneval, 0, out);
        break;
    case 8:  // resignplies
        IntParameter(szParams, engine.resignplies, 0, out);
        break;
    case 9: {  // name
        // An empty name leaves the current one and only prints it.
        const std::string szName = TrimmedText(szParams);
        if (!szName.empty())
            engine.name = szName;
        out << engine.name << "\n";
        break;
    }
    case 10: {  // losingcapt
        const std::string szFile = TrimmedText(szParams);
        // The missing-name error comes before Busy, so it is printed even while the engine thinks.
        if (szFile.empty())
            out << "Error: losingcapt needs an EPD file name\n";
        else if (!Busy(out))
            LosingCaptureTest(szFile.c_str(), out);
        break;
    }
    default:
        // Unknown words go to the base interface, whose result is returned; every command handled
        // here returns Continue.
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
    return Continue;
}

std::unique_ptr<CConsoleUI> CreateSpecialUI(CConsoleUI* pParent, CSearchEngine& engine)
{
    return std::make_unique<CQuarnUI>(pParent, CConsoleUI::Modal, engine);
}
