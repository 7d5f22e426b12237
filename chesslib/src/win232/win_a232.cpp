/*
 * Runs a link that carries five-byte packets between two chess programs over a serial line, a
 * local socket or a TCP connection, and a console menu ("Auto232Params") that sets its parameters
 * and opens and closes it. Open picks the transport and starts a reader thread; the thread reads
 * each packet, acknowledges it, and posts messages to a queue that the owner thread drains with
 * Dispatch into pTarget->OnLinkMessage or the trace stream. Senders wait on hACK, which the reader
 * sets when an acknowledgement byte arrives, and both sides share hMutex so a packet's bytes never
 * interleave. The side that receives the connect reply becomes master: it ends a game after its
 * timeout of silence and counts the match's games. Release stops and joins the reader before the
 * descriptor is closed.
 */
#include "win232/win_a232.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>

#include "chesslib/movegen.h"
#include "util/fatal.h"

namespace {

constexpr char kszSourceName[] = "chesslib/win232/win_a232";

// Slot 0 is empty so that a command number indexes its own name directly; CommandName returns null
// outside 1..CommandCount.
const char* const tszCommandNames[auto232::CommandCount + 1] = {
    nullptr, "STARTSEARCH", "STOPSEARCH", "NEWGAME", "TAKEBACK", "MEMOON", "MEMOOFF",
    "FLIPBOARD", "OFFERDRAW", "ACCEPTDRAW", "REJECTDRAW", "RESIGN", "BOOKON", "BOOKOFF"};

// The fixed name of the pipe; on this system a socket of that name.
const char kszPipeName[] = "AUTO232PIPE";

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Milliseconds left until a deadline, for poll (-1: none).
int Remaining(long long deadline)
{
    // A negative deadline means none, and -1 makes poll wait without limit.
    if (deadline < 0)
        return -1;
    // Past deadlines give 0, so poll returns at once: a deadline of 5000 read at 5200 yields 0,
    // not -200.
    long long left = deadline - NowMs();
    return left > 0 ? static_cast<int>(left) : 0;
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string SystemError(const std::string& what)
{
    return "Error: " + what + ": " + std::strerror(errno) + "\n";
}

speed_t BaudConstant(int baud)
{
    // Any rate not listed, such as 14400, falls back to 1200 baud rather than failing the open.
    switch (baud) {
    case 300:    return B300;
    case 600:    return B600;
    case 1200:   return B1200;
    case 2400:   return B2400;
    case 4800:   return B4800;
    case 9600:   return B9600;
    case 19200:  return B19200;
    case 38400:  return B38400;
    case 57600:  return B57600;
    case 115200: return B115200;
    default:     return B1200;
    }
}

void SetNoDelay(int fd)
{
    int one = 1;
    // Packets are five bytes and acknowledgements one, so Nagle's algorithm would hold each of
    // them back waiting for more data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

// --- Packets -----------------------------------------------------------------

namespace auto232 {

const char* CommandName(int n)
{
    return n >= 1 && n <= CommandCount ? tszCommandNames[n] : nullptr;
}

void EncodeMove(const CMove& mv, const CPosition& pos, uint8_t& type, uint8_t& from, uint8_t& to)
{
    // Squares are masked to 0..63; the two high bits of the destination byte carry the promotion
    // piece.
    from = mv.From & 63;
    to = mv.To & 63;
    if (mv.Special & SpecialPromotion) {
        switch (mv.Special & 15) {
        case Rook:   to |= 64; break;
        case Bishop: to |= 128; break;
        case Knight: to |= 192; break;
        default:     break;   // the queen has no bits
        }
    }
    // An en passant capture lands on an empty square, so it is not caught by this test and is
    // typed by its special flag below; castling squares are empty as well.
    if (pos.Board[mv.To & 63] != Empty)
        type = TypeCapture;
    else if (mv.Special & SpecialEnPassant)
        type = TypeEnPassant;
    else if (mv.Special & SpecialKingSide)
        type = TypeKingSide;
    else if (mv.Special & SpecialQueenSide)
        type = TypeQueenSide;
    else
        type = TypeMove;
}

int DecodeMove(int from, int to, const CPosition& pos, CMove& mv)
{
    // The range check keeps to >> 6 within 0..3, the size of the promotion table.
    if (from < 0 || from > 63 || to < 0 || to > 255)
        return 1;
    static const uint8_t tPromotion[4] = {Queen, Rook, Bishop, Knight};
    const int sqTo = to & 63;
    // The inverse of EncodeMove: a destination byte of 124 (64 + 60) gives square 60 and a rook,
    // while 60 alone gives the queen.
    const uint8_t piece = tPromotion[to >> 6];
    CMoveGenerator gen(pos);
    // Only legal moves are searched, so coordinates the peer sends can never produce an illegal
    // move; a promotion must also match the piece.
    for (const CMoveNode* p = gen.GenerateLegal(); p; p = p->pNext) {
        if (p->mv.From != from || p->mv.To != sqTo)
            continue;
        if ((p->mv.Special & SpecialPromotion) && (p->mv.Special & 15) != piece)
            continue;
        mv = p->mv;
        // The result is what FindMove gives for the match; 1 means no legal move fits.
        return gen.FindMove(mv);
    }
    return 1;
}

}  // namespace auto232

using namespace auto232;

// --- Synchronisation objects ---------------------------------------------------

CEventFd::CEventFd() : fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CEventFd::~CEventFd()
{
    // The descriptor is -1 when eventfd failed in the constructor, and then nothing is closed.
    if (fd >= 0)
        close(fd);
}

void CEventFd::Set()
{
    // Each Set adds one to the eventfd counter, which makes it readable for poll until Reset reads
    // it back to zero.
    uint64_t one = 1;
    ssize_t r;
    do
        r = write(fd, &one, sizeof one);
    while (r < 0 && errno == EINTR);
}

void CEventFd::Reset()
{
    uint64_t value;
    ssize_t r;
    // Reading an eventfd returns the whole counter and clears it; being nonblocking, a Reset on an
    // unset event fails with EAGAIN instead of blocking.
    do
        r = read(fd, &value, sizeof value);
    while (r < 0 && errno == EINTR);
}

CManualEvent::CManualEvent()
{
    pthread_condattr_t attr;
    if (pthread_condattr_init(&attr) != 0)
        return;
    // Timed waits use the monotonic clock, so a change of the wall clock cannot stretch or cut a
    // wait for an acknowledgement.
    bool fCond = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC) == 0 &&
                 pthread_cond_init(&cond, &attr) == 0;
    pthread_condattr_destroy(&attr);
    if (!fCond)
        return;
    if (pthread_mutex_init(&mutex, nullptr) != 0) {
        pthread_cond_destroy(&cond);
        return;
    }
    // fValid stays false if any step failed, and the destructor then leaves the objects alone.
    fValid = true;
}

CManualEvent::~CManualEvent()
{
    if (fValid) {
        pthread_cond_destroy(&cond);
        pthread_mutex_destroy(&mutex);
    }
}

void CManualEvent::Set()
{
    pthread_mutex_lock(&mutex);
    fSet = true;
    // A manual-reset event: it stays set, and every waiter wakes, until Reset clears it.
    pthread_cond_broadcast(&cond);
    pthread_mutex_unlock(&mutex);
}

void CManualEvent::Reset()
{
    pthread_mutex_lock(&mutex);
    fSet = false;
    pthread_mutex_unlock(&mutex);
}

bool CManualEvent::Wait(int ms)
{
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / 1000;
    // The absolute deadline is built by hand: at 10.9 s plus 250 ms the nanoseconds reach 1.15e9,
    // so one second is carried to give 11.15 s.
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec++;
        deadline.tv_nsec -= 1000000000L;
    }
    pthread_mutex_lock(&mutex);
    // The loop absorbs spurious wake-ups; only the flag or the deadline ends it.
    while (!fSet) {
        if (pthread_cond_timedwait(&cond, &mutex, &deadline) == ETIMEDOUT)
            break;
    }
    // The flag is read again under the mutex, so a Set that arrives just as the wait times out
    // still counts as success.
    bool f = fSet;
    pthread_mutex_unlock(&mutex);
    return f;
}

CPacketMutex::CPacketMutex()
{
    fValid = pthread_mutex_init(&mutex, nullptr) == 0;
}

CPacketMutex::~CPacketMutex()
{
    if (fValid)
        pthread_mutex_destroy(&mutex);
}

// --- The link ------------------------------------------------------------------

CAuto232Link::CAuto232Link() : pTraceOut(&std::cout)
{
    // The link cannot run without these synchronisation objects, so a failed initialisation ends
    // the program here rather than at first use.
    FATAL_IF(!hMutex);
    FATAL_IF(!hIOReadDone);
    FATAL_IF(!hACK);
    FATAL_IF(!hPost);
}

CAuto232Link::~CAuto232Link()
{
    Close();
}

std::string CAuto232Link::SerialDevice() const
{
    if (!device.empty())
        return device;
    // Port numbers count from 1, so comport 1 is /dev/ttyS0; an explicit device path wins over the
    // number.
    return "/dev/ttyS" + std::to_string(comPort - 1);
}

std::string CAuto232Link::PipePath() const
{
    const char* szDir = std::getenv("XDG_RUNTIME_DIR");
    // An unset or empty runtime directory falls back to /tmp, so both ends find the same path
    // whenever they share the environment.
    std::string dir = szDir && *szDir ? szDir : "/tmp";
    return dir + "/" + kszPipeName;
}

int CAuto232Link::Open(int newMode)
{
    szError.clear();
    // Any earlier reader is joined and its descriptor closed before a new one starts, and the
    // events are cleared so a stale acknowledgement or wake-up cannot satisfy the new link.
    Release();
    hIOReadDone.Reset();
    hACK.Reset();
    mode = newMode;
    int fd;
    switch (mode) {
    case Serial:
        fd = OpenSerial();
        break;
    case PipeServer:
        fd = OpenServer();
        break;
    case PipeClient:
        fd = OpenClient();
        break;
    default:
        szError = "Error: the mode is 0, 1 or 2\n";
        return 1;
    }
    if (fd < 0)
        return 1;
    // Each opener sets fSocket, which decides later whether WriteBytes uses send or write.
    return Start(fd);
}

int CAuto232Link::OpenDescriptor(int fd, int newMode)
{
    szError.clear();
    Release();
    hIOReadDone.Reset();
    hACK.Reset();
    mode = newMode;
    struct stat st;
    // A descriptor handed in from outside gets the same treatment as one opened here: its kind
    // decides send versus write, and it is made nonblocking because ReadByte and WriteBytes depend
    // on EAGAIN.
    fSocket = fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return Start(fd);
}

int CAuto232Link::Start(int fd)
{
    fdPort = fd;
    // Connection state is cleared for every new descriptor: mastership and the handshake belong to
    // one connection.
    fStop = 0;
    fConnected = 0;
    fMaster = 0;
    fExtended = 0;
    fQuitPending = 0;
    // Open before the reader runs: its first packet may need an answer.
    fOpen = 1;
    try {
        // The reader captures this, so the link must outlive the thread; Release joins it before
        // anything is torn down.
        reader = std::thread([this] { ReaderLoop(); });
    } catch (const std::system_error&) {
        szError = "Error: the reader thread could not start\n";
        fOpen = 0;
        // Without a reader no acknowledgement could ever arrive, so the descriptor is closed and
        // the open fails as a whole.
        close(fdPort);
        fdPort = -1;
        return 1;
    }
    return 0;
}

int CAuto232Link::OpenSerial()
{
    const std::string path = SerialDevice();
    // Opened nonblocking so a line with no carrier does not hang the open, and so reads return
    // EAGAIN instead of blocking the reader.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        szError = SystemError("cannot open " + path);
        return -1;
    }
    auto fail = [&](const std::string& text) {
        szError = text;
        close(fd);
        return -1;
    };
    if (!isatty(fd))
        return fail("Error: " + path + " is not a serial line\n");
    // Exclusive, as the port is on its own system: a second program (or a
    // second link in this one) is refused.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail("Error: " + path + " is in use\n");
    termios tio;
    if (tcgetattr(fd, &tio) != 0)
        return fail(SystemError(path + " is not a serial line"));
    // Raw mode, 8 data bits, no parity, one stop bit and no software or hardware flow control:
    // packet bytes such as control characters pass through untouched.
    cfmakeraw(&tio);
    cfsetispeed(&tio, BaudConstant(baudRate));
    cfsetospeed(&tio, BaudConstant(baudRate));
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0)
        return fail(SystemError("cannot set " + path + " to " + std::to_string(baudRate) + " baud, 8N1"));
    // Bytes left in the line from an earlier session are discarded so the first packet read starts
    // cleanly.
    tcflush(fd, TCIOFLUSH);
    fSocket = 0;
    return fd;
}

