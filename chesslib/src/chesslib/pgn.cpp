#include "chesslib/pgn.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <istream>
#include <ostream>
#include <vector>

#include "chesslib/game.h"
#include "chesslib/movegen.h"
#include "chesslib/notation.h"

const char* const tszResult[4] = {"0-1", "1/2-1/2", "1-0", "*"};
const char* const tszTagName[9] = {"Event", "Site", "Date", "Round", "White",
                                   "Black", "Result", "SetUp", "FEN"};
const char* const tszTokenName[15] = {
    "TOK_BOF", "TOK_EOF", "TOK_String", "TOK_Integer", "TOK_Period",
    "TOK_GameTermination", "TOK_TagOpen", "TOK_TagClose", "TOK_RAVOpen",
    "TOK_RAVClose", "TOK_ReservedOpen", "TOK_ReservedClose", "TOK_NAG",
    "TOK_Symbol", "TOK_Comment"};

namespace {

const char* const tszNAG[7] = {"", "!", "?", "!!", "??", "!?", "?!"};
constexpr int kEOF = std::char_traits<char>::eof();

void CopyField(char* szDest, int size, const char* szSource)
{
    if (!szSource)
        szSource = "";
    std::strncpy(szDest, szSource, size - 1);
    szDest[size - 1] = 0;
}

// Leading digits of the first `length` characters; 0 when there are none.
int ReadPart(const char* sz, int length)
{
    int v = 0, sign = 1, k = 0;
    if (k < length && sz[k] == '-') {
        sign = -1;
        k++;
    }
    for (; k < length && sz[k] >= '0' && sz[k] <= '9'; k++)
        v = v * 10 + (sz[k] - '0');
    return sign * v;
}

// Today, read once: every new roster starts with it and games are read by
// the thousand.
struct CToday {
    int day, month, year;
    CToday()
    {
        std::time_t t = std::time(nullptr);
        std::tm tmNow{};
        localtime_r(&t, &tmNow);
        day = tmNow.tm_mday;
        month = tmNow.tm_mon + 1;
        year = tmNow.tm_year + 1900;
    }
};

const CToday& Today()
{
    static const CToday today;
    return today;
}

}  // namespace

// ---------------------------------------------------------------------------
// Seven Tag Roster

CSevenTagRoster::CSevenTagRoster()
{
    Reset();
}

void CSevenTagRoster::Reset()
{
    Event[0] = Site[0] = Round[0] = White[0] = Black[0] = 0;
    Day = Today().day;
    Month = Today().month;
    Year = Today().year;
    Result = ResultUnknown;
}

void CSevenTagRoster::SetEvent(const char* sz) { CopyField(Event, EventSize, sz); }
void CSevenTagRoster::SetSite(const char* sz) { CopyField(Site, SiteSize, sz); }
void CSevenTagRoster::SetRound(const char* sz) { CopyField(Round, RoundSize, sz); }
void CSevenTagRoster::SetWhite(const char* sz) { CopyField(White, PlayerSize, sz); }
void CSevenTagRoster::SetBlack(const char* sz) { CopyField(Black, PlayerSize, sz); }

void CSevenTagRoster::ParseDate(const char* sz)
{
    int length = static_cast<int>(std::strlen(sz));
    Year = ReadPart(sz, length < 4 ? length : 4);
    Month = length >= 6 ? ReadPart(sz + 5, length >= 7 ? 2 : 1) : 0;
    Day = length >= 9 ? ReadPart(sz + 8, length >= 10 ? 2 : 1) : 0;
}

void CSevenTagRoster::DateText(char* szBuffer) const
{
    char szYear[16], szMonth[16], szDay[16];
    if (Year) std::snprintf(szYear, sizeof szYear, "%04d", static_cast<int>(Year));
    else std::strcpy(szYear, "????");
    if (Month) std::snprintf(szMonth, sizeof szMonth, "%02d", static_cast<int>(Month));
    else std::strcpy(szMonth, "??");
    if (Day) std::snprintf(szDay, sizeof szDay, "%02d", static_cast<int>(Day));
    else std::strcpy(szDay, "??");
    std::snprintf(szBuffer, DateTextSize, "%s.%s.%s", szYear, szMonth, szDay);
}

