// The Auto232 link between two chess programs: five-byte packets for moves
// and commands, a one-byte acknowledgement, a handshake that makes one side
// the master, and a master-driven sequence of games. It runs over a serial
// line, a local socket (the "named pipe") or a TCP connection.
//
// A reader thread receives the packets and acknowledges them; it never
// touches the engine or the game: it posts messages that the main thread
// takes with Dispatch, woken through the descriptor PostedFd.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

#include "chesslib/position.h"
#include "cui/consoleui.h"

namespace auto232 {

constexpr int PacketSize = 5;
enum : uint8_t { PacketStart = 'B', PacketEnd = 'C', Ack = 'F', ExtendedMark = 'f' };

// Packet types
enum {
    TypeMove = 1, TypeCapture = 2, TypeEnPassant = 3, TypeKingSide = 4, TypeQueenSide = 5,
    TypeCommand = 8, TypeConnect = 32, TypeConnectReply = 33, TypeQuit = 34,
    TypeGameNumber = 35, TypeIgnored = 36, TypeKeepAlive = 37
};

// Command numbers (packet type 8)
enum {
    CmdStartSearch = 1, CmdStopSearch, CmdNewGame, CmdTakeBack, CmdMemoOn, CmdMemoOff,
    CmdFlipBoard, CmdOfferDraw, CmdAcceptDraw, CmdRejectDraw, CmdResign, CmdBookOn, CmdBookOff
};
constexpr int CommandCount = 13;

// The messages the reader posts, numbered as the window messages they stand
// for (WM_USER + 0x320 + n for command n).
constexpr int MsgBase = 0x400 + 0x320;
constexpr int MsgCommand(int n) { return MsgBase + n; }
enum {
    MsgQuit = MsgBase + 0x0E,        // the peer cancels the game
    MsgEndOfGame = MsgBase + 0x0F,   // wParam: number of games, lParam: game number
    MsgMove = MsgBase + 0x10,        // wParam: from byte, lParam: to byte
    MsgMatchOver = MsgBase + 0x11,
    MsgLinkLost = MsgBase + 0x20     // the other program closed the connection
};

// "STARTSEARCH" .. "BOOKOFF" for 1..13, nullptr otherwise.
const char* CommandName(int n);

// The packet type and the two argument bytes of a move played in pos.
void EncodeMove(const CMove& mv, const CPosition& pos, uint8_t& type, uint8_t& from, uint8_t& to);
// The legal move of pos with that origin, destination and promotion piece:
// 0 and mv set (annotated for notation), or 1 when there is none.
int DecodeMove(int from, int to, const CPosition& pos, CMove& mv);

}  // namespace auto232

// A descriptor that works as an event: set by a write, reset by draining it.
class CEventFd {
public:
    CEventFd();
    ~CEventFd();
    CEventFd(const CEventFd&) = delete;
    CEventFd& operator=(const CEventFd&) = delete;
    bool operator!() const { return fd < 0; }
    void Set();
    void Reset();
    int  Fd() const { return fd; }

private:
    int fd;
};

// A manual-reset event that a thread can wait on with a time limit.
class CManualEvent {
public:
    CManualEvent();
    ~CManualEvent();
    CManualEvent(const CManualEvent&) = delete;
    CManualEvent& operator=(const CManualEvent&) = delete;
    bool operator!() const { return !fValid; }
    void Set();
    void Reset();
    bool Wait(int ms);   // true when set within the time

private:
    pthread_mutex_t mutex;
    pthread_cond_t  cond;
    bool fValid = false;
    bool fSet = false;
};

class CPacketMutex {
public:
    CPacketMutex();
    ~CPacketMutex();
    CPacketMutex(const CPacketMutex&) = delete;
    CPacketMutex& operator=(const CPacketMutex&) = delete;
    bool operator!() const { return !fValid; }
    void lock() { pthread_mutex_lock(&mutex); }
    void unlock() { pthread_mutex_unlock(&mutex); }

private:
    pthread_mutex_t mutex;
    bool fValid = false;
};

// Who handles the posted messages on the main thread.
class CAuto232Target {
public:
    virtual void OnLinkMessage(int msg, int wParam, int lParam) = 0;
    virtual ~CAuto232Target() = default;
};

class CAuto232Link {
public:
    // Modes of Open
    enum { Serial = 0, PipeServer = 1, PipeClient = 2 };
    // Ranges of the parameters
    static constexpr int MaxGames = 255;         // a packet byte carries it
    static constexpr int MaxTimeout = 86400;     // seconds
    static constexpr int MaxInterval = 2000;     // ms; well below the peer's wait for a byte
    static constexpr int MaxComPort = 256;
    static constexpr int DefaultTcpPort = 23232;
    static constexpr int AckWaitMs = 3000;
    static constexpr int Attempts = 3;
    // A byte inside a packet that takes longer than this is lost: the
    // sender repeats the packet only after 3 s, so the repetition never
    // completes a broken packet.
    static constexpr int PacketByteWaitMs = 2500;
    static constexpr int ClientWaitMs = 60000;
    static constexpr int ServerWaitMs = 3000;

