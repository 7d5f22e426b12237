/*
 * Reads and writes numbered games in PGN and EPD files through CGameFile, which tracks the index
 * of the next game and a game count found lazily. Seek moves forward by skipping games with
 * ReadNext(nullptr, nullptr), and rewinds when the target lies behind or a write came between.
 * CPGNFile reads through a PGN lexer on the shared stream and writes with WritePGN. CEPDFile reads
 * one position line per game and turns it into a game with ReadEPDLine: a start position plus
 * first-level moves from the line's "bm" and "am" operations. Saving appends at the end and sets
 * fMustRewind, so the next seek or count starts again from the first game.
 */
#include "chesslib/gamefile.h"

#include <cstring>
#include <vector>

#include "chesslib/game.h"
#include "chesslib/movegen.h"
#include "chesslib/notation.h"

CGameFile::CGameFile(std::unique_ptr<std::fstream> pFile)
    : pStream(std::move(pFile)), lNext(0), lCount(-1)
{
}

CGameFile::~CGameFile() = default;

void CGameFile::Rewind()
{
    // Clears the end-of-file and fail states that reading to the end leaves; without this the seek
    // and every later read would do nothing.
    pStream->clear();
    pStream->seekg(0, std::ios::beg);
    lNext = 0;
    fMustRewind = 0;
    // Lets the reader drop state tied to the old position: the PGN lexer restarts, and the EPD
    // reader checks the first line for its marker again.
    OnRewind();
}

int CGameFile::Seek(long index)
{
    // An index at or past a known count fails without reading; while the count is still -1, only
    // reading can tell.
    if (index < 0 || (lCount >= 0 && index >= lCount))
        return 1;
    // The stream only reads forward, so a target behind the next game, or any read after a save,
    // starts over from game 0. For example, with lNext 5 and index 2: rewind, then skip games 0
    // and 1.
    if (index < lNext || fMustRewind)
        Rewind();
    while (lNext < index) {
        // Running out of games while skipping fixes the count at the number of games passed.
        if (ReadNext(nullptr, nullptr) == ReadNoGame) {
            lCount = lNext;
            return 1;
        }
        lNext++;
    }
    return 0;
}

long CGameFile::Count()
{
    // The file is read through only once; later calls return the stored count. Because lNext is
    // left at the end, the next Seek to any valid index rewinds.
    if (lCount < 0) {
        if (fMustRewind)
            Rewind();
        // Counting goes on from lNext, so games already passed are counted through lNext and are
        // not read again.
        while (ReadNext(nullptr, nullptr) != ReadNoGame)
            lNext++;
        lCount = lNext;
    }
    return lCount;
}

int CGameFile::Load(long index, CGame& game)
{
    pszLastError = nullptr;
    if (Seek(index)) {
        pszLastError = "no such game";
        return 1;
    }
    // A ReadError still advances lNext, because the reader has consumed that game; this keeps the
    // index in step with the stream.
    int result = ReadNext(&game, nullptr);
    if (result == ReadNoGame) {
        // Seek reached this index, but no game starts here, so the file has exactly lNext games.
        lCount = lNext;
        pszLastError = "no such game";
        return 1;
    }
    lNext++;
    return result == ReadOK ? 0 : 1;
}

// Works like Load but fills only the roster, and never sets pszLastError when the seek fails.
int CGameFile::LoadRoster(long index, CSevenTagRoster& roster)
{
    if (Seek(index))
        return 1;
    int result = ReadNext(nullptr, &roster);
    if (result == ReadNoGame) {
        lCount = lNext;
        return 1;
    }
    lNext++;
    return result == ReadOK ? 0 : 1;
}

std::fstream& CGameFile::StreamForSaving()
{
    pStream->clear();
    // Writing always appends. The read position is given up, which fMustRewind records.
    pStream->seekp(0, std::ios::end);
    // The stream's one position is now at the end: the next read starts
    // again from the beginning.
    fMustRewind = 1;
    return *pStream;
}

int CGameFile::FinishSaving()
{
    pStream->flush();
    int result = pStream->good() ? 0 : 1;
    // After a good write, a known count grows by one. After a failed write the count becomes
    // unknown again, so the next Count reads the file.
    if (result == 0 && lCount >= 0)
        lCount++;
    else
        lCount = -1;
    return result;
}

