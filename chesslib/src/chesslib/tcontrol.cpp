#include "chesslib/tcontrol.h"

#include <cstdio>
#include <istream>
#include <ostream>

namespace {

// A control of no moves, or of a negative count that an editor let through,
// is sudden death: the walks must never step backwards through a chain.
bool IsCounted(const CTimeControl& tc) { return tc.moves > 0; }

// Where move n falls: the control holding it, the move's index k within that
// control (from 1) and the clock limit accumulated before the control began.
struct CLocation {
    const CTimeControl* ptc;
    long long k;
    uint32_t acc;
};

CLocation Locate(const CTimeControl& first, int n)
{
    CLocation loc{&first, n, 0};
    while (loc.k > loc.ptc->moves && IsCounted(*loc.ptc)) {
        const CTimeControl& cur = *loc.ptc;
        uint32_t span = cur.total + static_cast<uint32_t>(cur.moves) * cur.perMove;
        if (!cur.next) {
            // The last control repeats: skip all its full periods at once, so
            // that a huge move number costs no more than a small one.
            long long periods = (loc.k - 1) / cur.moves;
            loc.k -= periods * cur.moves;
            if (cur.fResetClock)
                loc.acc = 0;
            else
                loc.acc += static_cast<uint32_t>(periods) * span;
            break;
        }
        loc.acc += span;
        loc.k -= cur.moves;
        loc.ptc = cur.next.get();
        if (loc.ptc->fResetClock)
            loc.acc = 0;
    }
    return loc;
}

// A two-character decimal field: leading digits, after an optional blank or
// plus sign; anything else reads as 0 (a time is never negative).
int ReadField(const char* sz, int pos)
{
    char c1 = sz[pos], c2 = c1 ? sz[pos + 1] : 0;
    if ((c1 == ' ' || c1 == '+') && c2 >= '0' && c2 <= '9')
        return c2 - '0';
    if (c1 < '0' || c1 > '9')
        return 0;
    if (c2 < '0' || c2 > '9')
        return c1 - '0';
    return (c1 - '0') * 10 + (c2 - '0');
}

// True when the text has characters at all positions up to and including pos.
bool Reaches(const char* sz, int pos)
{
    for (int i = 0; i <= pos; i++)
        if (!sz[i])
            return false;
    return true;
}

}  // namespace

CTimeControl::CTimeControl(const CTimeControl& other)
    : moves(other.moves), fResetClock(other.fResetClock), total(other.total), perMove(other.perMove)
{
    // Iterative, so that a long chain cannot exhaust the stack.
    CTimeControl* pDest = this;
    for (const CTimeControl* pSrc = other.next.get(); pSrc; pSrc = pSrc->next.get()) {
        pDest->next = std::make_unique<CTimeControl>();
        pDest = pDest->next.get();
        pDest->moves = pSrc->moves;
        pDest->fResetClock = pSrc->fResetClock;
        pDest->total = pSrc->total;
        pDest->perMove = pSrc->perMove;
    }
}

CTimeControl& CTimeControl::operator=(const CTimeControl& other)
{
    if (this != &other) {
        CTimeControl copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CTimeControl& CTimeControl::operator=(CTimeControl&& other) noexcept
{
    if (this != &other) {
        DeleteNext();       // the old chain goes link by link
        moves = other.moves;
        fResetClock = other.fResetClock;
        total = other.total;
        perMove = other.perMove;
        next = std::move(other.next);
    }
    return *this;
}

CTimeControl::~CTimeControl()
{
    DeleteNext();
}

void CTimeControl::DeleteNext()
{
    // Unlink one by one: the default recursive destruction of a long chain
    // could exhaust the stack.
    std::unique_ptr<CTimeControl> p = std::move(next);
    while (p)
        p = std::move(p->next);
}

void CTimeControl::CreateNext()
{
    if (!next)
        next = std::make_unique<CTimeControl>();
}

void CTimeControl::Reset()
{
    moves = 0;
    fResetClock = 0;
    total = 6000;
    perMove = 100;
}

uint32_t CTimeControl::TimeLimit(int n) const
{
    CLocation loc = Locate(*this, n);
    return loc.acc + loc.ptc->total + static_cast<uint32_t>(loc.k - 1) * loc.ptc->perMove;
}

uint32_t CTimeControl::AvgTimeLimit(uint32_t used, uint32_t operatorTime, int n) const
{
    CLocation loc = Locate(*this, n);
    const CTimeControl& cur = *loc.ptc;
    long long m = IsCounted(cur) ? cur.moves : loc.k + 30;
    uint32_t limit = loc.acc + cur.total + static_cast<uint32_t>(m - 1) * cur.perMove;
    if (limit > used) {
        long long remaining = m - loc.k + 1;   // at least 1 once Locate is done
        uint32_t per = static_cast<uint32_t>((limit - used) / static_cast<unsigned long long>(remaining));
        if (per > operatorTime)
            return used + per - operatorTime;
    }
    return used;
}

int CTimeControl::ResetClock(int n) const
{
    CLocation loc = Locate(*this, n);
    return loc.k == 1 && loc.ptc->fResetClock ? 1 : 0;
}

int CTimeControl::IsLastMove(int n) const
{
    CLocation loc = Locate(*this, n);
    return loc.k == loc.ptc->moves ? 1 : 0;
}

int CTimeControl::MoveLimit(int n) const
{
    return Locate(*this, n).ptc->moves;
}

std::string TimeText(uint32_t t)
{
    char sz[32];
    std::snprintf(sz, sizeof sz, "%02u:%02u:%02u,%02u", t / 360000, (t / 6000) % 60, (t / 100) % 60,
                  t % 100);
    return sz;
}

void PrintTime(std::ostream& out, uint32_t t)
{
    out << TimeText(t);
}

uint32_t ParseTime(const char* sz)
{
    if (!sz)
        return 0;
    uint32_t t = static_cast<uint32_t>(ReadField(sz, 0)) * 360000;
    if (Reaches(sz, 2))
        t += static_cast<uint32_t>(ReadField(sz, 3)) * 6000;
    if (Reaches(sz, 5))
        t += static_cast<uint32_t>(ReadField(sz, 6)) * 100;
    if (Reaches(sz, 8))
        t += static_cast<uint32_t>(ReadField(sz, 9));
    return t;
}

uint32_t ReadTime(std::istream& in)
{
    char sz[12];
    int count = 0;
    // Leading blanks belong to no word.
    while (in.peek() == ' ' || in.peek() == '\t')
        in.get();
    while (count < 11) {
        int c = in.peek();
        if (c == std::char_traits<char>::eof() || c == ' ' || c == '\t' || c == '\n' || c == '\r')
            break;
        sz[count++] = static_cast<char>(in.get());
    }
    sz[count] = 0;
    return ParseTime(sz);
}
