/*
 * Provides two console interfaces. CEngineUI exposes an engine's clocks and time controls, its
 * tree recorder, the multiple-mode settings, and direct control of position, moves and gear.
 * CEngineCursorUI drives a CEngineCursor, letting the user view or edit its game and move its
 * cursor; after any edit it resynchronises the engine. Both map command words by their index in a
 * null-terminated table and pass unknown words to CConsoleUI::Command.
 */
#include "chesslib/engineui.h"

#include <ostream>

#include "chesslib/engine.h"
#include "chesslib/enginecursor.h"
#include "chesslib/gameui.h"
#include "chesslib/movegen.h"
#include "chesslib/notation.h"
#include "chesslib/posui.h"
#include "chesslib/tcontrol.h"
#include "chesslib/tcontrolui.h"

namespace {

// Case numbers in CEngineUI::Command are indexes into this table, so its order must match the
// switch.
const char* const tszEngineCommands[] = {
    "?", "wtc", "btc", "wclock", "bclock", "wleft", "bleft", "optime", "clocks", "rectree",
    "nodelimit", "plies", "tree", "movelist", "resetlist", "addlist", "nbest", "threshold",
    "mflags", "name", "interval", "pos", "setpos", "move", "clearmem", "setgear", "gear",
    "force", nullptr};

const char* const tszCursorCommands[] = {"?", "game", "setgame", "cursor", "+", "-", "reset", nullptr};

const char kszEngineHelp[] =
    "ClocksPair commands\n"
    "~~~~~~~~~~~~~~~~~~~\n"
    "wtc ............. edit/view white player's time control\n"
    "btc ............. edit/view black player's time control\n"
    "wclock [time] ... view [set] white player's clock\n"
    "bclock [time] ... view [set] black player's clock\n"
    "wleft ........... view time left for white\n"
    "bleft ........... view time left for black\n"
    "optime [time] ... view [set] operator's time\n"
    "clocks [on|off] . turn clocks on or off\n"
    "\n"
    "TreeRecorder commands\n"
    "~~~~~~~~~~~~~~~~~~~~~\n"
    "rectree [on|off]  get[set] search tree recording\n"
    "nodelimit [n] ... get[set] node limit for tree recording\n"
    "plies ........... get number of recorded plies\n"
    "tree [p] ........ see recorded search tree for ply p\n"
    "\n"
    "Multiple mode commands\n"
    "~~~~~~~~~~~~~~~~~~~~~~\n"
    "movelist ........ get the move list\n"
    "resetlist ....... remove all moves from the move list\n"
    "addlist <move> .. add <move> to the move list\n"
    "nbest [n] ....... get [set] number of moves of n-best mode\n"
    "threshold [eval]  get [set] evaluation threshold in centipawns\n"
    "mflags [flags] .. get [set] multiple mode flags:\n"
    "                   1: n best moves\n"
    "                   2: all moves\n"
    "                   4: moves from the move list\n"
    "                   8: moves > best - threshold\n"
    "\n"
    "Engine Commands\n"
    "~~~~~~~~~~~~~~~\n"
    "name ............ get the name of the engine\n"
    "interval [<n>] .. set the frequency of the normal event\n"
    "\n"
    "pos ............. view the root position of the engine\n"
    "setpos .......... edit a new starting position\n"
    "move <move> ..... make the <move> (<move> in basic notation)\n"
    "clearmem ........ clear memory (hash table, ...)\n"
    "\n"
    "setgear <gear> .. set the gear (<gear> in {s, n, p, i, a, m})\n"
    "gear ............ display the current gear\n"
    "force ........... force the computer to play a move\n"
    "\n";

// Sets the value when a parameter is given, then shows it.
void GetSetInt(const char* szParams, int& value, std::ostream& out)
{
    // An empty parameter leaves value unchanged, so the same command both reads and writes.
    if (*szParams)
        value = ReadDecimal(szParams);
    out << value << "\n";
}

void GetSetTime(const char* szParams, uint32_t& value, std::ostream& out)
{
    // Times go through ParseTime and are stored as uint32_t, the same type the clocks keep.
    if (*szParams)
        value = ParseTime(szParams);
    out << value << "\n";
}

}  // namespace

CEngineUI::CEngineUI(CConsoleUI* pParentUI, int kindUI, CEngine* pEngineShown)
    : CConsoleUI(pParentUI, kindUI), pEngine(pEngineShown)
{
}

