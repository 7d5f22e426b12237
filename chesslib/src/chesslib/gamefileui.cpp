/*
 * Console commands over one open game file. Listing, exporting, merging and scoring each loop over
 * every index below Count, loading one roster or game at a time. Because Count leaves the file at
 * its end, the first load in each loop rewinds and the file is read again from its start. A loaded
 * game is opened in a modal game interface; merge and save go through the shared game clipboard.
 */
#include "chesslib/gamefileui.h"

#include <cstdio>
#include <cstring>
#include <ostream>

#include "chesslib/game.h"
#include "chesslib/gamefile.h"
#include "chesslib/gameui.h"
#include "chesslib/movegen.h"
#include "chesslib/notation.h"

namespace {

// A name's position in this table is the case number in Command's switch; inserting a name shifts
// every later case.
const char* const tszCommands[] = {"?", "games", "list", "load", "merge", "pgn", "epd",
                                   "pgnw", "pgnb", "score", "save", nullptr};
// Indexed by the roster's Result; any value outside 0 to 3 prints as " * ".
const char* const tszListResult[4] = {"0-1", "1/2", "1-0", " * "};

// Left-aligned in `width` columns, cut to it.
void Column(std::ostream& out, const char* sz, int width)
{
    // Pads or cuts to exactly width characters: "abc" in 5 columns gives "abc  ", and a longer
    // name is cut at 5.
    int n = 0;
    for (; n < width && sz[n]; n++)
        out << sz[n];
    for (; n < width; n++)
        out << ' ';
}

}  // namespace

CGameFileUI::CGameFileUI(CConsoleUI* pParentUI, int iKind, CGameFile* pGameFile)
    : CConsoleUI(pParentUI, iKind), pFile(pGameFile)
{
}

void CGameFileUI::PrintName(std::ostream& out)
{
    out << "GameFile";
}