int CSevenTagRoster::SetResultText(const char* sz)
{
    for (int k = 0; k < 4; k++)
        if (std::strcmp(sz, tszResult[k]) == 0) {
            Result = k;
            return 0;
        }
    return 1;
}

const char* CSevenTagRoster::ResultText() const
{
    return Result >= 0 && Result <= 3 ? tszResult[Result] : tszResult[ResultUnknown];
}

// ---------------------------------------------------------------------------
// Lexer

CPGNLexer::CPGNLexer(std::istream& inStream)
    : Token(TOK_BOF), Value(0), fTruncated(0), pszReason(nullptr),
      fReadError(0), pBuf(inStream.rdbuf()), in(inStream), tRing{}, nRead(0), fAtStart(1)
{
}

void CPGNLexer::Restart()
{
    pBuf = in.rdbuf();
    Token = TOK_BOF;
    Value = 0;
    Text.clear();
    fTruncated = 0;
    fReadError = 0;
    nRead = 0;
    fAtStart = 1;
}

void CPGNLexer::OnReadError()
{
    fReadError = 1;
    pBuf = nullptr;
    in.setstate(std::ios::badbit);
}

// A file buffer reports a read error (a directory, a failing device) by
// throwing; the stream would have caught it, but the lexer reads the buffer
// itself. The input then ends here, and the reader says why.
int CPGNLexer::Peek()
{
    if (!pBuf)
        return kEOF;
    try {
        return pBuf->sgetc();
    } catch (...) {
        OnReadError();
        return kEOF;
    }
}

int CPGNLexer::Get()
{
    if (!pBuf)
        return kEOF;
    int c;
    try {
        c = pBuf->sbumpc();
    } catch (...) {
        OnReadError();
        return kEOF;
    }
    if (c != kEOF) {
        tRing[nRead % RingSize] = static_cast<char>(c);
        nRead++;
    }
    return c;
}

void CPGNLexer::SkipLine()
{
    for (int c = Peek(); c != kEOF && c != '\n'; c = Peek())
        Get();
}

namespace {

inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }
inline bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsSymbolChar(int c)
{
    return IsLetter(c) || IsDigit(c) || c == '#' || c == '+' || c == '-' || c == ':' ||
           c == '=' || c == '_';
}

}  // namespace

int CPGNLexer::NextToken()
{
    Text.clear();
    Value = 0;
    fTruncated = 0;
    if (fAtStart) {
        // The first line of the input is a line start too.
        fAtStart = 0;
        if (Peek() == '%')
            SkipLine();
    }
    for (;;) {
        int c = Get();
        switch (c) {
        case kEOF:
            return Token = TOK_EOF;
        case '\n':
            if (Peek() == '%')
                SkipLine();
            continue;
        case ';':
            SkipLine();
            continue;
        case '[': return Token = TOK_TagOpen;
        case ']': return Token = TOK_TagClose;
        case '(': return Token = TOK_RAVOpen;
        case ')': return Token = TOK_RAVClose;
        case '<': return Token = TOK_ReservedOpen;
        case '>': return Token = TOK_ReservedClose;
        case '.': return Token = TOK_Period;
        case '"':
            for (;;) {
                c = Get();
                if (c == '\\')
                    c = Get();   // taken literally, quotes included
                else if (c == '"')
                    break;
                if (c == kEOF) {
                    fTruncated = 1;
                    return Token = TOK_EOF;
                }
                Text.push_back(static_cast<char>(c));
            }
            return Token = TOK_String;
        case '{':
            for (;;) {
                c = Get();
                if (c == kEOF) {
                    fTruncated = 1;
                    return Token = TOK_EOF;
                }
                if (c == '}')
                    break;
                if (c == '\r') {
                    // A CRLF line end is one newline.
                    if (Peek() == '\n')
                        Get();
                    c = ' ';
                } else if (c == '\n')
                    c = ' ';
                Text.push_back(static_cast<char>(c));
            }
            return Token = TOK_Comment;
        case '$':
            Value = -1;
            return Token = TOK_NAG;
        case '!':
            Value = 1;
            if (Peek() == '!') { Get(); Value = 3; }
            else if (Peek() == '?') { Get(); Value = 5; }
            return Token = TOK_NAG;
        case '?':
            Value = 2;
            if (Peek() == '?') { Get(); Value = 4; }
            else if (Peek() == '!') { Get(); Value = 6; }
            return Token = TOK_NAG;
        case '*':
            Value = ResultUnknown;
            return Token = TOK_GameTermination;
        default:
            break;
        }
        if (IsDigit(c)) {
            if (c == '1' && Peek() == '-') {
                Get();
                if (Peek() == '0') Get();
                Value = ResultWhiteWins;
                return Token = TOK_GameTermination;
            }
            if (c == '1' && Peek() == '/') {
                Get();
                for (const char* pszRest = "2-1/2"; *pszRest && Peek() == *pszRest; pszRest++)
                    Get();
                Value = ResultDraw;
                return Token = TOK_GameTermination;
            }
            if (c == '0' && Peek() == '-') {
                Get();
                if (Peek() == '0') {
                    // Castling written with zeros ("0-0", "0-0-0") is a move,
                    // not the result 0-1: read it as the letter form.
                    Get();
                    Text = "O-O";
                    if (Peek() == '-') {
                        Get();
                        Text += '-';
                        if (Peek() == '0') {
                            Get();
                            Text += 'O';
                        }
                    }
                    while (IsSymbolChar(Peek()))
                        Text.push_back(static_cast<char>(Get()));
                    return Token = TOK_Symbol;
                }
                if (Peek() == '1') Get();
                Value = ResultBlackWins;
                return Token = TOK_GameTermination;
            }
            Value = c - '0';
            while (IsDigit(Peek())) {
                int d = Get() - '0';
                Value = Value > 100000000 ? Value : Value * 10 + d;
            }
            return Token = TOK_Integer;
        }
        if (IsLetter(c)) {
            Text.push_back(static_cast<char>(c));
            while (IsSymbolChar(Peek()))
                Text.push_back(static_cast<char>(Get()));
            return Token = TOK_Symbol;
        }
        // Anything else, blanks included, separates tokens.
    }
}

