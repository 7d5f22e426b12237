/*
 * Plays a match against another program over an auto232 link: console commands set options and
 * start matches, the engine's moves go to the peer, and the link's messages are handled on the
 * main thread, where they start or stop the engine, play the peer's moves, reset games and record
 * results. Each finished game is appended to the PGN file named by szFile. fPromptShown is cleared
 * by any output that lands over the prompt, so the next idle wait prints it again. ownColour is
 * set by each move sent and decides who wins on the peer's resignation. fGameSaved keeps a lost
 * link from saving a game a second time.
 */
#include "win232/winlstnr.h"

#include <cstring>
#include <fstream>
#include <iostream>

#include "chesslib/movegen.h"
#include "chesslib/notation.h"
#include "chesslib/pgn.h"
#include "util/events.h"
#include "util/fatal.h"
#include "util/input.h"

namespace {

constexpr char kszSourceName[] = "chesslib/wingui/winlstnr";

// The position of each name here is the case number in Command's switch, so a new name must go
// where its case expects it; the nullptr ends the list.
const char* const tszCommands[] = {"?", "params", "file", "ponder", "mplay", "move", "startmatch",
                                   "nextgame", "prompt", nullptr};

const char kszHelp[] =
    "Windows auto232 commands\n"
    "~~~~~~~~~~~~~~~~~~~~~~~~\n"
    "params .......... get[set] auto232 parameters\n"
    "file [name] ..... get[set] PGN file name to save games\n"
    "ponder [on|off] . get[set] pondering flag\n"
    "mplay [on|off] .. get[set] manual play flag\n"
    "move <m> ........ enter a move manually (in basic notation)\n"
    "\n"
    "startmatch ...... start a match\n"
    "nextgame ........ stop this game and start next game\n"
    "\n";

}  // namespace

using namespace auto232;

// The link's target is this object, so the reader's messages end up in OnLinkMessage, and its
// trace goes to the same stream as the console output.
CWindowsAuto232::CWindowsAuto232(CEngineCursor* pEngineCursor, CListenerUI* pPreviousListener, int kindUI)
    : CListenerUI(pEngineCursor->GetEngine(), pPreviousListener, kindUI), pCursor(pEngineCursor)
{
    link.SetTarget(this);
    link.SetTraceOutput(pOut);
    // The reader's messages are handled on this thread whenever it waits
    // for a line or polls for input during a search.
    sourceId = events::AddSource(link.PostedFd(), [this] {
        // A positive result from Dispatch means messages were handled and probably printed, so the
        // prompt is marked as gone and reprinted at the next idle wait.
        if (link.Dispatch() > 0)
            fPromptShown = 0;
    });
}

CWindowsAuto232::~CWindowsAuto232()
{
    // The source is removed before the link closes, so the main loop no longer calls the lambda
    // that captures this object while it is being destroyed.
    events::RemoveSource(sourceId);
    // The reader ends first; what it posted is still handled, so that a
    // game it has just finished is saved.
    link.Close();
    link.SetTarget(nullptr);
}

void CWindowsAuto232::PrintName(std::ostream& out)
{
    out << "WindowsAuto232";
}

void CWindowsAuto232::SetOutput(std::ostream* pStream)
{
    CListenerUI::SetOutput(pStream);
    // Keeps the link's trace on the console's new stream.
    link.SetTraceOutput(pStream);
}

void CWindowsAuto232::OnNormal()
{
    if (InputPending()) {
        if (fPromptShown) {
            // The prompt is already on the screen: not a second time. The
            // flag itself is kept for the commands of the line.
            fRealPrompt = fPrompt;
            fPrompt = 0;
            fPromptHidden = 1;
            int r = ProcessLine(*pIn, *pOut);
            fPromptHidden = 0;
            fPrompt = fRealPrompt;
            fPromptShown = 0;
            // Leave receives the line's result just as it would on the plain path.
            Leave(r);
        } else {
            ProcessPendingLine();
        }
        return;
    }
    // It only idles when the engine is stopped and the listener is meant to wait; otherwise
    // control goes back at once so the search can run.
    if (pEngine->GetGear() != Neutral || !fWait)
        return;
    // Input from a file or script is not combined with the link's events, so its next line is read
    // directly.
    if (pIn != &std::cin) {
        ProcessPendingLine();
        return;
    }
    // Idle at the console: a message of the link may have to start the
    // engine, so the wait ends with whichever comes first.
    if (fPrompt && !fPromptShown) {
        *pOut << "(@" << kszGearLetters[pEngine->GetGear()] << ")";
        PrintPrompt(*pOut);
        *pOut << ">";
        pOut->flush();
        fPromptShown = 1;
    }
    // Waits in the event loop until the console or the link's descriptor has something to handle;
    // the next call to OnNormal then finds the pending line or the changed gear.
    events::Serve(-1);
}

// --- Commands --------------------------------------------------------------------