namespace {

std::unique_ptr<std::fstream> OpenStream(const char* szName)
{
    // Tries read-write first and falls back to read-only; Save on a read-only file fails when its
    // write or flush leaves the stream not good.
    auto pFile = std::make_unique<std::fstream>(szName, std::ios::in | std::ios::out | std::ios::binary);
    if (!pFile->is_open())
        pFile = std::make_unique<std::fstream>(szName, std::ios::in | std::ios::binary);
    if (!pFile->is_open())
        return nullptr;
    // A directory opens like a file but cannot be read: it is refused here as
    // a file that cannot be opened is.
    pFile->peek();
    if (pFile->bad())
        return nullptr;
    // Clears the end-of-file state that peek leaves on an empty file, so an empty file opens as a
    // file with no games.
    pFile->clear();
    return pFile;
}

// ------------------------------------------------------------------ PGN

class CPGNFile : public CGameFile {
public:
    explicit CPGNFile(std::unique_ptr<std::fstream> pFile)
        : CGameFile(std::move(pFile)), lex(*pStream)
    {
    }

    int Save(const CGame& game) override
    {
        std::fstream& out = StreamForSaving();
        if (!out.good())
            return 1;
        WritePGN(out, game, 0);
        // The extra newline leaves a blank line between this game and the next one appended.
        out << "\n";
        return FinishSaving();
    }

protected:
    int ReadNext(CGame* pGame, CSevenTagRoster* pRoster) override
    {
        CSevenTagRoster scratch;
        // Picks the roster target: the caller's roster, none when a whole game is read, or a
        // throwaway roster when the game is only being skipped.
        int result = ReadPGNGame(lex, pGame, pRoster ? pRoster : pGame ? nullptr : &scratch);
        if (result != ReadOK)
            pszLastError = lex.pszReason;
        return result;
    }

    void OnRewind() override { lex.Restart(); }

private:
    CPGNLexer lex;
};

// ------------------------------------------------------------------ EPD

class CEPDFile : public CGameFile {
public:
    explicit CEPDFile(std::unique_ptr<std::fstream> pFile) : CGameFile(std::move(pFile)) {}

    int Save(const CGame& game) override
    {
        std::fstream& out = StreamForSaving();
        if (!out.good())
            return 1;
        char sz[FENBufferSize];
        game.Start.GetFEN(sz, 1);
        out << sz << "\n";
        return FinishSaving();
    }

protected:
    int ReadNext(CGame* pGame, CSevenTagRoster* pRoster) override
    {
        for (;;) {
            // A failed getline is the end of the file: there are no more records.
            if (!std::getline(*pStream, line))
                return ReadNoGame;
            if (fFirstLine) {
                fFirstLine = 0;
                // Only the file's first line is checked for this three-byte prefix, which is
                // removed before the line is parsed.
                if (line.compare(0, 3, "\xEF\xBB\xBF") == 0)
                    line.erase(0, 3);
            }
            // Removes the carriage return that lines ending in "\r\n" keep after getline.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            unsigned char c = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
            // A line is a record only if it starts with a letter, a digit or '/'. Empty lines and
            // lines that start with a space or a sign such as '#' are skipped.
            if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/')
                break;
        }
        // Skipping needs only the record to be found, not parsed.
        if (!pGame && !pRoster)
            return ReadOK;
        // A roster-only read still parses into a scratch game, because the roster (the id as
        // Event) comes out of ReadEPDLine.
        CGame scratch;
        CGame& game = pGame ? *pGame : scratch;
        // unreadBestMove is rewritten by every parsed read, including roster-only ones.
        int result = ReadEPDLine(line.c_str(), game, &unreadBestMove);
        if (pRoster)
            *pRoster = game.Roster;
        if (result)
            pszLastError = "position not understood";
        return result ? ReadError : ReadOK;
    }

    void OnRewind() override { fFirstLine = 1; }

private:
    std::string line;
    int fFirstLine = 1;
};

// The EPD operations after the four position fields: opcode and operands up
// to ";", quoted operands kept whole. Numbers standing alone (the move
// counters of six-field lines) are skipped.
struct COperation {
    std::string opcode;
    std::vector<std::string> operands;
    std::vector<char> tfQuoted;     // by operand: written as a quoted string
};

// Splits the operations text at ';' and whitespace. For example, `bm Nf3 Qd2; id "a b";` gives bm
// with two operands and id with one quoted operand, "a b".
std::vector<COperation> ReadOperations(const char* p)
{
    std::vector<COperation> ops;
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == ';')
            p++;
        if (!*p)
            break;
        const char* pWord = p;
        while (*p && *p != ' ' && *p != '\t' && *p != ';')
            p++;
        std::string opcode(pWord, p);
        // Only this one word is dropped, so the counters "0 1" are skipped as two separate numeric
        // words.
        if (opcode[0] >= '0' && opcode[0] <= '9')
            continue;
        COperation op;
        op.opcode = opcode;
        for (;;) {
            while (*p == ' ' || *p == '\t')
                p++;
            if (!*p || *p == ';')
                break;
            std::string operand;
            op.tfQuoted.push_back(*p == '"');
            if (*p == '"') {
                p++;
                while (*p && *p != '"') {
                    // A backslash keeps the character after it. A backslash at the very end of the
                    // line is kept itself.
                    if (*p == '\\' && p[1])
                        p++;
                    operand.push_back(*p++);
                }
                // A quote with no closing mark runs to the end of the line.
                if (*p == '"')
                    p++;
            } else {
                while (*p && *p != ' ' && *p != '\t' && *p != ';')
                    operand.push_back(*p++);
            }
            op.operands.push_back(operand);
        }
        ops.push_back(op);
    }
    return ops;
}

