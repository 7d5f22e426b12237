// In-process drivers of the chess library's readers and writers.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chesslib/game.h"
#include "chesslib/gamefile.h"
#include "chesslib/gamefileui.h"
#include "chesslib/movegen.h"
#include "chesslib/notation.h"
#include "chesslib/pgn.h"
#include "chesslib/position.h"
#include "corpus.h"
#include "mutator.h"
#include "runner.h"

namespace {

// Corpora shared by the drivers below: the Prepare functions fill each one once, and each Make
// function points the mutator at its own corpus and picks entries from it.
std::vector<std::string> corpusPGN, corpusFBK, corpusEPD, corpusFEN;

// Hand-written games that reach parser paths the data files may not: tag pairs, NAGs and
// annotation glyphs, nested variations, comments, a FEN setup with promotion and castling, an
// "e.p." suffix, and lines starting with '%' or ';'.
const char* const tszBuiltinPGN[] = {
    "[Event \"E\"]\n[Site \"S\"]\n[Date \"1999.01.02\"]\n[Round \"1\"]\n[White \"W\"]\n[Black \"B\"]\n"
    "[Result \"1-0\"]\n\n1. e4 $1 {one} e5 !? (1... c5 2. Nf3 (2. Nc3 Nc6) d6) (1... e6 {x}) 2. Nf3 1-0\n",
    "1.e4 e6 2.d4 d5 3.Nc3 Bb4 4.e5 c5 5.a3 Bxc3+ 6.bxc3 Ne7 7.Qg4 O-O 8.Bd3 Nbc6 *\n",
    "[FEN \"4k3/P7/8/8/8/8/8/4K2R w K - 0 40\"]\n[SetUp \"1\"]\n40. a8=Q+ Kd7 41. O-O {castles} *\n",
    "[Event \"ep\"]\n\n1. e4 a6 2. e5 d5 3. exd6 e.p. {} c5 4. dxc7 cxb4 5. cxb8=N *\n",
    "% escape\n[Event \"x\"]\n; rest of line\n1. d4 (1. c4 (1. Nf3 (1. g3))) 1... d5 <reserved> 2. c4 dxc4 0-1\n",
};

// Positions from ordinary to impossible, such as an empty board and rows of kings, so that refusal
// paths of the position reader are run too.
const char* const tszBuiltinFEN[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    "8/P7/8/8/8/8/7p/K6k w - - 99 80",
    "k7/8/8/8/8/8/8/QQQQQQQK b - - 0 1",
    "8/8/8/8/8/8/8/8 w - - 0 1",
    "KKKKKKKK/8/8/8/8/8/8/kkkkkkkk w KQkq - 0 1",
    "pppppppp/8/8/8/8/8/8/PPPPPPPP w - - 0 1",
};

// Tokens the mutator may splice into PGN text: bracket and quote characters, oversized NAG
// numbers, result markers, castling in both letter and digit form, a few byte sequences, a lone
// NUL character and CRLF line ends.
std::vector<std::string> DictionaryPGN()
{
    return {"[", "]", "\"", "\\", "(", ")", "{", "}", "<", ">", ".", "...", "$", "$255", "$99999999999",
            "!", "?", "!!", "??", "!?", "?!", "*", "1-0", "0-1", "1/2-1/2", "1/", "0-", "O-O", "O-O-O",
            "0-0", "=Q", "+", "#", "x", "e.p.", "\n%", ";", "\n", " ", "[FEN \"", "[SetUp \"1\"]",
            "[Event \"", "[Date \"????.??.??\"]", "[Result \"*\"]", "1.", "99.", "Nf3", "e4", "exd5",
            "a8=Q", "Kxe2", "Rab1", "N1c3", "\xEF\xBB\xBF", std::string(1, '\0'), "\r\n"};
}

// Each corpus is filled only while it is empty, so repeated calls keep what is there, while the
// hash keys are initialised on every call. EPD is filled before FEN because the FEN corpus is
// derived from the EPD lines.
void PrepareChess()
{
    InitPositionHashKeys();
    if (corpusPGN.empty()) {
        for (const std::string& text : DataFiles("pgn", ".pgn"))
            for (const std::string& piece : SplitGames(text, 8192))
                corpusPGN.push_back(piece);
        // The masters file is cut to its first 1,000,000 characters before splitting.
        for (const std::string& text : DataFiles("masters", ".pgn"))
            for (const std::string& piece : SplitGames(text.substr(0, 1000000), 8192))
                corpusPGN.push_back(piece);
        for (const char* sz : tszBuiltinPGN)
            corpusPGN.push_back(sz);
    }
    if (corpusEPD.empty()) {
        corpusEPD = Lines(DataFiles("epd", ".epd"));
        for (const std::string& line : Lines(DataFiles("perft", ".epd")))
            corpusEPD.push_back(line);
        // Two fixed records with the opcodes in different orders, the second with move counters
        // before its opcodes.
        corpusEPD.push_back("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4 d4; am f3; id \"start\";");
        corpusEPD.push_back("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1 id \"mate\"; bm Ra8;");
    }
    if (corpusFEN.empty()) {
        for (const std::string& line : Lines(DataFiles("bench", ".fen")))
            corpusFEN.push_back(line);
        // Each EPD line gives a FEN from its first four words plus " 0 1" as move counters, e.g.
        // "... w KQkq - bm e4;" becomes "... w KQkq - 0 1"; a line with fewer than four words adds
        // nothing.
        for (const std::string& line : corpusEPD) {
            // The position fields of an EPD record.
            std::istringstream words(line);
            std::string f[4];
            if (words >> f[0] >> f[1] >> f[2] >> f[3])
                corpusFEN.push_back(f[0] + " " + f[1] + " " + f[2] + " " + f[3] + " 0 1");
        }
        for (const char* sz : tszBuiltinFEN)
            corpusFEN.push_back(sz);
    }
}

// ------------------------------------------------------------------- PGN

std::string MakePGN(CMutator& m)
{
    m.dictionary = DictionaryPGN();
    m.pCorpus = &corpusPGN;
    std::string s = m.Pick(corpusPGN);
    // One time in four a second game is appended, so that input with several games is read.
    if (m.OneIn(4))
        s += m.Pick(corpusPGN);
    // One input in ten goes to the reader unmutated.
    return m.OneIn(10) ? s : m.Mutate(s, 8);
}

// Returns an empty string when every check holds and otherwise a message naming the game and the
// failing text.
std::string RunPGN(const std::string& input)
{
    // Two streams over the same input, since the skipping pass must start again from its
    // beginning.
    std::istringstream in(input), inSkip(input);
    CPGNLexer lex(in), lexSkip(inSkip);
    CGame game, again;
    CSevenTagRoster str;
    long games = 0, skipped = 0;
    // A result of 2 ends the input; every other result, an error included, counts as a game, which
    // is what the skip pass is compared against.
    for (int result; (result = ReadPGNGame(lex, &game, nullptr)) != 2; games++) {
        if (result != 0)
            continue;
        // What was read writes back to text that reads as the same tree.
        std::ostringstream out;
        WritePGN(out, game, 0);
        std::istringstream in2(out.str());
        CPGNLexer lex2(in2);
        // The text just written must be accepted by the full reader.
        if (ReadPGN(lex2, again) != 0) {
            std::ostringstream why;
            lex2.PrintError(why);
            return "game " + std::to_string(games) + " was read, but its written text is refused:\n" + out.str() +
                   "\nreport: " + why.str();
        }
        if (!SameGames(game, again))
            return "game " + std::to_string(games) + " reads back as another tree:\n" + out.str();
        // The written text must be a fixed point: writing the reread tree must give byte-identical
        // text.
        std::ostringstream out2;
        WritePGN(out2, again, 0);
        if (out2.str() != out.str())
            return "game " + std::to_string(games) + " is written differently the second time:\n" + out.str() +
                   "\n--- then ---\n" + out2.str();
        // Each flag alone and all four together; the output is discarded, so these writes are
        // checked only for running through.
        for (int flags : {1, 2, 4, 8, 15}) {
            std::ostringstream outFlags;
            WritePGN(outFlags, game, flags);
        }
        std::ostringstream view;
        CGameCursor cursor(&game);
        cursor.ToRoot();
        TreeView(view, cursor, 3, 1);
    }
    // Games are delimited alike whether they are read or skipped.
    while (ReadPGNGame(lexSkip, nullptr, &str) != 2)
        skipped++;
    if (skipped != games)
        return std::to_string(games) + " games read but " + std::to_string(skipped) + " when skipped";
    return "";
}

// ------------------------------------------------------------------- FBK

void EncodeFBK(const CGameNode* p, std::string& out)
{
    // Two bytes per node, written depth first: node, then its child subtree, then its next
    // sibling. The first byte is From with bit 6 set when there is no sibling and bit 7 when there
    // is no child; the second is To with a NAG code in its top two bits (NAG 5 gives 1, 2 gives 2,
    // 6 gives 3, others 0). From and To must stay below 64 or they overlap these flag bits.
    for (; p; p = p->Next) {
        int nag = p->NAG() == 5 ? 1 : p->NAG() == 2 ? 2 : p->NAG() == 6 ? 3 : 0;
        out.push_back(static_cast<char>(p->Move.From | (p->Next ? 0 : 64) | (p->Child ? 0 : 128)));
        out.push_back(static_cast<char>(p->Move.To | (nag << 6)));
        EncodeFBK(p->Child, out);
    }
}

// Calls PrepareChess for the shared corpora and hash keys, then builds the FBK corpus once.
void PrepareFBK()
{
    PrepareChess();
    if (!corpusFBK.empty())
        return;
    // Trees from generated moves and from the small games.
    for (int depth = 1; depth <= 2; depth++) {
        CGame game;
        CGameCursor cursor(&game);
        GenerateTree(cursor, depth);
        std::string s;
        EncodeFBK(game.Root, s);
        corpusFBK.push_back(s);
    }
    for (const char* sz : tszBuiltinPGN) {
        std::istringstream in(sz);
        CPGNLexer lex(in);
        CGame game;
        // Only built-in games that start from the standard initial position are encoded, since the
        // encoding holds moves and no start position.
        if (ReadPGN(lex, game) == 0 && game.Start.IsEqual([] { CPosition p; p.Reset(); return p; }())) {
            std::string s;
            EncodeFBK(game.Root, s);
            corpusFBK.push_back(s);
        }
    }
}

std::string MakeFBK(CMutator& m)
{
    // Two-byte pieces, the size of one node record, including all-zero and all-ones records.
    m.dictionary = {std::string("\x0c\x1c", 2), std::string("\x44\x3c", 2), std::string("\xc4\x06", 2),
                    std::string("\x3c\x3e", 2), std::string(2, '\0'), std::string(2, '\xff')};
    m.pCorpus = &corpusFBK;
    return m.Mutate(m.Pick(corpusFBK), 6);
}

// Nothing is compared: only a crash or hang of reading, counting, viewing or writing the tree
// shows up, and the result is always empty.
std::string RunFBK(const std::string& input)
{
    std::istringstream in(input);
    CGame game;
    ReadFBK(in, game);
    CGame::CountNodes(game.Root);
    std::ostringstream out;
    CGameCursor cursor(&game);
    cursor.ToRoot();
    TreeView(out, cursor, 3, 1);
    WritePGN(out, game, 0);
    return "";
}

// ------------------------------------------------------------------- EPD

std::string MakeEPD(CMutator& m)
{
    m.dictionary = {" bm ", " am ", " id ", "\"", ";", "\\", " ", "\t", "/", "8", "K", "k", " w ", " b ",
                    " - ", " KQkq ", " e3 ", "\r", "\n", "\xEF\xBB\xBF", "#", "Nf3", "O-O", "e8=Q+"};
    m.pCorpus = &corpusEPD;
    std::string s;
    const int lines = 1 + static_cast<int>(m.Below(8));
    for (int k = 0; k < lines; k++)
        s += m.Pick(corpusEPD) + "\n";
    return m.Mutate(s, 8);
}

std::string RunEPD(const std::string& input)
{
    std::istringstream lines(input);
    std::string line;
    CGame game;
    // Lines the EPD reader refuses are skipped; an accepted record's position must read back equal
    // from the FEN text it writes.
    while (std::getline(lines, line)) {
        if (ReadEPDLine(line.c_str(), game) != 0)
            continue;
        char sz[FENBufferSize];
        game.Start.GetFEN(sz, 1);
        CPosition pos;
        if (pos.SetFEN(sz, 1) != 0 || !pos.IsEqual(game.Start))
            return std::string("the position of a record does not read back from its EPD text: ") + sz;
    }
    // And as a file, through the GameFile commands.
    char szName[64];
    // The process id keeps the temporary files of parallel runs apart.
    std::snprintf(szName, sizeof szName, "/tmp/quarn-fuzz-%d.epd", static_cast<int>(getpid()));
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is opened below.
    std::ofstream(szName, std::ios::binary) << input;
    auto pFile = OpenEPDFile(szName);
    if (pFile) {
        // The game-file interface runs a fixed command script with its prompt off and its output
        // discarded.
        CGameFileUI ui(nullptr, CConsoleUI::Modal, pFile.get());
        ui.fPrompt = 0;
        std::istringstream commands("games\nlist\nepd\npgn 3\nscore\nload 1\nx\nload 99\n");
        std::ostringstream out;
        ui.Run(commands, out);
    }
    // The file is removed whether or not it could be opened.
    std::remove(szName);
    return "";
}

// ------------------------------------------------------------- positions

std::string MakeFEN(CMutator& m)
{
    m.dictionary = {"/", "8", "1", "K", "k", "Q", "q", "P", "p", " w ", " b ", " KQkq ", " - ", " a3 ",
                    " e6 ", " h6 ", " 0 ", " 1", " 99999999999", " -5", "9", "0", "  ", "\t"};
    m.pCorpus = &corpusFEN;
    // One input in eight is an untouched corpus entry.
    return m.OneIn(8) ? m.Pick(corpusFEN) : m.Mutate(m.Pick(corpusFEN), 5);
}

// Every legal move's text in each style reads back as that move.
std::string CheckMoveTexts(const CPosition& pos)
{
    CMoveGenerator gen(pos);
    gen.GetResult();
    for (CMoveNode* p = gen.GenerateSorted(); p; p = p->pNext) {
        char sz[MoveTextSize];
        MoveToText(p->mv, StyleSAN, sz);
        CMove mv;
        // SAN must parse back to the same move and be found by the generator's own text lookup.
        if (ParseSAN(pos, sz, mv) != 0 || !mv.SameMove(p->mv))
            return std::string("the SAN text ") + sz + " does not read back as its move";
        CMove found;
        if (gen.FindMoveByText(sz, found) != 0 || !found.SameMove(p->mv))
            return std::string("FindMoveByText misses ") + sz;
        for (int style : {StyleLong, StyleBasic, StyleCoordinates}) {
            MoveToText(p->mv, style, sz);
            if (ParseSAN(pos, sz, mv) != 0 || !mv.SameMove(p->mv))
                return std::string("the text ") + sz + " (style " + std::to_string(style) +
                       ") does not read back as its move";
        }
        // Playing the move on a copy and asking for check only runs these paths; the result is
        // unused.
        CPosition next = pos;
        next.Play(p->mv);
        next.IsInCheck();
    }
    return "";
}

std::string RunFEN(const std::string& input)
{
    // Both reading modes are tried; a mode that refuses the text is skipped.
    for (int fEPD : {0, 1}) {
        CPosition pos;
        if (pos.SetFEN(input.c_str(), fEPD) != 0)
            continue;
        char sz[FENBufferSize];
        pos.GetFEN(sz, fEPD);
        CPosition again;
        if (again.SetFEN(sz, fEPD) != 0 || !again.IsEqual(pos))
            return std::string("the position does not read back from its own text: ") + sz;
        // The mirror, hash and display are only run, with no check on their results.
        CPosition mirror;
        pos.Symmetrical(mirror);
        uint32_t h1, h2;
        pos.HashCode(h1, h2);
        std::ostringstream out;
        pos.Display(out);
        // Move texts are checked only in legal positions; in an illegal one the move list is only
        // generated.
        if (pos.IsLegal()) {
            std::string why = CheckMoveTexts(pos);
            if (!why.empty())
                return why + " in " + sz;
        } else {
            CMoveGenerator gen(pos);
            gen.GenerateSorted();
        }
    }
    return "";
}

// ------------------------------------------------------------ move texts

std::string MakeMove(CMutator& m)
{
    // A position, a tab, and the text of a move of it, mutated or made up.
    std::string fen = m.Pick(corpusFEN);
    CPosition pos;
    std::string text;
    // When the FEN reads, a real move of it is written in one of the four styles chosen by
    // Below(4).
    if (pos.SetFEN(fen.c_str(), 0) == 0) {
        CMoveGenerator gen(pos);
        std::vector<CMove> moves;
        for (CMoveNode* p = gen.GenerateAnnotated(); p; p = p->pNext)
            moves.push_back(p->mv);
        if (!moves.empty())
            text = MoveToText(m.Pick(moves), static_cast<int>(m.Below(4)));
    }
    m.dictionary = {"x", "-", "=", "+", "#", "!", "?", "O-O", "O-O-O", "0-0", "o-o", "e.p.", "Q", "R", "B",
                    "N", "K", "b", "a", "h", "1", "8", "9", "0", "i", "@", " "};
    // With no move text, or one time in three, up to five dictionary tokens are appended.
    if (text.empty() || m.OneIn(3)) {
        const int n = static_cast<int>(m.Below(6));
        for (int k = 0; k < n; k++)
            text += m.Pick(m.dictionary);
    }
    // Three inputs in four are mutated.
    if (!m.OneIn(4))
        text = m.Mutate(text, 3);
    // The tab is what RunMove splits on.
    return fen + "\t" + text;
}

std::string RunMove(const std::string& input)
{
    // Without a tab the whole input is the FEN and the move text is empty.
    const size_t tab = input.find('\t');
    std::string fen = input.substr(0, tab);
    std::string text = tab == std::string::npos ? "" : input.substr(tab + 1);
    CPosition pos;
    // An unreadable FEN falls back to the initial position, so the text is still parsed.
    if (pos.SetFEN(fen.c_str(), 0) != 0)
        pos.Reset();
    CMove mv;
    ParseBasic(text.c_str(), mv);
    CMoveGenerator gen(pos);
    // Any move FindMoveByText returns must also be found by FindMove on a copy.
    if (gen.FindMoveByText(text.c_str(), mv) == 0) {
        CMove check = mv;
        if (gen.FindMove(check) != 0)
            return "FindMoveByText gave a move that is not legal";
    }
    // Castling texts are taken without a look at the board, and a single
    // pseudo-legal match without the legality filter: the readers that need
    // more look the move up. Anything else must be a move of the position.
    if (ParseSAN(pos, text.c_str(), mv) == 0 && !mv.IsNull() && mv.Special != SpecialKingSide &&
        mv.Special != SpecialQueenSide) {
        // The pseudo-legal list is searched until the first match.
        CMoveGenerator pseudo(pos);
        bool fFound = false;
        for (CMoveNode* p = pseudo.GeneratePseudoLegal(); p && !fFound; p = p->pNext)
            fFound = p->mv.SameMove(mv);
        if (!fFound)
            return "ParseSAN gave a move the position does not have: " + MoveToText(mv, StyleBasic);
    }
    std::ostringstream out;
    // PrintMove gets whatever the last reader left in mv.
    PrintMove(out, mv);
    return "";
}

}  // namespace

// The console driver's three functions, used by the table below.
std::string MakeConsoleInput(CMutator& m);
std::string RunConsole(const std::string& input);
void        PrepareConsole();

// One entry per driver: name, description, prepare, make and run functions, then two numbers; the
// all-null entry ends the table. The pgn, epd, fen and move drivers share PrepareChess.
const CFuzzDriver tDrivers[] = {
    {"pgn", "PGN read, write and read again: the same tree", PrepareChess, MakePGN, RunPGN, 10, 200},
    {"fbk", "FBK game trees", PrepareFBK, MakeFBK, RunFBK, 10, 500},
    {"epd", "EPD records, as lines and as a game file", PrepareChess, MakeEPD, RunEPD, 10, 200},
    {"fen", "FEN and EPD position text, and the move texts of the position", PrepareChess, MakeFEN, RunFEN, 10, 500},
    {"move", "move texts in all notations", PrepareChess, MakeMove, RunMove, 10, 1000},
    {"console", "console lines across every interface, run by the program", PrepareConsole, MakeConsoleInput,
     RunConsole, 60, 20},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
};