void CWindowsAuto232::ManualMove(const char* szParams, std::ostream& out)
{
    const CPosition& pos = pEngine->GetPosition();
    CMove mv;
    CMoveGenerator gen(pos);
    // Basic notation is tried first and kept only if the generator finds that move in the
    // position; otherwise the text is tried as SAN, so both "e2e4" and "Nf3" are accepted. The
    // error is printed only when both fail.
    if ((ParseBasic(szParams, mv) != 0 || gen.FindMove(mv) != 0) && ParseSAN(pos, szParams, mv) != 0) {
        out << "Impossible to parse move\n";
        return;
    }
    // A manual move goes to the peer and is played locally exactly like one of the engine's moves.
    PlayOwnMove(mv);
}

int CWindowsAuto232::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    switch (FindCommand(szCmd, tszCommands)) {
    case 0:
        // The base help is printed first, followed by this listener's own commands.
        CListenerUI::Command(szCmd, szParams, in, out);
        out << kszHelp;
        return Continue;
    case 1: {  // params
        // The modal parameters dialog works on this link and inherits the console's real prompt
        // flag, even while a line runs with the flag hidden.
        CAuto232ParamsUI ui(this, Modal, &link);
        ui.fPrompt = fPromptHidden ? fRealPrompt : fPrompt;
        ui.Run(in, out);
        return Continue;
    }
    case 2:  // file
        // The name is cut to at most MaxFileName (100) characters; without a parameter the current
        // name is only printed.
        if (*szParams)
            szFile.assign(szParams, std::min(std::strlen(szParams), MaxFileName));
        out << szFile << "\n";
        return Continue;
    case 3:
        out << ParseOnOff(szParams, fPonder);
        return Continue;
    case 4:
        out << ParseOnOff(szParams, fManual);
        return Continue;
    case 5:
        ManualMove(szParams, out);
        return Continue;
    // The game, the clocks and the per-game flags are reset before Connect, so the first messages
    // of the match find a fresh game; ownColour stays -1 until this side sends a move.
    case 6:  // startmatch
        pCursor->NewGame();
        pEngine->clocks.Reset();
        fGameSaved = 0;
        ownColour = -1;
        fDrawOffered = 0;
        if (link.Connect() != 0) {
            out << "Error starting match\n";
            // A second line tells the case where the port itself is closed.
            if (!link.IsOpen())
                out << "Communication port is not open\n";
        }
        return Continue;
    case 7:  // nextgame
        // The engine is stopped before the quit is sent, so it does not go on searching a game the
        // peer is ending.
        pEngine->SetGear(Neutral);
        link.SendQuit();
        return Continue;
    case 8:  // prompt: the console's own flag, also while the line runs without it
        // While OnNormal runs a line, fPrompt is temporarily 0 and is restored from fRealPrompt
        // afterwards, so the command must change fRealPrompt or its effect would be lost.
        if (fPromptHidden) {
            out << ParseOnOff(szParams, fRealPrompt);
            return Continue;
        }
        return CListenerUI::Command(szCmd, szParams, in, out);
    default:
        return CListenerUI::Command(szCmd, szParams, in, out);
    }
}

// --- Engine events ----------------------------------------------------------------

void CWindowsAuto232::PlayOwnMove(const CMove& mv)
{
    // A copy is taken because SendMove needs the position before the move, and pos.Player, read
    // after PlayMove, is still the colour of the side that moved.
    const CPosition pos = pEngine->GetPosition();
    // A failed acknowledgement is only reported; the move is still played locally.
    if (link.SendMove(mv, pos) != 0) {
        *pOut << "Error: the other program did not acknowledge the move\n";
        pOut->flush();
    }
    ownColour = pos.Player;
    CClocksPair& clocks = pEngine->clocks;
    // The clocks are updated while the mover is still on turn, then left running after the move.
    clocks.Update();
    pEngine->PlayMove(mv);
    clocks.SetStopped(0);
}

void CWindowsAuto232::OnProposeMove(const CMove& mv)
{
    PlayOwnMove(mv);
    // Pondering starts only in automatic play, never when moves are entered by hand.
    if (!fManual && fPonder)
        pEngine->SetGear(Ponder);
}

void CWindowsAuto232::OnGearShift(int gear)
{
    // Any gear above Neutral means a search is running, so the clocks are started.
    if (gear > Neutral)
        pEngine->clocks.SetStopped(0);
    // In manual mode an Active shift is undone. fInGearShift stops the nested SetGear(Neutral),
    // which calls OnGearShift again, from repeating this block.
    if (gear == Active && fManual && !fInGearShift) {
        fInGearShift = 1;
        pEngine->SetGear(Neutral);
        fInGearShift = 0;
        *pOut << "Your turn to enter a move manually\n";
        pOut->flush();
        fPromptShown = 0;
    }
}

void CWindowsAuto232::OnMoveMade(const CMove&)
{
    const CPosition& pos = pEngine->GetPosition();
    CMoveGenerator gen(pos);
    // After every move the position is checked; only mate and stalemate end the game here. On
    // mate, pos.Player is the side to move, which is mated, so a nonzero Player gives
    // ResultWhiteWins.
    switch (gen.GetResult()) {
    case CMoveGenerator::Mate:
        RecordResult(pos.Player ? ResultWhiteWins : ResultBlackWins);
        break;
    case CMoveGenerator::Stalemate:
        RecordResult(ResultDraw);
        break;
    default:
        return;
    }
    // The quit is sent only when a result was recorded; the default case returns before reaching
    // it.
    link.SendQuit();
}