void CEngineUI::PrintName(std::ostream& out)
{
    out << "Engine";
}

int CEngineUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    CClocksPair& clocks = pEngine->clocks;
    const int k = FindCommand(szCmd, tszEngineCommands);
    switch (k) {
    case 0:
        // The base help is printed first and the engine's help after it.
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << kszEngineHelp;
        return Continue;
    case 1:    // wtc
    case 2: {  // btc
        // wtc (index 1) edits White's control at tc[0]; btc edits Black's at tc[1].
        CTimeControl& tc = clocks.tc[k == 1 ? 0 : 1];
        // The modal interface edits a copy, which is assigned back only after Run returns, so the
        // clocks never see a half-edited control.
        CTimeControl copy(tc);
        CTimeControlUI ui(this, Modal, copy);
        ui.Run(in, out);
        tc = copy;
        return Continue;
    }
    case 3:  // wclock
        GetSetTime(szParams, clocks.clock[0], out);
        return Continue;
    case 4:  // bclock
        GetSetTime(szParams, clocks.clock[1], out);
        return Continue;
    case 5:    // wleft
    case 6: {  // bleft
        int side = k == 5 ? 0 : 1;
        // The limit is taken at the engine's current move number for either side; for example a
        // limit of 60000 and a clock of 45000 print 15000.
        uint32_t limit = clocks.tc[side].TimeLimit(pEngine->GetPosition().MoveNumber);
        // Only a clock strictly past the limit prints the message; a clock equal to the limit
        // prints 0.
        if (clocks.clock[side] > limit)
            out << "Time limit exceeded\n";
        else
            out << limit - clocks.clock[side] << "\n";
        return Continue;
    }
    case 7:  // optime
        GetSetTime(szParams, clocks.operatorTime, out);
        return Continue;
    case 8: {  // clocks
        // The on/off flag is the inverse of fStopped; the result is written back through
        // SetStopped so that restarting charges nothing for the pause.
        int fRunning = clocks.fStopped ? 0 : 1;
        out << ParseOnOff(szParams, fRunning);
        clocks.SetStopped(fRunning ? 0 : 1);
        return Continue;
    }
    case 9: {  // rectree
        int flag = pEngine->GetRecording();
        out << ParseOnOff(szParams, flag);
        // The flag is written back even with no parameter, which leaves recording as it was.
        pEngine->SetRecording(flag);
        return Continue;
    }
    case 10:  // nodelimit
        if (*szParams)
            pEngine->nodeLimit = static_cast<uint32_t>(ReadUnsigned(szParams));
        out << pEngine->nodeLimit << "\n";
        return Continue;
    case 11:  // plies
        out << pEngine->GetPlies() << "\n";
        return Continue;
    case 12: {  // tree
        // Without a parameter the last recorded ply is shown, plies minus one.
        int p = *szParams ? ReadDecimal(szParams) : pEngine->GetPlies() - 1;
        const CGame* pGame = pEngine->GetPly(p);
        // A null answer is reported together with the number of recorded plies.
        if (!pGame) {
            out << "Error: no recorded tree for ply " << p << " (" << pEngine->GetPlies()
                << " plies recorded)\n";
            return Continue;
        }
        CConstGameUI ui(this, Modal, pGame);
        ui.Run(in, out);
        return Continue;
    }
    case 13:  // movelist
        for (const CMove& mv : pEngine->moveList) {
            PrintMove(out, mv);
            out << " ";
        }
        out << "\n";
        return Continue;
    case 14:  // resetlist
        pEngine->moveList.clear();
        return Continue;
    case 15: {  // addlist
        CMove mv;
        // The move is parsed in SAN against the engine's current position; a failed parse adds
        // nothing.
        if (ParseSAN(pEngine->GetPosition(), szParams, mv) != 0)
            out << "Error parsing move\n";
        else
            pEngine->moveList.push_back(mv);
        return Continue;
    }
    // nbest, threshold and mflags are read and set directly on the engine's fields.
    case 16:
        GetSetInt(szParams, pEngine->nBest, out);
        return Continue;
    case 17:
        GetSetInt(szParams, pEngine->threshold, out);
        return Continue;
    case 18:
        GetSetInt(szParams, pEngine->mFlags, out);
        return Continue;
    case 19:  // name
        out << pEngine->GetName() << "\n";
        return Continue;
    case 20:  // interval
        // A value above MaxInterval is refused and the unchanged interval is shown; otherwise
        // GetSetInt stores and prints it.
        if (*szParams && ReadDecimal(szParams) > CEngine::MaxInterval) {
            out << "Error: the interval is at most " << CEngine::MaxInterval << "\n"
                << pEngine->interval << "\n";
            return Continue;
        }
        GetSetInt(szParams, pEngine->interval, out);
        return Continue;
    case 21: {  // pos
        CConstPositionUI ui(this, Modal, &pEngine->GetPosition());
        ui.Run(in, out);
        return Continue;
    }
    case 22: {  // setpos
        // The user edits a copy; the engine receives it only if it is legal.
        CPosition copy = pEngine->GetPosition();
        CPositionUI ui(this, Modal, &copy);
        ui.Run(in, out);
        // The engine ignores an impossible position; say so rather than
        // leave the user believing it was taken.
        if (!copy.IsLegal())
            out << "Error: illegal position, the engine keeps its own\n";
        else
            pEngine->SetPosition(copy);
        return Continue;
    }
    case 23: {  // move
        CMove mv;
        if (ParseBasic(szParams, mv) != 0) {
            out << "Impossible to parse move\n";
            return Continue;
        }
        // The engine ignores an illegal move; say so.
        CMoveGenerator gen(pEngine->GetPosition());
        // FindMove works on a copy, so the engine receives the move exactly as parsed.
        CMove legal = mv;
        if (gen.FindMove(legal) != 0)
            out << "Error: illegal move\n";
        else
            pEngine->PlayMove(mv);
        return Continue;
    }
    case 24:
        pEngine->ClearMemory();
        return Continue;
    case 25: {  // setgear
        // Only the first letter of the parameter is used; an empty parameter is refused.
        int gear = GearFromLetter(*szParams);
        if (gear < 0 || !*szParams)
            out << "Error: unknown gear\n";
        else
            pEngine->SetGear(gear);
        return Continue;
    }
    case 26:
        out << GearName(pEngine->GetGear()) << "\n";
        return Continue;
    case 27:
        pEngine->ForceMove();
        return Continue;
    default:
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
}

