/*
 * Implements the Auto232 console listener. Command picks a case by the index of its word in
 * tszCommands; any other word is tried as a coordinate move by UserMove, and if that fails it goes
 * to the base listener. Every move, the user's or the engine's, passes through ShowMove, which
 * echoes it to the console and, while DR has opened pMoveOutput, writes its Auto232MoveText to
 * that file. Engine moves arrive in OnProposeMove, which plays them and then picks Ponder or
 * Neutral by fStopRequested; BLANK sets that flag, and SP or a user move outside memo mode clears
 * it.
 */
#include "protocols/auto232.h"

#include <cstring>
#include <new>
#include <ostream>

#include "chesslib/movegen.h"
#include "chesslib/pgn.h"

namespace {

// The position of each word is its case number in Command's switch, so inserting a word shifts
// every later case; nullptr ends the list.
const char* const tszCommands[] = {"?", "DR", "AN", "SP", "ZU", "SR", "BLANK", "MZ", "BD", nullptr};

const char kszHelp[] =
    "auto232 Commands\n"
    "~~~~~~~~~~~~~~~~\n"
    "DR [filename] ... to switch on/off auto232 mode\n"
    "AN .............. to start a new game\n"
    "SP .............. to select the active gear\n"
    "ZU .............. to take back a move in the current line\n"
    "SR .............. to save the game (next line = file name)\n"
    "BLANK ........... make move / stop computation\n"
    "MZ .............. Memo-Mode on/off\n"
    "BD .............. Turn Board (does nothing)\n"
    "\n";

// Where the moves go when DR names no file.
const char kszDefaultOutput[] = "PRN";

// Two characters from the 0-based file and rank, e.g. file 4 and rank 3 give "e4".
void AppendSquare(std::string& s, int sq)
{
    s += static_cast<char>('a' + SquareFile(sq));
    s += static_cast<char>('1' + SquareRank(sq));
}

}  // namespace

std::string Auto232MoveText(const CMove& mv, int player)
{
    std::string s = player ? "\t " : " ";
    AppendSquare(s, mv.From);
    s += '-';
    AppendSquare(s, mv.To);
    if (mv.Special & SpecialPromotion) {
        s += '/';
        // The low four bits of Special hold the promotion piece, so a7-a8 promoting to a rook
        // gives " a7-a8/R"; any other code still gets a suffix, '?'.
        switch (mv.Special & 15) {
        case Queen:  s += 'Q'; break;
        case Rook:   s += 'R'; break;
        case Bishop: s += 'B'; break;
        case Knight: s += 'N'; break;
        default:     s += '?'; break;
        }
    }
    return s;
}

CAuto232Listener::CAuto232Listener(CEngineCursor* pEngineCursor, CListenerUI* pPreviousListener, int kindUI)
    : CListenerUI(pEngineCursor->GetEngine(), pPreviousListener, kindUI), pCursor(pEngineCursor)
{
}

void CAuto232Listener::PrintName(std::ostream& out)
{
    out << "Auto232";
}

void CAuto232Listener::ShowMove(std::ostream& out, const CMove& mv, int player)
{
    // The console gets the text with a label, while the move file gets it bare, one per line. Both
    // are flushed at once so an external reader sees each move as soon as it is made.
    std::string szText = Auto232MoveText(mv, player);
    out << "Move played: " << szText << "\n";
    out.flush();
    if (pMoveOutput) {
        *pMoveOutput << szText << "\n";
        pMoveOutput->flush();
    }
}

void CAuto232Listener::SwitchMoveOutput(const char* szParams, std::ostream& out)
{
    // DR toggles: while a file is open, any DR closes it and its parameters are ignored.
    if (pMoveOutput) {
        pMoveOutput.reset();
        out << "Auto232 mode turned off\n";
        return;
    }
    // A DR with an empty parameter writes to kszDefaultOutput.
    const char* szName = *szParams ? szParams : kszDefaultOutput;
    std::unique_ptr<std::ofstream> pFile(new (std::nothrow) std::ofstream);
    if (!pFile) {
        out << "Error: Impossible to create output stream\n";
        return;
    }
    // Opening truncates, so an existing file loses its earlier content.
    pFile->open(szName, std::ios::out | std::ios::trunc);
    if (!pFile->is_open()) {
        out << "Error: Impossible to open " << szName << "\n";
        return;
    }
    // A stream is kept only when it opened, so IsAuto232Mode is true only while a file is actually
    // open.
    pMoveOutput = std::move(pFile);
    out << "Auto232 mode turned on\n";
}