// The server: a local socket named after the pipe for the host ".", else a
// TCP port on the address of the host name.
int CAuto232Link::OpenServer()
{
    int fdListen = -1;
    std::string path;
    if (hostName == ".") {
        path = PipePath();
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (path.size() >= sizeof addr.sun_path) {
            szError = "Error: the pipe name " + path + " is too long\n";
            return -1;
        }
        // The length check above guarantees room for the terminating zero copied with path.size()
        // + 1.
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        // One instance: a server already waiting there keeps its pipe; a
        // socket left by a program that died is replaced.
        struct stat st;
        if (lstat(path.c_str(), &st) == 0) {
            if (!S_ISSOCK(st.st_mode)) {
                szError = "Error: " + path + " exists and is no pipe\n";
                return -1;
            }
            // A successful connect proves a live server owns the socket; a refused one means the
            // file is a leftover that can be unlinked.
            int fdProbe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fdProbe >= 0 && connect(fdProbe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                close(fdProbe);
                szError = "Error: another program already serves " + path + "\n";
                return -1;
            }
            if (fdProbe >= 0)
                close(fdProbe);
            unlink(path.c_str());
        }
        fdListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fdListen < 0 || bind(fdListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(fdListen, 1) != 0) {
            szError = SystemError("cannot create the pipe " + path);
            if (fdListen >= 0)
                close(fdListen);
            return -1;
        }
    } else {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        // AI_PASSIVE with a host name binds to that host's addresses; each candidate is tried
        // until one binds and listens.
        hints.ai_flags = AI_PASSIVE;
        addrinfo* pList = nullptr;
        const std::string port = std::to_string(tcpPort);
        if (getaddrinfo(hostName.c_str(), port.c_str(), &hints, &pList) != 0 || !pList) {
            szError = "Error: unknown host " + hostName + "\n";
            return -1;
        }
        for (addrinfo* p = pList; p && fdListen < 0; p = p->ai_next) {
            int fd = socket(p->ai_family, p->ai_socktype | SOCK_CLOEXEC, p->ai_protocol);
            if (fd < 0)
                continue;
            int one = 1;
            // SO_REUSEADDR lets a new server bind the port while connections of an earlier run
            // linger in TIME_WAIT.
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            if (bind(fd, p->ai_addr, p->ai_addrlen) == 0 && listen(fd, 1) == 0)
                fdListen = fd;
            else
                close(fd);
        }
        freeaddrinfo(pList);
        if (fdListen < 0) {
            szError = SystemError("cannot listen on " + hostName + " port " + port);
            return -1;
        }
    }
    pollfd pfd{fdListen, POLLIN, 0};
    // Waits up to ClientWaitMs for a single client; EINTR restarts the poll with the time still
    // remaining.
    const long long deadline = NowMs() + ClientWaitMs;
    int r;
    do
        r = poll(&pfd, 1, Remaining(deadline));
    while (r < 0 && errno == EINTR);
    // The accepted socket is nonblocking, as the reader and writer need.
    int fd = r > 0 ? accept4(fdListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK) : -1;
    // The listener is closed after one client or the timeout, so a link never has more than one
    // peer, and the pipe's name is removed from the file system.
    close(fdListen);
    if (!path.empty())
        unlink(path.c_str());
    if (fd < 0) {
        if (trace)
            *pTraceOut << "Client not found!\n";
        return -1;
    }
    if (hostName != ".")
        SetNoDelay(fd);
    fSocket = 1;
    return fd;
}