int CGameFileUI::Command(const char* szCmd, const char* szParams, std::istream& in,
                         std::ostream& out)
{
    int cmd = FindCommand(szCmd, tszCommands);
    switch (cmd) {
    case 0:  // ?
        // The base interface's help comes first, then this interface's own commands.
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "Game file commands\n"
               "~~~~~~~~~~~~~~~~~~\n"
               "games .......... get the number of games in this file\n"
               "list ........... get a list of all games\n"
               "load <n> ....... load game number <n>\n"
               "merge [comment]  merge all the games into the clipboard\n"
               "pgn [flags] .... write this file in pgn to the output stream\n"
               "epd ............ write this file in epd to the output stream\n"
               "pgnw <string> .. like pgn, with only <string> in white player\n"
               "pgnb <string> .. like pgn, with only <string> in black player\n"
               "score [player] . get player's score (default = white's score)\n"
               "\n"
               "save ........... to save the clipboard\n"
               "\n";
        return Continue;
    case 1:  // games
        out << pFile->Count() << "\n";
        return Continue;
    case 2: {  // list
        long n = pFile->Count();
        CSevenTagRoster str;
        char sz[CSevenTagRoster::DateTextSize];
        for (long i = 0; i < n; i++) {
            pFile->LoadRoster(i, str);
            char szIndex[24];
            // The index is right-aligned in four columns, then a space.
            std::snprintf(szIndex, sizeof szIndex, "%4ld ", i);
            str.DateText(sz);
            out << szIndex << sz << " ";
            Column(out, str.White, 17);
            out << " ";
            Column(out, str.Black, 17);
            out << " ";
            Column(out, str.Round, 2);
            out << " ";
            Column(out, str.Event, 20);
            out << " " << tszListResult[str.Result >= 0 && str.Result <= 3 ? str.Result : 3] << "\n";
        }
        return Continue;
    }
    case 3: {  // load
        CGame game;
        // The game exists only for this command, and its interface runs modally, so the game
        // outlives every use of it.
        if (pFile->Load(ReadDecimal(szParams), game)) {
            out << "Error reading game number " << szParams << ".\n";
            return Continue;
        }
        CGameUI ui(this, Modal, &game);
        ui.Run(in, out);
        return Continue;
    }
    case 4: {  // merge
        long n = pFile->Count();
        CGame game;
        for (long i = 0; i < n; i++) {
            pFile->Load(i, game);
            // The parameter text only switches the comment on. The comment itself is "White-Black
            // result", put on the last node of the main line, found by following Child from Root.
            if (*szParams && game.Root) {
                CGameNode* p = game.Root;
                while (p->Child)
                    p = p->Child;
                std::string comment = std::string(game.Roster.White) + "-" + game.Roster.Black +
                                      " " + game.Roster.ResultText();
                CGame::SetComment(p, comment.c_str());
            }
            // Each game is merged through a fresh cursor on the clipboard, so every game merges
            // from the clipboard's root.
            CGameCursor cursor(&GameClipboard());
            cursor.Merge(game);
        }
        return Continue;
    }
    case 5:    // pgn
    case 7:    // pgnw
    case 8: {  // pgnb
        long n = pFile->Count();
        // Only "pgn" reads flags; "pgnw" and "pgnb" write with flags 0 and use their parameter as
        // the name filter.
        int flags = cmd == 5 ? ReadDecimal(szParams) : 0;
        CGame game;
        for (long i = 0; i < n; i++) {
            pFile->Load(i, game);
            // A case-sensitive substring match; an empty parameter matches every game.
            if (cmd == 7 && !std::strstr(game.Roster.White, szParams))
                continue;
            if (cmd == 8 && !std::strstr(game.Roster.Black, szParams))
                continue;
            WritePGN(out, game, flags);
        }
        return Continue;
    }
    case 6: {  // epd
        long n = pFile->Count();
        CGame game;
        CMoveGenerator gen;
        char sz[FENBufferSize];
        for (long i = 0; i < n; i++) {
            pFile->Load(i, game);
            game.Start.GetFEN(sz, 1);
            out << sz;
            int fAny = 0;
            // Only first-level nodes with NAG 0 are written as best moves, so avoid moves read
            // from an EPD file (NAG 2) are left out. Each move is written in the game's start
            // position.
            for (CGameNode* p = game.Root; p; p = p->Next) {
                if (p->NAG() != 0)
                    continue;
                char szMove[MoveTextSize];
                MoveTextInPosition(gen, game.Start, p->Move, szMove);
                out << (fAny ? " " : " bm ") << szMove;
                fAny = 1;
            }
            if (fAny)
                out << ";";
            // The id is written for every game, even when Event is empty.
            out << " id \"" << game.Roster.Event << "\";\n";
        }
        return Continue;
    }
    case 9:  // score
        Score(szParams, out);
        return Continue;
    case 10:  // save
        // Appends the clipboard game to the end of this file.
        if (pFile->Save(GameClipboard()))
            out << "Error: the game could not be saved\n";
        return Continue;
    default:
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
}

void CGameFileUI::Score(const char* szPlayer, std::ostream& out)
{
    // With no player named, every game is scored from White's side. With a name, the player's
    // games as White and as Black both count. Results other than the three decisive and drawn ones
    // are ignored.
    long n = pFile->Count();
    long w = 0, d = 0, l = 0;
    CSevenTagRoster str;
    for (long i = 0; i < n; i++) {
        pFile->LoadRoster(i, str);
        int fWhite = !*szPlayer || std::strcmp(str.White, szPlayer) == 0;
        int fBlack = *szPlayer && std::strcmp(str.Black, szPlayer) == 0;
        if (fWhite) {
            if (str.Result == ResultWhiteWins) w++;
            else if (str.Result == ResultBlackWins) l++;
            else if (str.Result == ResultDraw) d++;
        }
        if (fBlack) {
            if (str.Result == ResultBlackWins) w++;
            else if (str.Result == ResultWhiteWins) l++;
            else if (str.Result == ResultDraw) d++;
        }
    }
    long games = w + d + l;
    long halves = 2 * w + d;
    // For example, w=3, d=1, l=1 gives halves 7 and games 5, so 7*50/5 prints "70%: 3.5/5:
    // 3+1=1-".
    if (games > 0)
        out << halves * 50 / games << "%: ";
    out << halves / 2 << (halves % 2 ? ".5" : ".0") << "/" << games << ": " << w << "+" << d
        << "=" << l << "-\n";
}