void CPGNLexer::SnapshotError(const char* pszWhy)
{
    pszReason = pszWhy;
    sReport.clear();
    long first = nRead > RingSize ? nRead - RingSize : 0;
    for (long k = first; k < nRead; k++)
        sReport.push_back(tRing[k % RingSize]);
    sReport += "\nToken : ";
    sReport += Token >= 0 && Token < 15 ? tszTokenName[Token] : "?";
    sReport += "\nValue : ";
    sReport += std::to_string(Value);
    sReport += "\nString : ";
    sReport += Text;
    sReport += "\n";
}

void CPGNLexer::PrintError(std::ostream& out) const
{
    out << sReport;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

enum { ReadOK = 0, ReadError = 1, ReadNoGame = 2 };

// Deeper FBK trees than this are taken for damaged files.
constexpr size_t MaxFBKBranches = 100000;

// On a number: whether it opens a game without tags, that is a move number
// and a move that can be played from the standard start. Text between games
// ("Round 3 of the club championship") starts nothing. The lexer is left on
// the move, or on the token that showed there was no game.
bool BeginsTaglessGame(CPGNLexer& lex)
{
    int t = lex.NextToken();
    while (t == TOK_Period)
        t = lex.NextToken();
    if (t != TOK_Symbol)
        return false;
    CPosition start;
    start.Reset();
    CMove mv;
    return ParseSAN(start, lex.Text.c_str(), mv) == 0;
}

// After "[": the name and the value; the lexer is left on the token after
// "]". 1 when the input ends inside the tag.
int ReadTag(CPGNLexer& lex, std::string& name, std::string& value)
{
    name.clear();
    value.clear();
    int fName = 0;
    for (;;) {
        int t = lex.NextToken();
        if (t == TOK_EOF)
            return 1;
        if (t == TOK_TagClose) {
            lex.NextToken();
            return 0;
        }
        if (t == TOK_TagOpen)
            return 0;   // a "]" is missing: the next tag has begun
        if (t == TOK_Symbol && !fName) {
            name = lex.Text;
            fName = 1;
        } else if (t == TOK_String)
            value = lex.Text;
    }
}

// The rest of the movetext, by its tokens only: the game ends at a result
// outside all variations, at the next tag or at the end of input. Games are
// delimited the same way whether they are read, refused or skipped, so that
// game numbers in a file never depend on how a game was read.
void SkipMovetext(CPGNLexer& lex, int depth)
{
    for (int t = lex.Token;; t = lex.NextToken()) {
        switch (t) {
        case TOK_EOF:
        case TOK_TagOpen:
            return;
        case TOK_GameTermination:
            if (depth == 0)
                return;
            break;
        case TOK_RAVOpen:
            depth++;
            break;
        case TOK_RAVClose:
            if (depth > 0) depth--;
            break;
        default:
            break;
        }
    }
}

struct CLevel {
    CGameCursor cursor;
    CPosition   posPrev;    // before the last move played at this level
    int         fPlayed;
    CGameNode*  pTail;      // a sibling of that move, as near the last as known
};

int IsLegalCastling(const CPosition& pos, const CMove& mv)
{
    CMoveGenerator gen(pos);
    for (CMoveNode* p = gen.GenerateLegal(); p; p = p->pNext)
        if (p->mv.SameMove(mv))
            return 1;
    return 0;
}

// Movetext from the lexer's current token. ReadOK or ReadError (the report
// taken); the lexer is left on the token that ended the game.
int ReadMovetext(CPGNLexer& lex, CGame& game)
{
    // Variations are read with an explicit stack of cursors, so any nesting
    // depth reads without deepening the call stack.
    std::vector<CLevel> levels;
    levels.push_back(CLevel{CGameCursor(&game), game.Start, 0, nullptr});
    auto fail = [&](const char* pszWhy) {
        lex.SnapshotError(pszWhy);
        SkipMovetext(lex, static_cast<int>(levels.size()) - 1);
        return ReadError;
    };
    for (int t = lex.Token;; t = lex.NextToken()) {
        CLevel& level = levels.back();
        switch (t) {
        case TOK_Symbol: {
            CMove mv;
            if (ParseSAN(level.cursor.pos, lex.Text.c_str(), mv))
                return fail("move not understood");
            if ((mv.Special == SpecialKingSide || mv.Special == SpecialQueenSide) &&
                !IsLegalCastling(level.cursor.pos, mv))
                return fail("castling not possible");
            level.posPrev = level.cursor.pos;
            level.pTail = level.cursor.AddMove(mv);
            level.cursor.Forward();
            level.fPlayed = 1;
            break;
        }
        case TOK_NAG: {
            long nag = lex.Value;
            if (nag < 0) {
                if (lex.NextToken() != TOK_Integer)
                    return fail("$ without a number");
                nag = lex.Value;
            }
            if (!level.cursor.pLast)
                return fail("NAG before any move");
            // Higher bits belong to the cursor's marks.
            if (nag > static_cast<long>(AnnNAGMask))
                return fail("NAG out of range");
            level.cursor.pLast->Annotation = static_cast<uint32_t>(nag);
            break;
        }
        case TOK_Comment:
            // An empty comment is kept (it is written back as "{}"), but adds
            // nothing to a comment the move has already.
            if (CGameNode* pLast = level.cursor.pLast) {
                const long length = static_cast<long>(lex.Text.size());
                if (pLast->Comment && !*pLast->Comment)
                    CGame::SetComment(pLast, nullptr);   // the empty one gives way
                if (!pLast->Comment || length > 0)
                    CGame::AppendComment(pLast, lex.Text.data(), length);
            }
            break;
        case TOK_RAVOpen: {
            // The variation replaces the last move: a cursor one move back.
            CLevel child = level;
            // After the variations already read, so that they keep the order
            // of the text; the walk to the last one starts where the previous
            // walk ended, so a move with many variations reads in linear time.
            if (level.fPlayed) {
                while (level.pTail->Next)
                    level.pTail = level.pTail->Next;
                child.cursor.pos = level.posPrev;
                child.cursor.pSelected = level.pTail;
                child.cursor.pLast = level.cursor.pLast->Parent;
            } else {
                child.cursor.Back();
                child.cursor.LastVariation();
            }
            child.fPlayed = 0;
            child.pTail = nullptr;
            levels.push_back(child);
            break;
        }
        case TOK_RAVClose:
            if (levels.size() > 1)
                levels.pop_back();
            break;   // a stray ")" in the main line is ignored
        case TOK_GameTermination:
            if (levels.size() > 1)
                return fail("result inside a variation");
            return ReadOK;
        case TOK_TagOpen:
            if (levels.size() > 1)
                return fail("unterminated variation");
            return ReadOK;   // the next game's tags: this one had no result
        case TOK_EOF:
            if (lex.fTruncated)
                return fail("input ends inside a string or comment");
            if (levels.size() > 1)
                return fail("unterminated variation");
            return ReadOK;
        default:
            break;   // move numbers, periods, strings, reserved brackets
        }
    }
}

}  // namespace

