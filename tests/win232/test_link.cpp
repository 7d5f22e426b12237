// Two links in one process, joined by a socket pair or a pseudo-terminal,
// and links facing a fake peer that writes raw bytes.
#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "linktest.h"

using namespace auto232;

namespace {

// Two links and what each one posts.
class CLinkPair {
public:
    explicit CLinkPair(bool fSerial)
    {
        int fds[2];
        if (fSerial) {
            // A pseudo-terminal stands for the serial cable.
            EXPECT_EQ(openpty(&fds[0], &fds[1], nullptr, nullptr, nullptr), 0);
            for (int fd : fds) {
                termios tio;
                tcgetattr(fd, &tio);
                cfmakeraw(&tio);
                tcsetattr(fd, TCSANOW, &tio);
            }
        } else {
            EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        }
        const int mode = fSerial ? CAuto232Link::Serial : CAuto232Link::PipeClient;
        for (CAuto232Link* p : {&a, &b}) {
            p->interval = 1;
            p->restMs = 50;
            p->startDelayMs = 50;
        }
        a.SetTarget(&ra);
        b.SetTarget(&rb);
        a.SetTraceOutput(&ta);
        b.SetTraceOutput(&tb);
        EXPECT_EQ(a.OpenDescriptor(fds[0], mode), 0);
        EXPECT_EQ(b.OpenDescriptor(fds[1], mode), 0);
    }
    bool Pump(const std::function<bool()>& fDone, int ms = 5000) { return PumpUntil({&a, &b}, fDone, ms); }

    // Declared first: the links hand them their last messages when they close.
    CRecorder ra, rb;
    std::ostringstream ta, tb;
    CAuto232Link a, b;
};

// A link whose other end the test holds.
class CFakePeer {
public:
    CFakePeer()
    {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        peer = fds[1];
        link.SetTarget(&r);
        link.SetTraceOutput(&trace);
        link.ackWaitMs = 200;
        link.packetByteWaitMs = 200;
        EXPECT_EQ(link.OpenDescriptor(fds[0], CAuto232Link::PipeClient), 0);
    }
    ~CFakePeer()
    {
        link.Close();
        if (peer >= 0)
            close(peer);
    }
    bool Pump(const std::function<bool()>& fDone, int ms = 5000) { return PumpUntil({&link}, fDone, ms); }

    CRecorder r;
    std::ostringstream trace;
    CAuto232Link link;
    int peer = -1;
};

const CPosted kStart{MsgCommand(CmdStartSearch), 0, 0};
const CPosted kNewGame{MsgCommand(CmdNewGame), 0, 0};

}  // namespace

class CLinkTransport : public ::testing::TestWithParam<bool> {};

TEST_P(CLinkTransport, HandshakeMakesTheStarterMasterAndMovesAreAcknowledged)
{
    CLinkPair pair(GetParam());
    pair.a.numGames = 3;
    ASSERT_EQ(pair.a.Connect(), 0);
    ASSERT_TRUE(pair.Pump([&] { return pair.ra.Count(kStart.msg) == 1; }));
    EXPECT_TRUE(pair.a.IsConnected());
    EXPECT_TRUE(pair.a.IsMaster());
    EXPECT_TRUE(pair.a.IsExtended());
    EXPECT_TRUE(pair.b.IsConnected());
    EXPECT_FALSE(pair.b.IsMaster());
    EXPECT_TRUE(pair.b.IsExtended());
    EXPECT_EQ(pair.b.numGames, 3);
    EXPECT_EQ(pair.a.gameNumber, 0);

    // Both ways, each send waits for its "F".
    CPosition pos;
    pos.Reset();
    CMove e4{12, 28, 0, 0};
    ASSERT_EQ(pair.a.SendMove(e4, pos), 0);
    pos.Play(e4);
    CMove e5{52, 36, 0, 0};
    ASSERT_EQ(pair.b.SendMove(e5, pos), 0);
    ASSERT_TRUE(pair.Pump([&] { return pair.rb.tMessages.size() == 1 && pair.ra.tMessages.size() == 2; }));
    EXPECT_EQ(pair.rb.tMessages[0], (CPosted{MsgMove, 12, 28}));
    EXPECT_EQ(pair.ra.tMessages[1], (CPosted{MsgMove, 52, 36}));
    // A second connect does nothing: the link is connected already.
    EXPECT_EQ(pair.a.Connect(), 0);
}

