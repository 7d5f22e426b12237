// Text and binary forms of a game: the Seven Tag Roster, the PGN lexer, the
// PGN game reader and writer (with its word-wrapping line writer) and the
// reader of the binary FBK game-tree format.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

class CGame;
class CMoveGenerator;
class CPosition;
struct CGameNode;
struct CMove;

// Result index of the roster
enum { ResultBlackWins = 0, ResultDraw = 1, ResultWhiteWins = 2, ResultUnknown = 3 };

// Texts of the results, by index ("0-1", "1/2-1/2", "1-0", "*").
extern const char* const tszResult[4];
// Tag names: the seven roster tags, then "SetUp" and "FEN".
extern const char* const tszTagName[9];

class CSevenTagRoster {
public:
    static constexpr int EventSize = 64;
    static constexpr int SiteSize = 64;
    static constexpr int RoundSize = 32;
    static constexpr int PlayerSize = 64;
    // "YYYY.MM.DD" plus the terminator, with room for odd values.
    static constexpr int DateTextSize = 24;

    CSevenTagRoster();            // the defaults: empty texts, today, "*"
    void Reset();

    // Setters copy at most the field size minus one character.
    void SetEvent(const char* sz);
    void SetSite(const char* sz);
    void SetRound(const char* sz);
    void SetWhite(const char* sz);
    void SetBlack(const char* sz);
    // "YYYY.MM.DD"; an unreadable part becomes 0 (unknown).
    void ParseDate(const char* sz);
    void DateText(char* szBuffer) const;   // at least DateTextSize bytes
    // The index of the result text equal to sz; 1 (and no change) when none is.
    int  SetResultText(const char* sz);
    const char* ResultText() const;

    char    Event[EventSize];
    char    Site[SiteSize];
    int32_t Day;
    int32_t Month;
    int32_t Year;
    char    Round[RoundSize];
    char    White[PlayerSize];
    char    Black[PlayerSize];
    int32_t Result;
};

// Token types, in the order of their values
enum {
    TOK_BOF, TOK_EOF, TOK_String, TOK_Integer, TOK_Period, TOK_GameTermination,
    TOK_TagOpen, TOK_TagClose, TOK_RAVOpen, TOK_RAVClose, TOK_ReservedOpen,
    TOK_ReservedClose, TOK_NAG, TOK_Symbol, TOK_Comment
};

extern const char* const tszTokenName[15];

// The PGN lexer reads its stream character by character through the stream
// buffer and never consumes more than the token it returns, so a game read
// from the console leaves the following command lines alone.
class CPGNLexer {
public:
    static constexpr int RingSize = 40;

    explicit CPGNLexer(std::istream& in);
    CPGNLexer(const CPGNLexer&) = delete;
    CPGNLexer& operator=(const CPGNLexer&) = delete;

    int  NextToken();
    // After the stream has been rewound: start as on a fresh stream.
    void Restart();

    // The error report of the last failed read (empty when none failed).
    void PrintError(std::ostream& out) const;
    // Keeps the report of the state as it is now; the reader calls it at the
    // moment of the failure, before it skips the rest of the game.
    void SnapshotError(const char* pszWhy);

    int         Token;
    long        Value;
    // The text of strings, symbols and comments. It grows as needed: long
    // comments are kept whole, not cut or overwritten.
    std::string Text;
    int         fTruncated;     // the input ended inside a string or comment
    const char* pszReason;      // why the last read failed, for logs and tests
    int         fReadError;     // the stream failed to read: the input ended there

private:
    void OnReadError();
    int  Peek();
    int  Get();
    void SkipLine();            // up to, not including, the newline

    std::streambuf* pBuf;
    std::istream&   in;
    char            tRing[RingSize];
    long            nRead;
    int             fAtStart;
    std::string     sReport;
};

// Flags of WritePGN
enum { PGNNoNumbers = 1, PGNNoComments = 2, PGNNoNAGs = 4, PGNNoVariations = 8 };

// Line writer with word wrap: a line is broken at its last blank that keeps
// it within the width (at the first blank after a longer word). Blanks at the
// start of an output line are dropped; the blanks that follow a break are
// kept, since they belong to comment text that must read back unchanged.
class CWrapWriter {
public:
    CWrapWriter(std::ostream& out, int width);
    void Put(char c);
    void Write(const char* sz);
    void Write(const std::string& s) { for (char c : s) Put(c); }
    void EndLine();             // the rest of the line and a newline
    void Flush();               // the rest of the line, no newline

private:
    std::ostream& out;
    int           width;
    int           fLineStart;   // nothing written on this output line yet
    std::string   line;
    size_t        firstBlank = std::string::npos;
    size_t        lastBlank = std::string::npos;
};

// Reads one game: 0 = read, 1 = refused or no game (the lexer's report says
// where). A refused game keeps what was read before the fault; the rest of
// that game is skipped, so the lexer is ready for the next one.
int  ReadPGN(CPGNLexer& lex, CGame& game);
// The same, telling "no game before the end of input" (2) apart from a
// refused game (1); with pRoster only the tags are read and the movetext is
// skipped (pGame may then be null).
int  ReadPGNGame(CPGNLexer& lex, CGame* pGame, CSevenTagRoster* pRoster);

// The whole game in PGN: tags, an empty line, the wrapped movetext, the result.
void WritePGN(std::ostream& out, const CGame& game, int flags);
// Only the movetext from the root, through a writer of the given line width;
// fResult adds a blank and the result text. The caller ends the line.
void WriteMovetext(CWrapWriter& writer, const CGame& game, int flags, int fResult);
// The move as the writer and the views show it: SAN annotated in the
// position, or basic notation when it is not legal there. gen is scratch.
void MoveTextInPosition(CMoveGenerator& gen, const CPosition& pos, const CMove& mv, char* sz);
// The symbol of a NAG: "!".."?!" for 1-6, "$n" from 7, nothing for 0.
void PrintNAG(std::ostream& out, uint32_t nag);
const char* NAGSymbol(uint32_t nag);   // "" for 0 and from 7

// Reads an FBK game tree into the game (reset first). 0 = read (the end of the
// file ends it), 1 = the file holds a record no chess move can come from.
int  ReadFBK(std::istream& in, CGame& game);