namespace {

int ReadOneGame(CPGNLexer& lex, CGame* pGame, CSevenTagRoster* pRoster);

}  // namespace

int ReadPGNGame(CPGNLexer& lex, CGame* pGame, CSevenTagRoster* pRoster)
{
    int result = ReadOneGame(lex, pGame, pRoster);
    // What was read before a read error is kept, but the game is not whole.
    // The error is told once; after it the input has ended.
    if (lex.fReadError == 1) {
        lex.fReadError = 2;
        if (result == ReadError)
            return result;
        lex.SnapshotError("error reading the input");
        return ReadError;
    }
    return result;
}

namespace {

int ReadOneGame(CPGNLexer& lex, CGame* pGame, CSevenTagRoster* pRoster)
{
    if (pGame)
        pGame->Reset();
    lex.pszReason = nullptr;

    // 1.-2. The start of the next game.
    // A game opens with its tags or, without tags, with its first move.
    while (lex.Token != TOK_TagOpen) {
        if (lex.Token == TOK_EOF) {
            lex.SnapshotError("no game");
            return ReadNoGame;
        }
        if (lex.Token == TOK_Integer) {
            if (BeginsTaglessGame(lex))
                break;
            continue;   // the token that ended the look is looked at again
        }
        lex.NextToken();
    }

    // 3.-4. Tags. Roster tags and FEN count wherever they stand among the
    // tags: files put them in any order.
    CSevenTagRoster str;
    CPosition posFEN;
    int fFEN = 0;
    int result = ReadOK;
    std::string name, value;
    // A bad FEN does not stop the tags: the game ends where it would end
    // if it were skipped.
    while (lex.Token == TOK_TagOpen) {
        if (ReadTag(lex, name, value)) {
            lex.SnapshotError("input ends inside a tag");
            result = ReadError;
            break;
        }
        const char* szValue = value.c_str();
        if (name == "Event") str.SetEvent(szValue);
        else if (name == "Site") str.SetSite(szValue);
        else if (name == "Date") str.ParseDate(szValue);
        else if (name == "Round") str.SetRound(szValue);
        else if (name == "White") str.SetWhite(szValue);
        else if (name == "Black") str.SetBlack(szValue);
        else if (name == "Result") str.SetResultText(szValue);
        else if (name == "FEN" && pGame && result == ReadOK) {
            if (posFEN.SetFEN(szValue, 0)) {
                lex.SnapshotError("FEN not understood");
                result = ReadError;
            } else
                fFEN = 1;
        }
    }
    if (pRoster)
        *pRoster = str;
    if (pGame) {
        if (fFEN && result == ReadOK)
            pGame->SetStart(posFEN);
        pGame->Roster = str;
    }

    // 5. Movetext
    if (!pGame || result != ReadOK) {
        SkipMovetext(lex, 0);
        return result;
    }
    return ReadMovetext(lex, *pGame);
}

}  // namespace