// Text without its check, mate and annotation signs.
std::string Bare(const std::string& s)
{
    size_t n = s.size();
    // Strips every trailing sign: "Qxf7#" becomes "Qxf7" and "e4!?" becomes "e4".
    while (n > 0 && std::strchr("+#!?", s[n - 1]))
        n--;
    return s.substr(0, n);
}

// The legal move with this SAN text; suites often leave out the check
// sign, so a text that matches no move exactly is compared without signs.
int FindMoveInSuite(const CPosition& pos, const std::string& word, CMove& mv)
{
    CMoveGenerator gen(pos);
    if (gen.FindMoveByText(word.c_str(), mv) == 0)
        return 0;
    std::string bare = Bare(word);
    char sz[MoveTextSize];
    // Fallback: each legal move's SAN, without signs, is compared with the word without signs; the
    // first match wins.
    for (CMoveNode* p = gen.GenerateAnnotated(); p; p = p->pNext) {
        MoveToText(p->mv, StyleSAN, sz);
        if (Bare(sz) == bare) {
            mv = p->mv;
            return 0;
        }
    }
    return 1;
}

}  // namespace

int ReadEPDLine(const char* szLine, CGame& game, std::string* pUnreadBest)
{
    if (pUnreadBest)
        pUnreadBest->clear();
    // Resetting first means a line whose position fails to read still leaves a game with the
    // default roster and standard start, plus its id.
    game.Reset();
    // Past the four position fields
    const char* p = szLine;
    // Skips the four space-separated position fields; the rest of the line holds the operations.
    for (int field = 0; field < 4 && *p; field++) {
        while (*p == ' ')
            p++;
        while (*p && *p != ' ')
            p++;
    }
    // The id names the record even when its position cannot be read, so that
    // lists and error reports can tell which record it was.
    std::vector<COperation> ops = ReadOperations(p);
    for (const COperation& op : ops)
        if (op.opcode == "id" && !op.operands.empty() && op.tfQuoted[0])
            game.Roster.SetEvent(op.operands[0].c_str());
    CPosition pos;
    // The whole line is given to SetFEN. On failure, the Event may already hold the id, but the
    // tree is empty.
    if (pos.SetFEN(szLine, 1))
        return 1;
    // SetStart clears the tree, so the moves below all come from this line.
    game.SetStart(pos);
    CGameCursor cursor(&game);
    // All "bm" operations are handled before any "am" operation, whatever their order in the line.
    for (const char* szOp : {"bm", "am"})
        for (const COperation& op : ops) {
            if (op.opcode != szOp)
                continue;
            for (const std::string& word : op.operands) {
                CMove mv;
                if (FindMoveInSuite(pos, word, mv)) {
                    // Keeps only the first unreadable "bm" word; unreadable "am" words are dropped
                    // silently.
                    if (pUnreadBest && szOp[0] == 'b' && pUnreadBest->empty())
                        *pUnreadBest = word;
                    continue;
                }
                CGameNode* pNode = cursor.AddMove(mv);
                // Avoid moves get Annotation 2 and best moves 0. The console "epd" command writes
                // only first-level moves with NAG 0 after "bm", so avoid moves are not written.
                pNode->Annotation = szOp[0] == 'a' ? 2 : 0;
            }
        }
    return 0;
}

std::unique_ptr<CGameFile> OpenPGNFile(const char* szName)
{
    auto pStream = OpenStream(szName);
    if (!pStream)
        return nullptr;
    return std::make_unique<CPGNFile>(std::move(pStream));
}

std::unique_ptr<CGameFile> OpenEPDFile(const char* szName)
{
    auto pStream = OpenStream(szName);
    if (!pStream)
        return nullptr;
    return std::make_unique<CEPDFile>(std::move(pStream));
}