int CAuto232Link::OpenClient()
{
    const long long deadline = NowMs() + ServerWaitMs;
    if (hostName == ".") {
        const std::string path = PipePath();
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (path.size() >= sizeof addr.sun_path) {
            szError = "Error: the pipe name " + path + " is too long\n";
            return -1;
        }
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        // The server may not have created its socket yet: connect is retried every 50 ms until
        // ServerWaitMs has passed.
        for (;;) {
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                szError = SystemError("cannot create a socket");
                return -1;
            }
            if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                // Connected in blocking mode, then switched to nonblocking for the reader and
                // writer.
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
                fSocket = 1;
                return fd;
            }
            close(fd);
            if (Remaining(deadline) == 0)
                break;
            SleepMs(50);
        }
    } else {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* pList = nullptr;
        const std::string port = std::to_string(tcpPort);
        if (getaddrinfo(hostName.c_str(), port.c_str(), &hints, &pList) != 0 || !pList) {
            szError = "Error: unknown host " + hostName + "\n";
            return -1;
        }
        int fdFound = -1;
        // The server may start a moment later: try again until the time is up.
        while (fdFound < 0 && Remaining(deadline) > 0) {
            for (addrinfo* p = pList; p && fdFound < 0; p = p->ai_next) {
                // A nonblocking connect lets the wait for each address stop at the overall
                // deadline instead of the system's connect timeout.
                int fd = socket(p->ai_family, p->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, p->ai_protocol);
                if (fd < 0)
                    continue;
                int r = connect(fd, p->ai_addr, p->ai_addrlen);
                if (r != 0 && errno == EINPROGRESS) {
                    pollfd pfd{fd, POLLOUT, 0};
                    int n;
                    do
                        n = poll(&pfd, 1, Remaining(deadline));
                    while (n < 0 && errno == EINTR);
                    int err = 0;
                    socklen_t len = sizeof err;
                    // EINPROGRESS only means the attempt started; SO_ERROR after POLLOUT tells
                    // whether it succeeded.
                    if (n > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
                        r = 0;
                }
                if (r == 0)
                    fdFound = fd;
                else
                    close(fd);
            }
            if (fdFound < 0 && Remaining(deadline) > 0)
                SleepMs(100);
        }
        freeaddrinfo(pList);
        if (fdFound >= 0) {
            SetNoDelay(fdFound);
            fSocket = 1;
            return fdFound;
        }
    }
    if (trace)
        *pTraceOut << "Server not found!\n";
    return -1;
}

