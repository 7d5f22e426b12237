// "WindowsAuto232": plays a match against another program over the Auto232
// link. The engine's moves go to the peer; the peer's moves and commands
// arrive as messages from the link's reader and are acted on here, on the
// main thread. Every finished game is appended to a PGN file.
#pragma once

#include <string>

#include "chesslib/enginecursor.h"
#include "chesslib/listenerui.h"
#include "win232/win_a232.h"

class CWindowsAuto232 : public CListenerUI, public CAuto232Target {
public:
    static constexpr size_t MaxFileName = 100;

    CWindowsAuto232(CEngineCursor* pCursor, CListenerUI* pPreviousListener, int kind);
    ~CWindowsAuto232() override;

    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;
    void SetOutput(std::ostream* pStream) override;

    // Waits for a console line or a message of the link, whichever comes first.
    void OnNormal() override;
    void OnProposeMove(const CMove& mv) override;
    void OnGearShift(int gear) override;
    void OnMoveMade(const CMove& mv) override;

    // The link's messages
    void OnLinkMessage(int msg, int wParam, int lParam) override;

    CAuto232Link link;
    std::string  szFile = "auto232.pgn";
    int          fPonder = 0;
    int          fManual = 0;
    int          fDrawOffered = 0;   // the peer offers a draw
    int          fMemo = 0;          // the engine is not started after the peer's move

private:
    void PlayOwnMove(const CMove& mv);
    void SaveGame();
    void RecordResult(int result);
    void ManualMove(const char* szParams, std::ostream& out);

    CEngineCursor* pCursor;          // not owned
    int            sourceId = 0;     // the link's descriptor in the main loop
    int            fGameSaved = 0;
    int            ownColour = -1;   // colour of the moves this side sent in this game
    int            fPromptShown = 0;   // the prompt waits on the screen
    int            fPromptHidden = 0;  // a line runs with the prompt flag off...
    int            fRealPrompt = 1;    // ...which is really this
    int            fInGearShift = 0;
};