void CAuto232Listener::SaveGame(std::istream& in, std::ostream& out)
{
    // The file name comes from the next input word, not from SR's parameters. The get then drops
    // the one character after it, normally the end of that line.
    std::string szName;
    in >> szName;
    in.get();
    std::ofstream file(szName, std::ios::out | std::ios::trunc);
    // When no word could be read, the name is empty and the save fails with an error message.
    if (szName.empty() || !file.is_open()) {
        out << "Error: impossible to open " << szName << "\n";
        return;
    }
    WritePGN(file, pCursor->game, 0);
}

int CAuto232Listener::UserMove(const char* szWord, std::ostream& out)
{
    // Four characters and no promotion letter: a pawn reaching the last
    // rank becomes a queen, the only promotion an autoplayer sends.
    if (std::strlen(szWord) != 4)
        return 1;
    const CPosition& pos = pEngine->GetPosition();
    CMoveGenerator gen(pos);
    const CMoveNode* pFound = nullptr;
    // The loop stops at the first matching legal move. Underpromotions are skipped, so "e7e8" can
    // only match the queen promotion.
    for (const CMoveNode* p = gen.GenerateLegal(); p && !pFound; p = p->pNext) {
        const CMove& mv = p->mv;
        if ((mv.Special & SpecialPromotion) && (mv.Special & 15) != Queen)
            continue;
        // Same square text as AppendSquare but without the dash, e.g. "e2e4", compared exactly, so
        // upper case letters never match.
        char sz[5] = {static_cast<char>('a' + SquareFile(mv.From)), static_cast<char>('1' + SquareRank(mv.From)),
                      static_cast<char>('a' + SquareFile(mv.To)), static_cast<char>('1' + SquareRank(mv.To)), 0};
        if (std::strcmp(sz, szWord) == 0)
            pFound = p;
    }
    if (!pFound)
        return 1;
    CMove mv = pFound->mv;
    // Shown before PlayMove, while pos (a reference to the engine's position) still has the mover
    // as Player.
    ShowMove(out, mv, pos.Player);
    pEngine->PlayMove(mv);
    pEngine->clocks.SetStopped(0);
    // Outside memo mode the engine starts thinking. Clearing fStopRequested means its reply is
    // followed by pondering.
    if (!fMemo) {
        fStopRequested = 0;
        pEngine->SetGear(Active);
    }
    return 0;
}

int CAuto232Listener::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    // The clocks are brought up to date before any command reads or changes them.
    pEngine->clocks.Update();
    switch (FindCommand(szCmd, tszCommands)) {
    case 0:  // ?
        CListenerUI::Command(szCmd, szParams, in, out);
        out << kszHelp;
        return Continue;
    case 1:  // DR
        SwitchMoveOutput(szParams, out);
        return Continue;
    case 2:  // AN
        pCursor->NewGame();
        pEngine->clocks.Reset();
        return Continue;
    case 3:  // SP
        fStopRequested = 0;
        pEngine->SetGear(Active);
        return Continue;
    case 4:  // ZU
        pCursor->Back();
        return Continue;
    case 5:  // SR
        SaveGame(in, out);
        return Continue;
    case 6:  // BLANK
        // While the engine thinks, BLANK forces its move and marks it, so OnProposeMove stops the
        // engine instead of pondering. Otherwise BLANK just stops the engine.
        if (pEngine->GetGear() == Active) {
            pEngine->ForceMove();
            fStopRequested = 1;
        } else {
            pEngine->SetGear(Neutral);
        }
        return Continue;
    case 7:  // MZ
        if (fMemo) {
            fMemo = 0;
            out << "Memo mode off\n";
        } else {
            fMemo = 1;
            // Turning memo mode on also stops the engine.
            pEngine->SetGear(Neutral);
            out << "Memo mode on\n";
        }
        return Continue;
    case 8:  // BD
        return Continue;
    default:
        // A word that is neither a command nor a legal move goes on to the base listener.
        if (UserMove(szCmd, out) == 0)
            return Continue;
        return CListenerUI::Command(szCmd, szParams, in, out);
    }
}

void CAuto232Listener::OnProposeMove(const CMove& mv)
{
    // Shown before PlayMove so that Player is still the engine's colour.
    ShowMove(*pOut, mv, pEngine->GetPosition().Player);
    CClocksPair& clocks = pEngine->clocks;
    clocks.Update();
    pEngine->PlayMove(mv);
    clocks.SetStopped(0);
    // After a forced move the engine stops; after any other move it ponders.
    if (fStopRequested) {
        fStopRequested = 0;
        pEngine->SetGear(Neutral);
    } else {
        pEngine->SetGear(Ponder);
    }
}

void CAuto232Listener::OnGearShift(int gear)
{
    // Only gears numbered above Neutral start the clocks; lower ones leave them as they are.
    if (gear > Neutral)
        pEngine->clocks.SetStopped(0);
}