int ReadPGN(CPGNLexer& lex, CGame& game)
{
    return ReadPGNGame(lex, &game, nullptr) == ReadOK ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Writing

CWrapWriter::CWrapWriter(std::ostream& outStream, int widthIn)
    : out(outStream), width(widthIn > 1 ? widthIn : 1), fLineStart(1)
{
}

void CWrapWriter::Put(char c)
{
    if (c == '\n') {
        EndLine();
        return;
    }
    if (c == ' ' && fLineStart && line.empty())
        return;
    line.push_back(c);
    // The blanks a line may break at (never its first character) are kept
    // track of, so that a word of any length costs no rescanning.
    if (c == ' ' && line.size() > 1) {
        lastBlank = line.size() - 1;
        if (firstBlank == std::string::npos)
            firstBlank = lastBlank;
    }
    if (static_cast<int>(line.size()) <= width || lastBlank == std::string::npos)
        return;
    // Break at the last blank that keeps the line within the width, or, past
    // a longer word, at the first blank after it.
    size_t cut = lastBlank;
    if (cut > static_cast<size_t>(width)) {
        cut = firstBlank;
        for (size_t k = static_cast<size_t>(width); k > 0; k--)
            if (line[k] == ' ') {
                cut = k;
                break;
            }
    }
    out.write(line.data(), static_cast<std::streamsize>(cut));
    out.put('\n');
    line.erase(0, cut + 1);
    fLineStart = 0;
    firstBlank = lastBlank = std::string::npos;
    for (size_t k = 1; k < line.size(); k++)
        if (line[k] == ' ') {
            lastBlank = k;
            if (firstBlank == std::string::npos)
                firstBlank = k;
        }
}

void CWrapWriter::Write(const char* sz)
{
    while (*sz)
        Put(*sz++);
}

void CWrapWriter::Flush()
{
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    if (!line.empty())
        fLineStart = 0;
    line.clear();
    firstBlank = lastBlank = std::string::npos;
}

void CWrapWriter::EndLine()
{
    Flush();
    out.put('\n');
    fLineStart = 1;
}

const char* NAGSymbol(uint32_t nag)
{
    return nag <= 6 ? tszNAG[nag] : "";
}

void PrintNAG(std::ostream& out, uint32_t nag)
{
    if (nag <= 6)
        out << tszNAG[nag];
    else
        out << "$" << nag;
}

namespace {

void WriteTag(std::ostream& out, const char* szName, const char* szValue)
{
    out << "[" << szName << " \"";
    for (const char* p = szValue; *p; p++) {
        if (*p == '"' || *p == '\\')
            out << '\\';
        out << *p;
    }
    out << "\"]\n";
}

}  // namespace

void MoveTextInPosition(CMoveGenerator& gen, const CPosition& pos, const CMove& move, char* sz)
{
    // Annotating the one move costs a fraction of annotating the whole list,
    // with the same flags: the rivals for its destination, check and mate.
    gen.Reset(pos);
    const CMoveNode* pFound = nullptr;
    CMoveNode* pList = gen.GenerateLegal();
    for (const CMoveNode* p = pList; p; p = p->pNext)
        if (p->mv.SameMove(move)) {
            pFound = p;
            break;
        }
    if (!pFound) {
        // Not legal there: basic notation reads back as the same move.
        MoveToText(move, StyleBasic, sz);
        return;
    }
    CMove mv = pFound->mv;
    AnnotateMove(pos, pList, mv);
    MoveToText(mv, StyleSAN, sz);
}

void WriteMovetext(CWrapWriter& w, const CGame& game, int flags, int fResult)
{
    // A line and its variations are written with an explicit stack of
    // lines, so deeply nested variations cannot exhaust the call stack.
    struct CFrame {
        CPosition        pos;
        const CGameNode* p;
        int              fFirst;
        int              fNumber;
    };
    std::vector<CFrame> stack;
    stack.push_back(CFrame{game.Start, game.Root, 1, 1});
    CMoveGenerator gen;
    char sz[MoveTextSize + 24];
    while (!stack.empty()) {
        CFrame& f = stack.back();
        if (!f.p) {
            stack.pop_back();
            if (stack.empty())
                break;
            w.Put(')');
            CFrame& up = stack.back();
            up.fNumber = 1;
            up.pos.Play(up.p->Move);
            up.p = up.p->Child;
            continue;
        }
        if (!f.fFirst)
            w.Put(' ');
        f.fFirst = 0;
        if (!(flags & PGNNoNumbers) && (f.fNumber || f.pos.Player == 0)) {
            std::snprintf(sz, sizeof sz, "%d%s", static_cast<int>(f.pos.MoveNumber),
                          f.pos.Player ? "... " : ". ");
            w.Write(sz);
        }
        f.fNumber = 0;
        MoveTextInPosition(gen, f.pos, f.p->Move, sz);
        w.Write(sz);
        uint32_t nag = f.p->Annotation & AnnNAGMask;
        if (!(flags & PGNNoNAGs) && nag) {
            if (nag <= 6)
                w.Write(tszNAG[nag]);
            else {
                std::snprintf(sz, sizeof sz, "$%u", static_cast<unsigned>(nag));
                w.Write(sz);
            }
        }
        if (!(flags & PGNNoComments) && f.p->Comment) {
            w.Write(" {");
            w.Write(f.p->Comment);
            w.Put('}');
            f.fNumber = 1;
        }
        if (!(flags & PGNNoVariations) && f.p->Next) {
            w.Write(" (");
            CFrame variation{f.pos, f.p->Next, 1, 1};
            stack.push_back(variation);   // f is not used after this
            continue;
        }
        f.pos.Play(f.p->Move);
        f.p = f.p->Child;
    }
    if (fResult) {
        w.Put(' ');
        w.Write(game.Roster.ResultText());
    }
}

void WritePGN(std::ostream& out, const CGame& game, int flags)
{
    const CSevenTagRoster& str = game.Roster;
    char szDate[CSevenTagRoster::DateTextSize];
    str.DateText(szDate);
    WriteTag(out, "Event", str.Event);
    WriteTag(out, "Site", str.Site);
    WriteTag(out, "Date", szDate);
    WriteTag(out, "Round", str.Round);
    WriteTag(out, "White", str.White);
    WriteTag(out, "Black", str.Black);
    WriteTag(out, "Result", str.ResultText());
    CPosition posStandard;
    posStandard.Reset();
    if (!game.Start.IsEqual(posStandard)) {
        char szFEN[FENBufferSize];
        game.Start.GetFEN(szFEN, 0);
        WriteTag(out, "SetUp", "1");
        WriteTag(out, "FEN", szFEN);
    }
    out << "\n";
    CWrapWriter w(out, 79);
    WriteMovetext(w, game, flags, 1);
    w.EndLine();
}

// ---------------------------------------------------------------------------
// FBK

namespace {

// One byte of the buffer; a read error (thrown by a file buffer) ends the
// input as a damaged file does.
int NextFBKByte(std::istream& in, std::streambuf* pBuf, int& fError)
{
    try {
        return pBuf->sbumpc();
    } catch (...) {
        in.setstate(std::ios::badbit);
        fError = 1;
        return kEOF;
    }
}

}  // namespace

int ReadFBK(std::istream& in, CGame& game)
{
    static const uint32_t tNAG[4] = {0, 5, 2, 6};
    game.Reset();
    std::streambuf* pBuf = in.rdbuf();
    if (!pBuf)
        return 0;
    CGameCursor cursor(&game);
    // The states to go back to after a level of children: the recursion of
    // the format, kept on the heap.
    std::vector<CGameCursor> stack;
    int fError = 0;
    for (;;) {
        int b1 = NextFBKByte(in, pBuf, fError);
        if (b1 == kEOF)
            return fError;
        int b2 = NextFBKByte(in, pBuf, fError);
        if (b2 == kEOF)
            return fError;
        const CPosition& pos = cursor.pos;
        uint8_t from = static_cast<uint8_t>(b1 & 63), to = static_cast<uint8_t>(b2 & 63);
        uint8_t piece = pos.Board[from];
        // The record must move a piece of the side to move; anything else
        // comes from a damaged file.
        if (piece == Empty || ((piece & BlackBit) ? 1 : 0) != pos.Player || from == to)
            return 1;
        uint8_t special = SpecialNone;
        uint8_t type = piece & 15;
        if (type == King && ((from == 4 && piece == King) || (from == 60 && piece == (King | BlackBit))) &&
            (to == from + 2 || to == from - 2))
            special = to == from + 2 ? SpecialKingSide : SpecialQueenSide;
        else if (type == Pawn && ((piece == Pawn && to >= 56) || (piece == (Pawn | BlackBit) && to < 8)))
            special = static_cast<uint8_t>(SpecialPromotion + static_cast<int>(Queen));
        else if (type == Pawn && (from & 7) != (to & 7) && pos.Board[to] == Empty)
            special = SpecialEnPassant;
        CGameNode* pNode = cursor.AddMove(CMove{from, to, special, 0});
        pNode->Annotation = tNAG[(b2 >> 6) & 3];
        CGameCursor saved = cursor;   // the state going back gives
        cursor.Forward();
        if (!(b1 & 64)) {
            if (!(b1 & 128)) {
                if (stack.size() >= MaxFBKBranches)
                    return 1;
                stack.push_back(saved);   // read the children, then come back
            } else
                cursor = saved;           // no children: the next sibling
            continue;
        }
        if (b1 & 128) {
            // The last sibling, without children: this level is finished.
            if (stack.empty())
                return 0;
            cursor = stack.back();
            stack.pop_back();
        }
        // The last sibling with children: they follow directly.
    }
}
