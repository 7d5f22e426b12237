// Standard input becomes an empty pipe whose writer stays open, so that no
// input is ever pending while a test runs; restored afterwards.
#pragma once

#include <unistd.h>

class CQuietStdin {
public:
    CQuietStdin()
    {
        saved = dup(0);
        if (pipe(fds) == 0)
            dup2(fds[0], 0);
    }
    ~CQuietStdin()
    {
        dup2(saved, 0);
        close(saved);
        close(fds[0]);
        close(fds[1]);
    }
    CQuietStdin(const CQuietStdin&) = delete;
    CQuietStdin& operator=(const CQuietStdin&) = delete;

private:
    int saved = -1;
    int fds[2] = {-1, -1};
};