TEST_P(CLinkTransport, TraceShowsEveryByteAndTheAcknowledgement)
{
    CLinkPair pair(GetParam());
    pair.a.trace = 1;
    pair.b.trace = 1;
    ASSERT_EQ(pair.a.SendCommand(CmdFlipBoard, 1), 0);
    ASSERT_TRUE(pair.Pump([&] { return pair.rb.Count(MsgCommand(CmdFlipBoard)) == 1 && pair.ta.str().find('\n') != std::string::npos; }));
    EXPECT_EQ(pair.ta.str(), " w66 w8 w7 w0 w67 r70\n");
    EXPECT_EQ(pair.tb.str(), " r66 r8 r7 r0 r67 w70\n");
}

INSTANTIATE_TEST_SUITE_P(SocketAndSerial, CLinkTransport, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Serial" : "Socket"; });

// After each game the master rests, starts a new game and tells who begins:
// with alternate on, the peer after an odd game.
struct CAlternateCase {
    int fAlternate;
    std::vector<CPosted> master;
    std::vector<CPosted> peer;
};

class CMasterSequence : public ::testing::TestWithParam<CAlternateCase> {};

TEST_P(CMasterSequence, TimeoutZeroEndsEachGameAtOnce)
{
    const CAlternateCase& c = GetParam();
    CLinkPair pair(false);
    pair.a.numGames = 2;
    pair.a.timeout = 0;
    pair.a.alternate = c.fAlternate;
    ASSERT_EQ(pair.a.Connect(), 0);
    ASSERT_TRUE(pair.Pump([&] { return pair.ra.Count(MsgMatchOver) == 1 && pair.rb.Count(kNewGame.msg) == 2; }));
    // The match is over: no more games end, however long the silence.
    PumpUntil({&pair.a, &pair.b}, [] { return false; }, 300);
    EXPECT_EQ(pair.ra.tMessages, c.master);
    EXPECT_EQ(pair.rb.tMessages, c.peer);
    EXPECT_FALSE(pair.a.IsConnected());
    EXPECT_EQ(pair.a.gameNumber, 2);
    EXPECT_EQ(pair.b.gameNumber, 2);
}

INSTANTIATE_TEST_SUITE_P(Alternate, CMasterSequence, ::testing::Values(
    CAlternateCase{1,
        {kStart, {MsgEndOfGame, 2, 1}, kNewGame, {MsgEndOfGame, 2, 2}, kNewGame, {MsgMatchOver, 0, 0}},
        {{MsgEndOfGame, 2, 1}, kNewGame, kStart, {MsgEndOfGame, 2, 2}, kNewGame}},
    CAlternateCase{0,
        {kStart, {MsgEndOfGame, 2, 1}, kNewGame, kStart, {MsgEndOfGame, 2, 2}, kNewGame, {MsgMatchOver, 0, 0}},
        {{MsgEndOfGame, 2, 1}, kNewGame, {MsgEndOfGame, 2, 2}, kNewGame}}),
    [](const auto& p) { return p.param.fAlternate ? "AlternateOn" : "AlternateOff"; });

TEST(Auto232Link, SendQuitEndsTheMastersGame)
{
    CLinkPair pair(false);
    ASSERT_EQ(pair.a.Connect(), 0);
    ASSERT_TRUE(pair.Pump([&] { return pair.ra.Count(kStart.msg) == 1; }));
    pair.b.SendQuit();   // not the master: nothing is sent
    pair.a.SendQuit();
    ASSERT_TRUE(pair.Pump([&] { return pair.ra.Count(MsgMatchOver) == 1 && pair.rb.Count(MsgEndOfGame) == 1; }));
    EXPECT_EQ(pair.rb.tMessages[0], (CPosted{MsgQuit, 0, 0}));
    EXPECT_EQ(pair.rb.tMessages[1], (CPosted{MsgEndOfGame, 1, 1}));
    EXPECT_EQ(pair.ra.tMessages[1], (CPosted{MsgEndOfGame, 1, 1}));
}

TEST(Auto232Link, UnacknowledgedPacketIsWrittenThreeTimes)
{
    CFakePeer fake;
    EXPECT_EQ(fake.link.SendCommand(CmdFlipBoard, 1), 1);
    const std::string one = Packet(8, 7, 0);
    EXPECT_EQ(ReadFor(fake.peer, 200), one + one + one);
    // Without waiting: once, and the send succeeds.
    EXPECT_EQ(fake.link.SendCommand(CmdFlipBoard, 0), 0);
    EXPECT_EQ(ReadFor(fake.peer, 600), one);
}

TEST(Auto232Link, GarbageAndBrokenPacketsGetNoAcknowledgement)
{
    CFakePeer fake;
    fake.link.trace = 1;
    WriteRaw(fake.peer, "X");
    WriteRaw(fake.peer, "B\x08");   // half a packet, then silence
    EXPECT_EQ(ReadFor(fake.peer, 500), "");
    WriteRaw(fake.peer, std::string("B\x08\x07\x00", 4) + "D");   // out of step
    WriteRaw(fake.peer, Packet(8, 99, 0));    // no such command
    WriteRaw(fake.peer, Packet(99, 0, 0));    // no such type
    WriteRaw(fake.peer, Packet(36, 0, 0));    // ignored
    WriteRaw(fake.peer, Packet(8, 7, 0));
    WriteRaw(fake.peer, "F");                 // an acknowledgement nobody waits for
    ASSERT_TRUE(fake.Pump([&] { return fake.r.tMessages.size() == 1; }));
    EXPECT_EQ(ReadFor(fake.peer, 300), "FFFF");
    EXPECT_EQ(fake.r.tMessages[0], (CPosted{MsgCommand(CmdFlipBoard), 0, 0}));
    fake.Pump([&] { return fake.trace.str().find(" r70\n") != std::string::npos; }, 2000);
    EXPECT_EQ(fake.trace.str(),
              " r88\nUnexpected packet[0] = 88\n"
              " r66 r8\nTimeout detected in packet\n"
              " r66 r8 r7 r0 r68\nBad end of packet\n"
              " r66 r8 r99 r0 r67 w70\nUnexpected case for COMMAND : 99\n"
              " r66 r99 r0 r0 r67 w70\nUnexpected type of command : 99\n"
              " r66 r36 r0 r0 r67 w70\n"
              " r66 r8 r7 r0 r67 w70\n"
              " r70\n");
}

TEST(Auto232Link, PeerThatVanishesClosesTheLinkWithoutSignal)
{
    // The default action of SIGPIPE would end this test program.
    auto previous = std::signal(SIGPIPE, SIG_DFL);
    {
        CFakePeer fake;
        close(fake.peer);
        fake.peer = -1;
        ASSERT_TRUE(fake.Pump([&] { return fake.r.Count(MsgLinkLost) == 1; }));
        EXPECT_FALSE(fake.link.IsOpen());
        EXPECT_EQ(fake.link.SendCommand(CmdFlipBoard, 1), 1);
        // Open again after the loss: the old reader is gone.
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        ASSERT_EQ(fake.link.OpenDescriptor(fds[0], CAuto232Link::PipeClient), 0);
        close(fds[1]);
        ASSERT_TRUE(fake.Pump([&] { return fake.r.Count(MsgLinkLost) == 2; }));
        EXPECT_EQ(fake.link.SendPacket(8, 7, 0, 0), 1);
    }
    std::signal(SIGPIPE, previous);
}

// The named pipe of the local host and a TCP connection: a server that
// waits for its client in another thread.
class CLinkSockets : public ::testing::TestWithParam<const char*> {};

TEST_P(CLinkSockets, ServerAndClientShakeHands)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("quarn-link-" + std::to_string(getpid()));
    fs::create_directories(dir);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    CRecorder rs, rc;
    CAuto232Link server, client;
    server.SetTarget(&rs);
    client.SetTarget(&rc);
    server.hostName = client.hostName = GetParam();
    server.tcpPort = client.tcpPort = 20000 + getpid() % 20000;
    int rServer = -1;
    std::thread t([&] { rServer = server.Open(CAuto232Link::PipeServer); });
    int rClient = client.Open(CAuto232Link::PipeClient);
    t.join();
    ASSERT_EQ(rServer, 0) << server.szError;
    ASSERT_EQ(rClient, 0) << client.szError;
    EXPECT_TRUE(client.IsOpen());
    ASSERT_EQ(client.Connect(), 0);
    EXPECT_TRUE(PumpUntil({&client, &server}, [&] { return rc.Count(kStart.msg) == 1; }, 5000));
    EXPECT_TRUE(client.IsMaster());
    EXPECT_TRUE(server.IsConnected());
    // The pipe's name is free again for the next server.
    EXPECT_FALSE(fs::exists(dir / "AUTO232PIPE"));
    server.Close();
    client.Close();
    unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(LocalAndTcp, CLinkSockets, ::testing::Values(".", "127.0.0.1"),
                         [](const auto& p) { return std::string(p.param) == "." ? "LocalPipe" : "Tcp"; });