void CWindowsAuto232::RecordResult(int result)
{
    pCursor->game.Roster.Result = result;
}

void CWindowsAuto232::SaveGame()
{
    // Append mode keeps every earlier game in the file, and each game is followed by an empty
    // line.
    std::ofstream file(szFile, std::ios::out | std::ios::app);
    if (file.is_open()) {
        WritePGN(file, pCursor->game, 0);
        file << "\n";
        file.flush();
    }
    // Both a file that failed to open and a failed write count as errors, and fGameSaved is set
    // only after a successful save.
    if (!file.is_open() || !file) {
        *pOut << "Error saving game\n";
        return;
    }
    fGameSaved = 1;
}

// --- The link's messages ------------------------------------------------------------

void CWindowsAuto232::OnLinkMessage(int msg, int wParam, int lParam)
{
    std::ostream& out = *pOut;
    // Every message prints something, so the prompt on screen is considered overwritten.
    fPromptShown = 0;
    if (msg >= MsgCommand(1) && msg <= MsgCommand(CommandCount)) {
        // The offset from MsgBase is the command number tested by the switch below and passed to
        // CommandName.
        const int n = msg - MsgBase;
        out << CommandName(n) << "\n";
        out.flush();
        switch (n) {
        case CmdStartSearch:
            pEngine->SetGear(Active);
            break;
        case CmdStopSearch:
            // A stop forces a move only while searching, so a stop in another gear does nothing.
            if (pEngine->GetGear() == Active)
                pEngine->ForceMove();
            break;
        case CmdNewGame:
            pCursor->NewGame();
            pEngine->clocks.Reset();
            fGameSaved = 0;
            ownColour = -1;
            fDrawOffered = 0;
            break;
        case CmdTakeBack:
            pCursor->Back();
            break;
        case CmdMemoOn:
            fMemo = 1;
            // With memo on, the engine is stopped and, as the MsgMove case checks, is not started
            // after the peer's moves until memo is turned off.
            pEngine->SetGear(Neutral);
            break;
        case CmdMemoOff:
            fMemo = 0;
            pEngine->SetGear(Active);
            break;
        case CmdOfferDraw:
            // The engine decides on draws by itself and plays on.
            fDrawOffered = 1;
            break;
        case CmdAcceptDraw:
            RecordResult(ResultDraw);
            link.SendQuit();
            break;
        case CmdRejectDraw:
            fDrawOffered = 0;
            break;
        case CmdResign: {
            // The peer gives up: this side's colour wins.
            int winner = ownColour >= 0 ? ownColour : 1 - pEngine->GetPosition().Player;
            RecordResult(winner ? ResultBlackWins : ResultWhiteWins);
            link.SendQuit();
            break;
        }
        default:   // FLIPBOARD, BOOKON, BOOKOFF: nothing to do here
            break;
        }
        return;
    }
    switch (msg) {
    case MsgQuit:
        out << "CANCELGAME\n";
        out.flush();
        pEngine->SetGear(Neutral);
        break;
    case MsgEndOfGame:
        // The game number from lParam becomes the round only when the round is still empty.
        if (pCursor->game.Roster.Round[0] == 0)
            pCursor->game.Roster.SetRound(std::to_string(lParam).c_str());
        SaveGame();
        out << "This was game " << lParam << " of " << wParam << ".\n"
            << "A few seconds of rest before next game...\n";
        out.flush();
        break;
    case MsgMove: {
        const CPosition& pos = pEngine->GetPosition();
        CMove mv;
        // A move that cannot be decoded is reported with its raw parameters and leaves the game
        // unchanged.
        if (DecodeMove(wParam, lParam, pos, mv) != 0) {
            out << "Error playing move\n"
                << "wParam = " << wParam << "\n"
                << "lParam = " << lParam << "\n";
            out.flush();
            break;
        }
        out << "MOVE : " << MoveToText(mv, StyleSAN) << "\n";
        out.flush();
        CClocksPair& clocks = pEngine->clocks;
        clocks.Update();
        pEngine->PlayMove(mv);
        clocks.SetStopped(0);
        // The peer has moved: this side's turn, unless the game is over.
        CMoveGenerator gen(pEngine->GetPosition());
        // The engine is started for its reply unless memo is on or the move ended the game.
        if (!fMemo && gen.GetResult() == CMoveGenerator::NotTerminated)
            pEngine->SetGear(Active);
        break;
    }
    case MsgMatchOver:
        out << "The match is over\n";
        out.flush();
        break;
    case MsgLinkLost:
        out << "The other program has closed the connection\n";
        pEngine->SetGear(Neutral);
        // Nothing is lost: the game in progress goes to the file as it stands.
        if (pCursor->game.Root && !fGameSaved) {
            SaveGame();
            if (fGameSaved)
                out << "The game so far is saved in " << szFile << "\n";
        }
        out.flush();
        break;
    default:
        // Any message outside the ranges above is treated as a fatal error.
        FATAL_UNEXPECTED();
    }
}