    CAuto232Link();
    ~CAuto232Link();
    CAuto232Link(const CAuto232Link&) = delete;
    CAuto232Link& operator=(const CAuto232Link&) = delete;

    // Link operations (main thread). 0 = success, 1 = failure; a failure
    // that the system explains leaves its text in szError.
    int  Open(int mode);
    // The same on a descriptor already connected (a socket pair, a terminal).
    int  OpenDescriptor(int fd, int mode);
    void Close();
    int  SendPacket(const uint8_t* p, int fWait);
    int  SendPacket(int type, int arg1, int arg2, int fWait);
    int  Connect();
    int  SendMove(const CMove& mv, const CPosition& pos);
    int  SendCommand(int n, int fWait);
    void SendQuit();

    // Posted messages (main thread)
    void SetTarget(CAuto232Target* p) { pTarget = p; }
    void SetTraceOutput(std::ostream* p) { pTraceOut = p; }
    int  PostedFd() const { return hPost.Fd(); }
    // Handles every message posted so far (trace text goes to the trace
    // output); returns how many there were.
    int  Dispatch();
    // Waits until a message is posted (for tests): true when one is waiting.
    bool WaitPosted(int ms);

    // Names of the places the link opens
    std::string SerialDevice() const;
    std::string PipePath() const;

    int IsOpen() const { return fOpen; }
    int IsConnected() const { return fConnected; }
    int IsMaster() const { return fMaster; }
    int IsExtended() const { return fExtended; }
    int GetMode() const { return mode; }

    // Parameters; those the reader reads are atomic.
    std::atomic<int> gameNumber{0};
    std::atomic<int> numGames{1};
    std::atomic<int> timeout{3600};
    std::atomic<int> trace{0};
    std::atomic<int> alternate{0};
    std::atomic<int> interval{100};
    int              comPort = 1;
    std::string      hostName = ".";
    std::string      device;                 // a path used instead of comPort
    int              tcpPort = DefaultTcpPort;
    int              baudRate = 1200;
    // The protocol's waits; tests shorten them. The reader reads the last
    // three, so they are set before Open.
    int              ackWaitMs = AckWaitMs;
    int              packetByteWaitMs = PacketByteWaitMs;
    int              restMs = 15000;         // after a game
    int              startDelayMs = 7500;    // then before the next one starts
    std::string      szError;

private:
    struct CMessage {
        int         msg;                     // 0: trace text
        int         wParam;
        int         lParam;
        std::string text;
    };
    enum { ReadOK = 0, ReadFailed = 1, ReadDropped = 2, ReadLost = 3 };

    int  OpenSerial();
    int  OpenServer();
    int  OpenClient();
    int  Start(int fd);
    void Release();                          // joins a reader that ended and closes the port
    int  WriteBytes(const uint8_t* p, int n);
    int  WaitReadable(int ms, int& fWoken);  // 1 readable, 0 timed out or woken, -1 error
    int  ReadByte(uint8_t& b);               // 1 read, 0 nothing yet, -1 end or error
    int  ReadPacket(uint8_t* p);
    void ReaderLoop();
    void HandlePacket(const uint8_t* p);
    void MasterEndOfGame();
    bool SleepUnlessStopped(int ms);         // true when stopped
    void Post(int msg, int wParam = 0, int lParam = 0);
    void PostTrace(const std::string& text);

    // Synchronisation objects, created with the link
    CEventFd     hIOReadDone;                // wakes the reader
    CManualEvent hACK;
    CPacketMutex hMutex;
    CEventFd     hPost;                      // set after every post; the main loop watches it

    int              fdPort = -1;
    int              fSocket = 0;            // send with MSG_NOSIGNAL
    std::thread      reader;
    std::atomic<int> fStop{0};
    std::atomic<int> fMaster{0};
    std::atomic<int> fConnected{0};
    std::atomic<int> fOpen{0};
    std::atomic<int> fExtended{0};
    std::atomic<int> fQuitPending{0};        // SendQuit asked the reader to end the game
    int              mode = Serial;
    std::mutex              mtxStop;         // the reader's rests end at once on close
    std::condition_variable cvStop;

    std::mutex           mtxQueue;
    std::deque<CMessage> queue;
    CAuto232Target*      pTarget = nullptr;
    std::ostream*        pTraceOut;
    int                  fDispatching = 0;
};

// "Auto232Params": the link's parameters and its low-level tests.
class CAuto232ParamsUI : public CConsoleUI {
public:
    CAuto232ParamsUI(CConsoleUI* pParent, int kind, CAuto232Link* pLink);
    void PrintName(std::ostream& out) override;
    int  Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out) override;

private:
    // Sets a field (an int, or an atomic one the reader thread reads) from a
    // decimal parameter held within [lo, hi]; writes the value.
    template <class T>
    void SetBounded(const char* szName, const char* szParams, int lo, int hi, T& field, std::ostream& out);

    CAuto232Link* pLink;   // not owned
};
