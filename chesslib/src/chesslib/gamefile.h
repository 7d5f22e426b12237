// Game files: a PGN file (games in PGN) or an EPD file (one position a line,
// read as a game whose first-level moves are the line's best and avoid
// moves), read one game at a time.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "chesslib/pgn.h"

class CGame;

class CGameFile {
public:
    virtual ~CGameFile();

    // Number of games, counted once by reading the whole file.
    long Count();
    // 0, or 1 when the game cannot be read (or there is no such game). A
    // game that fails to read keeps what was read.
    int  Load(long index, CGame& game);
    int  LoadRoster(long index, CSevenTagRoster& roster);
    // Appends the game at the end of the file: 0, or 1 when it cannot be written.
    virtual int Save(const CGame& game) = 0;

    // Why the last Load failed, for messages and logs.
    const char* pszLastError = nullptr;
    // EPD files: the first "bm" word of the last game read that is no legal
    // move there ("" when every one was read), so that a test suite can tell
    // a record with a broken solution from one without any.
    std::string unreadBestMove;

protected:
    enum { ReadOK = 0, ReadError = 1, ReadNoGame = 2 };

    explicit CGameFile(std::unique_ptr<std::fstream> pFile);
    // Reads the next game (into pGame, or only its roster into pRoster, or
    // skips it when both are null): ReadOK, ReadError or ReadNoGame.
    virtual int  ReadNext(CGame* pGame, CSevenTagRoster* pRoster) = 0;
    virtual void OnRewind() = 0;
    // Goes to game `index` so that it is the next one read: 0, or 1 when
    // the file has fewer games.
    int  Seek(long index);
    void Rewind();
    // Ready for appending; reading starts again from the beginning after.
    std::fstream& StreamForSaving();
    // After a game was written: 0 and one game more in the count, or 1.
    int FinishSaving();

    std::unique_ptr<std::fstream> pStream;
    long lNext;     // index of the next game to be read
    long lCount;    // -1 while unknown
    int  fMustRewind = 0;   // written since the last read
};

// nullptr when the file cannot be opened. A file that cannot be written is
// opened for reading only (Save then fails).
std::unique_ptr<CGameFile> OpenPGNFile(const char* szName);
std::unique_ptr<CGameFile> OpenEPDFile(const char* szName);

// One EPD line as a game: 0, or 1 when its position cannot be read. The
// first "bm" word that matches no legal move goes to pUnreadBest if given.
int ReadEPDLine(const char* szLine, CGame& game, std::string* pUnreadBest = nullptr);