CEngineCursorUI::CEngineCursorUI(CConsoleUI* pParentUI, int kindUI, CEngineCursor* pEngineCursor)
    : CConsoleUI(pParentUI, kindUI), pCursor(pEngineCursor)
{
}

void CEngineCursorUI::PrintName(std::ostream& out)
{
    out << "EngineCursor";
}

int CEngineCursorUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    switch (FindCommand(szCmd, tszCursorCommands)) {
    case 0:
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "Engine cursor commands\n"
               "~~~~~~~~~~~~~~~~~~~~~~\n"
               "game ............ to view the game\n"
               "setgame ......... to edit the game and synchronise the engine\n"
               "cursor .......... to edit the cursor and synchronise the engine\n"
               "\n"
               "+ ............... to go one move forward\n"
               "- ............... to go one move backward\n"
               "reset ........... to restart a new game\n"
               "\n";
        return Continue;
    case 1: {  // game
        CConstGameUI ui(this, Modal, &pCursor->game);
        ui.Run(in, out);
        return Continue;
    }
    case 2: {  // setgame
        {
            CGameUI ui(this, Modal, &pCursor->game);
            ui.Run(in, out);
        }
        // The cursor goes back to the root so it does not point into the edited tree; Synchronise
        // then sets the engine to the game's start.
        pCursor->cursor.ToRoot();
        pCursor->Synchronise();
        return Continue;
    }
    case 3: {  // cursor
        // The interface walks a cursor of its own on the same game; it starts
        // where the engine cursor is and leaves it where the user stops.
        {
            CGameCursorUI ui(this, Modal, &pCursor->game);
            // The interface starts at the engine cursor's position and its final position is
            // copied back before synchronising.
            ui.cursor = pCursor->cursor;
            ui.Run(in, out);
            pCursor->cursor = ui.cursor;
        }
        pCursor->Synchronise();
        return Continue;
    }
    case 4:
        // + and - step along the game and keep the engine in step through the cursor.
        pCursor->Forward();
        return Continue;
    case 5:
        pCursor->Back();
        return Continue;
    case 6:
        pCursor->NewGame();
        return Continue;
    default:
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
}
