// Helpers of the link tests: a target that records the posted messages, a
// pump that handles them on the test's thread, and raw descriptor I/O for a
// fake peer.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win232/win_a232.h"

struct CPosted {
    int msg, wParam, lParam;
    bool operator==(const CPosted& o) const { return msg == o.msg && wParam == o.wParam && lParam == o.lParam; }
};

inline std::ostream& operator<<(std::ostream& out, const CPosted& m)
{
    return out << "{" << std::hex << m.msg << std::dec << "," << m.wParam << "," << m.lParam << "}";
}

class CRecorder : public CAuto232Target {
public:
    void OnLinkMessage(int msg, int wParam, int lParam) override { tMessages.push_back({msg, wParam, lParam}); }
    int Count(int msg) const
    {
        int n = 0;
        for (const CPosted& m : tMessages)
            n += m.msg == msg;
        return n;
    }
    std::vector<CPosted> tMessages;
};

inline long long TestNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Handles what the links post until the condition holds or the time is up.
inline bool PumpUntil(const std::vector<CAuto232Link*>& links, const std::function<bool()>& fDone, int ms)
{
    const long long end = TestNowMs() + ms;
    for (;;) {
        for (CAuto232Link* p : links)
            p->Dispatch();
        if (fDone())
            return true;
        if (TestNowMs() >= end)
            return false;
        links[0]->WaitPosted(20);
    }
}

// Everything the descriptor gives within ms.
inline std::string ReadFor(int fd, int ms)
{
    std::string s;
    const long long end = TestNowMs() + ms;
    for (;;) {
        long long left = end - TestNowMs();
        if (left <= 0)
            break;
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(left)) <= 0)
            break;
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        s.append(buf, static_cast<size_t>(n));
    }
    return s;
}

inline void WriteRaw(int fd, const std::string& s)
{
    ASSERT_EQ(write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size()));
}

inline std::string Packet(int type, int a, int b)
{
    return std::string{'B', static_cast<char>(type), static_cast<char>(a), static_cast<char>(b), 'C'};
}