void CAuto232Link::Release()
{
    // fStop is set under mtxStop so that SleepUnlessStopped cannot miss it between testing its
    // predicate and sleeping.
    if (reader.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mtxStop);
            fStop = 1;
        }
        cvStop.notify_all();
        // Wakes a reader blocked in WaitReadable; the byte loop of a packet sees fStop within its
        // 100 ms slices.
        hIOReadDone.Set();
        reader.join();
    }
    // The descriptor is closed only after the join, so the reader never reads or writes a closed
    // or reused descriptor.
    if (fdPort >= 0) {
        close(fdPort);
        fdPort = -1;
    }
    fOpen = 0;
    fConnected = 0;
}

void CAuto232Link::Close()
{
    Release();
    // What the reader posted before it ended is still shown and handled.
    Dispatch();
}

// --- Writing ---------------------------------------------------------------------

int CAuto232Link::WriteBytes(const uint8_t* p, int n)
{
    int done = 0;
    while (done < n) {
        // MSG_NOSIGNAL keeps a vanished socket peer from raising SIGPIPE; serial lines use plain
        // write.
        ssize_t r = fSocket ? send(fdPort, p + done, n - done, MSG_NOSIGNAL) : write(fdPort, p + done, n - done);
        // Partial writes are continued from where they stopped until all n bytes are out.
        if (r > 0) {
            done += static_cast<int>(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A peer that reads nothing for seconds is as good as gone.
            pollfd pfd{fdPort, POLLOUT, 0};
            if (poll(&pfd, 1, AckWaitMs) > 0)
                continue;
        }
        // A zero return, an error, or AckWaitMs without the descriptor becoming writable all count
        // as failure; 0 means every byte was written.
        return 1;
    }
    return 0;
}

int CAuto232Link::SendPacket(const uint8_t* p, int fWait)
{
    if (!fOpen)
        return 1;
    for (int attempt = 0; attempt < Attempts; attempt++) {
        int fFailed = 0;
        {
            std::lock_guard<CPacketMutex> lock(hMutex);
            // The event is cleared before the bytes leave, so an acknowledgement for an earlier
            // packet cannot be taken for this one.
            hACK.Reset();
            std::string text;
            if (mode == Serial) {
                for (int k = 0; k < PacketSize && !fFailed; k++) {
                    fFailed = WriteBytes(p + k, 1);
                    if (trace)
                        text += " w" + std::to_string(p[k]);
                    // On a serial line the bytes go out one at a time with interval milliseconds
                    // between them, but no pause follows the last byte.
                    if (k < PacketSize - 1 && interval > 0)
                        SleepMs(interval);
                }
            } else {
                fFailed = WriteBytes(p, PacketSize);
                if (trace)
                    for (int k = 0; k < PacketSize; k++)
                        text += " w" + std::to_string(p[k]);
            }
            if (!text.empty())
                PostTrace(text);
        }
        // A connection that refuses the bytes will not take them later.
        if (fFailed)
            return 1;
        if (!fWait)
            return 0;
        // The wait happens outside hMutex: the reader takes that mutex to read the
        // acknowledgement, so waiting inside it would block the very reply it waits for until the
        // timeout.
        if (hACK.Wait(ackWaitMs))
            return 0;
    }
    // Each attempt that times out resends the whole packet; after Attempts tries the send fails
    // with 1.
    return 1;
}

int CAuto232Link::SendPacket(int type, int arg1, int arg2, int fWait)
{
    // Arguments are cut to one byte each, so a value of 300 is sent as 44; callers keep them
    // within 0..255.
    const uint8_t p[PacketSize] = {PacketStart, static_cast<uint8_t>(type), static_cast<uint8_t>(arg1),
                                   static_cast<uint8_t>(arg2), PacketEnd};
    return SendPacket(p, fWait);
}

int CAuto232Link::Connect()
{
    if (!fOpen)
        return 1;
    if (fConnected)
        return 0;
    gameNumber = 0;
    // Sent with a wait for the acknowledgement; the peer's connect reply, handled by the reader,
    // is what makes this side master.
    if (SendPacket(TypeConnect, numGames, ExtendedMark, 1) != 0)
        return 1;
    // The reply may have come, and with timeout 0 a whole match may be over,
    // before the acknowledgement is seen here.
    if (!fMaster)
        fConnected = 1;
    return 0;
}

int CAuto232Link::SendMove(const CMove& mv, const CPosition& pos)
{
    // With no connection the move is dropped and 0 is returned, as if sent.
    if (!fOpen || !fConnected)
        return 0;
    uint8_t type, from, to;
    EncodeMove(mv, pos, type, from, to);
    return SendPacket(type, from, to, 1);
}

int CAuto232Link::SendCommand(int n, int fWait)
{
    return SendPacket(TypeCommand, n, 0, fWait);
}

void CAuto232Link::SendQuit()
{
    // Only a connected master ends a session with quit.
    if (!fMaster || !fConnected)
        return;
    SendPacket(TypeQuit, 0, 0, 0);
    // The quit is not acknowledged, so the pause gives the peer time to read it before the reader
    // is disturbed.
    SleepMs(1000);
    // Wakes the reader: its failed read ends the game. The flag keeps the
    // request when the wake-up comes while a packet is being read.
    fQuitPending = 1;
    hIOReadDone.Set();
}

// --- Reading (reader thread) -----------------------------------------------------

int CAuto232Link::WaitReadable(int ms, int& fWoken)
{
    // Returns 1 when the port has data, 0 on timeout or wake-up (fWoken tells which), -1 when poll
    // fails.
    fWoken = 0;
    const long long deadline = ms < 0 ? -1 : NowMs() + ms;
    for (;;) {
        pollfd pfd[2] = {{fdPort, POLLIN, 0}, {hIOReadDone.Fd(), POLLIN, 0}};
        int r = poll(pfd, 2, Remaining(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            return 0;
        // A wake-up is checked first, so it wins even when bytes are waiting on the port.
        if (pfd[1].revents & POLLIN) {
            fWoken = 1;
            return 0;
        }
        return 1;
    }
}

int CAuto232Link::ReadByte(uint8_t& b)
{
    ssize_t r;
    do
        r = read(fdPort, &b, 1);
    while (r < 0 && errno == EINTR);
    // Returns 1 for a byte, 0 when none is ready now, and -1 at end of file or on an error, which
    // the callers treat as a lost link.
    if (r == 1)
        return 1;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;
    return -1;
}

int CAuto232Link::ReadPacket(uint8_t* p)
{
    // 1. Wait for the first byte: a master only as long as its timeout.
    // Outside a match a master has no game to end and waits like the other.
    std::memset(p, 0, PacketSize);
    hIOReadDone.Reset();
    // A master's silence timer runs in seconds: timeout 30 gives 30000 ms, and timeout 0 makes the
    // poll return at once, ending the game unless a byte is already waiting.
    const int ms = fMaster && fConnected ? timeout * 1000 : -1;
    const long long deadline = ms < 0 ? -1 : NowMs() + ms;
    int fRead = 0;
    // exchange both reads and clears a pending quit request, so one SendQuit ends exactly one
    // wait.
    while (!fRead && !fQuitPending.exchange(0)) {
        int fWoken;
        int r = WaitReadable(Remaining(deadline), fWoken);
        if (fWoken)
            fQuitPending = 0;
        if (r < 0 && !fStop)
            return ReadLost;
        if (r <= 0 || fStop)
            break;
        // Readiness without a byte (ReadByte returning 0) goes round the loop again with the same
        // deadline.
        r = ReadByte(p[0]);
        if (r < 0)
            return ReadLost;
        fRead = r;
    }
    if (!fRead || fStop) {
        if (trace)
            PostTrace("Timeout detected\n");
        return ReadFailed;
    }

    // 2. The rest of a packet, and its acknowledgement, under the mutex.
    std::lock_guard<CPacketMutex> lock(hMutex);
    std::string text;
    if (trace)
        text = " r" + std::to_string(p[0]);
    // A first byte that is not the packet start, such as an acknowledgement, returns as a one-byte
    // packet with the remaining bytes zeroed by the memset above.
    if (p[0] == PacketStart) {
        for (int k = 1; k < PacketSize; k++) {
            int r = 0;
            const long long byteDeadline = NowMs() + packetByteWaitMs;
            while (r == 0 && !fStop && Remaining(byteDeadline) > 0) {
                pollfd pfd{fdPort, POLLIN, 0};
                // Each later byte gets packetByteWaitMs, polled in slices of at most 100 ms so a
                // stop request is noticed quickly.
                int n = poll(&pfd, 1, std::min(Remaining(byteDeadline), 100));
                if (n < 0 && errno != EINTR)
                    break;
                if (n > 0)
                    r = ReadByte(p[k]);
            }
            if (r < 0)
                return ReadLost;
            if (r == 0) {
                if (trace)
                    PostTrace(text + "\nTimeout detected in packet\n");
                return ReadDropped;
            }
            if (trace)
                text += " r" + std::to_string(p[k]);
        }
        // A packet that does not end as packets do is out of step: it gets
        // no acknowledgement, so the sender repeats it.
        if (p[PacketSize - 1] != PacketEnd) {
            if (trace)
                PostTrace(text + "\nBad end of packet\n");
            return ReadDropped;
        }
        const uint8_t ack = Ack;
        // Only a complete, well-ended packet is acknowledged, and the acknowledgement goes out
        // under hMutex so it cannot land inside a packet another thread is writing.
        if (WriteBytes(&ack, 1) != 0)
            return ReadLost;
        if (trace)
            text += " w70";
    }
    if (trace)
        PostTrace(text + "\n");
    return ReadOK;
}

void CAuto232Link::ReaderLoop()
{
    uint8_t p[PacketSize];
    while (!fStop) {
        int r = ReadPacket(p);
        // The mutex taken in ReadPacket is released on its return, so HandlePacket may send
        // packets itself.
        if (r == ReadOK) {
            HandlePacket(p);
        } else if (r == ReadLost) {
            // A lost link cannot recover: the flags are cleared so senders fail at once, and the
            // owner learns of it through MsgLinkLost unless it asked for the stop.
            fOpen = 0;
            fConnected = 0;
            if (!fStop)
                Post(MsgLinkLost);
            break;
        } else if (r == ReadFailed) {
            if (fStop)
                break;
            // A master that hears nothing for its timeout takes the game as
            // finished; once the match is over there is no game to end.
            if (fMaster && fConnected)
                MasterEndOfGame();
        }
    }
    fOpen = 0;
    fConnected = 0;
}

void CAuto232Link::HandlePacket(const uint8_t* p)
{
    // The reader is the one that sees acknowledgements, so it releases a sender waiting in
    // SendPacket.
    if (p[0] == Ack) {
        hACK.Set();
        return;
    }
    if (p[0] != PacketStart) {
        if (trace)
            PostTrace("Unexpected packet[0] = " + std::to_string(p[0]) + "\n");
        return;
    }
    switch (p[1]) {
    case TypeMove:
    case TypeCapture:
    case TypeEnPassant:
    case TypeKingSide:
    case TypeQueenSide:
        Post(MsgMove, p[2], p[3]);
        break;
    case TypeCommand:
        if (p[2] >= 1 && p[2] <= CommandCount)
            Post(MsgCommand(p[2]));
        else if (trace)
            PostTrace("Unexpected case for COMMAND : " + std::to_string(p[2]) + "\n");
        break;
    case TypeConnect:
        numGames = p[2];
        fMaster = 0;
        fExtended = p[3] == ExtendedMark;
        // Connected before the reply leaves, so that no one who has seen the
        // reply finds this side unconnected.
        fConnected = 1;
        // Sent without waiting: this thread is the one that would read the acknowledgement, so
        // waiting here could never succeed.
        SendPacket(TypeConnectReply, 0, ExtendedMark, 0);
        break;
    case TypeConnectReply:
        // The reply completes the handshake: the next read already counts
        // the master's timeout, even before the acknowledgement is seen.
        fMaster = 1;
        fConnected = 1;
        fExtended = p[3] == ExtendedMark;
        // The master starts the first game by posting a start-search command to its own owner.
        Post(MsgCommand(CmdStartSearch));
        break;
    case TypeQuit:
        Post(MsgQuit);
        break;
    case TypeGameNumber:
        gameNumber = p[2];
        // The other side learns of each finished game from the master's game number.
        Post(MsgEndOfGame, numGames, p[2]);
        break;
    case TypeIgnored:
        break;
    case TypeKeepAlive:
        // Only the non-master echoes keep-alives, so two sides never bounce them back and forth.
        if (!fMaster)
            SendPacket(TypeKeepAlive, 0, 0, 0);
        break;
    default:
        if (trace)
            PostTrace("Unexpected type of command : " + std::to_string(p[1]) + "\n");
        break;
    }
}

void CAuto232Link::MasterEndOfGame()
{
    // Game numbers count from 1; the peer receives the same number the owner is told.
    const int n = ++gameNumber;
    SendPacket(TypeGameNumber, n, 0, 0);
    Post(MsgEndOfGame, numGames, n);
    // A stop during the rest aborts the rest of this game change.
    if (SleepUnlessStopped(restMs))
        return;
    Post(MsgCommand(CmdNewGame));
    SendCommand(CmdNewGame, 0);
    if (n < numGames) {
        if (SleepUnlessStopped(startDelayMs))
            return;
        // With alternation the peer starts after odd games: with 4 games, after game 1 the peer
        // starts game 2, after game 2 this side starts game 3.
        if (alternate && (n & 1))
            SendCommand(CmdStartSearch, 0);   // the peer starts
        else
            Post(MsgCommand(CmdStartSearch));
    } else {
        Post(MsgMatchOver);
        // After the last game the master is no longer connected, so ReadPacket waits without a
        // timeout and no further game is ended.
        fConnected = 0;
    }
}

bool CAuto232Link::SleepUnlessStopped(int ms)
{
    std::unique_lock<std::mutex> lock(mtxStop);
    // Returns true when a stop arrived before ms passed, false when the full time elapsed.
    return cvStop.wait_for(lock, std::chrono::milliseconds(ms), [this] { return fStop != 0; });
}

// --- Posting -------------------------------------------------------------------------

void CAuto232Link::Post(int msg, int wParam, int lParam)
{
    {
        std::lock_guard<std::mutex> lock(mtxQueue);
        queue.push_back(CMessage{msg, wParam, lParam, std::string()});
    }
    // The eventfd is signalled after the message is queued, so a consumer woken by it always finds
    // the message.
    hPost.Set();
    // Yields so the owner thread gets a chance to dispatch promptly.
    sched_yield();
}

void CAuto232Link::PostTrace(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(mtxQueue);
        // A message number of 0 marks trace text, which Dispatch prints instead of passing on.
        queue.push_back(CMessage{0, 0, 0, text});
    }
    hPost.Set();
}

bool CAuto232Link::WaitPosted(int ms)
{
    {
        std::lock_guard<std::mutex> lock(mtxQueue);
        // The queue is checked first, since Dispatch resets the event and messages may be left
        // over from an earlier wake-up.
        if (!queue.empty())
            return true;
    }
    pollfd pfd{hPost.Fd(), POLLIN, 0};
    int r;
    do
        r = poll(&pfd, 1, ms);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

int CAuto232Link::Dispatch()
{
    // Guards against reentry: a handler that leads to another Dispatch, for instance through
    // Close, returns 0 there instead of draining out of order.
    if (fDispatching)
        return 0;
    fDispatching = 1;
    int count = 0;
    // The event is reset before draining, so a post made while handlers run signals it again.
    hPost.Reset();
    for (;;) {
        CMessage m;
        {
            std::lock_guard<std::mutex> lock(mtxQueue);
            if (queue.empty())
                break;
            // The lock is held only to take one message, so handlers and the reader can post while
            // earlier messages are handled.
            m = std::move(queue.front());
            queue.pop_front();
        }
        count++;
        if (m.msg == 0) {
            *pTraceOut << m.text;
            pTraceOut->flush();
        } else if (pTarget) {
            // Without a target, non-trace messages are counted and dropped.
            pTarget->OnLinkMessage(m.msg, m.wParam, m.lParam);
        }
    }
    fDispatching = 0;
    // Returns the number of messages taken from the queue, traces included.
    return count;
}

// --- "Auto232Params" ----------------------------------------------------------------

namespace {

const char* const tszParamCommands[] = {
    "?", "comport", "hostname", "numgames", "timeout", "interval", "trace", "alternate", "open",
    "close", "cmd", "iscomon", "isconnected", "ismaster", "isextendedmode", "device", "port", nullptr};

const char kszParamsHelp[] =
    "Auto232 parameters\n"
    "~~~~~~~~~~~~~~~~~~\n"
    "comport [n] ..... get[set] communication port number\n"
    "hostname [name] . get[set] host name for named pipes\n"
    "numgames [n] .... get[set] number of games to be played\n"
    "timeout [n] ..... get[set] timeout in seconds\n"
    "interval [n] .... get[set] time between bytes in milliseconds\n"
    "trace [on|off] .. get[set] trace flag\n"
    "alternate[on|off] get[set] alternate colors flag\n"
    "device [path] ... get[set] serial device path (comport n: /dev/ttyS<n-1>)\n"
    "port [n] ........ get[set] TCP port for a host name other than \".\"\n"
    "\n"
    "open [0|1|2]..... open communication port\n"
    "                   0: serial port\n"
    "                   1: named pipe server\n"
    "                   2: named pipe client\n"
    "close ........... stop the reader thread and close the port\n"
    "cmd n ........... send auto232 command number n\n"
    "\n"
    "iscomon ......... serial port initialized ?\n"
    "isconnected ..... connection to other program established ?\n"
    "ismaster ........ driver is master ?\n"
    "isextendedmode .. new extended mode supported ?\n"
    "\n";

// Longest host name or device path kept.
constexpr size_t MaxNameLength = 255;

const char* YesNo(int f)
{
    return f ? "Yes\n" : "No\n";
}

}  // namespace

CAuto232ParamsUI::CAuto232ParamsUI(CConsoleUI* pParentUI, int kindUI, CAuto232Link* pTheLink)
    : CConsoleUI(pParentUI, kindUI), pLink(pTheLink)
{
}

void CAuto232ParamsUI::PrintName(std::ostream& out)
{
    out << "Auto232Params";
}

template <class T>
void CAuto232ParamsUI::SetBounded(const char* szName, const char* szParams, int lo, int hi, T& field,
                                  std::ostream& out)
{
    int value = field;
    // With no argument only the current value is shown; with one, the value is clamped into lo..hi
    // and stored, with a note: timeout -5 becomes 0.
    if (*szParams) {
        int v = ReadDecimal(szParams);
        if (v < lo || v > hi) {
            v = v < lo ? lo : hi;
            out << "Error: " << szName << " goes from " << lo << " to " << hi << "; set to " << v << "\n";
        }
        value = v;
        field = value;
    }
    out << value << "\n";
}

int CAuto232ParamsUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    CAuto232Link& link = *pLink;
    switch (FindCommand(szCmd, tszParamCommands)) {
    case 0:
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << kszParamsHelp;
        return Continue;
    case 1: {  // comport: a number selects the port again, not a path
        int v = link.comPort;
        SetBounded("comport", szParams, 1, CAuto232Link::MaxComPort, v, out);
        // A comport number replaces any device path, so SerialDevice derives the path from the
        // number again.
        if (*szParams)
            link.device.clear();
        link.comPort = v;
        return Continue;
    }
    case 2:  // hostname
        if (*szParams)
            link.hostName.assign(szParams, std::min(std::strlen(szParams), MaxNameLength));
        out << link.hostName << "\n";
        return Continue;
    case 3: {
        SetBounded("numgames", szParams, 1, CAuto232Link::MaxGames, link.numGames, out);
        return Continue;
    }
    case 4: {
        SetBounded("timeout", szParams, 0, CAuto232Link::MaxTimeout, link.timeout, out);
        return Continue;
    }
    case 5: {
        SetBounded("interval", szParams, 0, CAuto232Link::MaxInterval, link.interval, out);
        return Continue;
    }
    case 6: {
        int f = link.trace;
        out << ParseOnOff(szParams, f);
        link.trace = f;
        return Continue;
    }
    case 7: {
        int f = link.alternate;
        out << ParseOnOff(szParams, f);
        link.alternate = f;
        return Continue;
    }
    case 8: {  // open
        if (link.IsOpen()) {
            out << "Connection already initialized. Use \"close\" first.\n";
            return Continue;
        }
        int mode = ReadDecimal(szParams);
        if (mode < 0 || mode > 2) {
            out << "Error: the mode is 0, 1 or 2\n";
            return Continue;
        }
        // Open blocks while the server waits for a client, so the note is flushed before the wait
        // starts.
        if (mode == CAuto232Link::PipeServer) {
            out << "Waiting one minute for client...\n";
            out.flush();
        }
        if (link.Open(mode) != 0)
            out << link.szError << "Error initializing connection\n";
        else
            out << "Reader thread started successfully\n";
        return Continue;
    }
    case 9:
        link.Close();
        return Continue;
    case 10: {  // cmd
        int n = ReadDecimal(szParams);
        if (n <= 0)
            return Continue;
        // A command travels in one packet byte, so numbers above 255 cannot be sent.
        if (n > 255)
            out << "Error: a command number goes from 1 to 255\n";
        else if (!link.IsOpen())
            out << "Communication port is not open\n";
        else if (link.SendCommand(n, 0) != 0)
            out << "Error sending command\n";
        return Continue;
    }
    case 11:
        out << YesNo(link.IsOpen());
        return Continue;
    case 12:
        out << YesNo(link.IsConnected());
        return Continue;
    case 13:
        out << YesNo(link.IsMaster());
        return Continue;
    case 14:
        out << YesNo(link.IsExtended());
        return Continue;
    case 15:  // device
        if (*szParams)
            link.device.assign(szParams, std::min(std::strlen(szParams), MaxNameLength));
        // Shows the path actually used, whether set here or derived from comport.
        out << link.SerialDevice() << "\n";
        return Continue;
    case 16: {
        SetBounded("port", szParams, 1, 65535, link.tcpPort, out);
        return Continue;
    }
    default:
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
}
