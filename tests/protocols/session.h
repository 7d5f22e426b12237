// The built program as a process driven through pipes: lines are sent one
// at a time and the answers awaited, so a test can wait for the engine's
// move before it sends the next line, as a person or a controller would.
#pragma once

#include <sys/types.h>

#include <string>

class CQuarnSession {
public:
    // szStderr: file that receives standard error (empty: discarded).
    explicit CQuarnSession(const std::string& szStderr = "");
    ~CQuarnSession();
    CQuarnSession(const CQuarnSession&) = delete;
    CQuarnSession& operator=(const CQuarnSession&) = delete;

    void Send(const std::string& text);
    // Everything written since the last call, up to and including the first
    // occurrence of szMarker. On a time-out the test fails and all the text
    // read so far is returned.
    std::string Expect(const std::string& szMarker, int seconds = 60);
    // Closes standard input, waits for the end (killing a process that does
    // not end) and returns the rest of the output; exit code in ExitCode.
    std::string Finish(int seconds = 60);

    int ExitCode() const { return exitCode; }

private:
    int ReadSome(int ms);   // 0 at the end of the output

    pid_t       pid = -1;
    int         fdIn = -1;
    int         fdOut = -1;
    int         exitCode = -1;
    std::string pending;
};

// The output of a whole session, without the banner: from the first prompt on.
std::string WithoutBanner(const std::string& text);

// The expected transcripts under tests/fixtures/protocols.
std::string ReadFixture(const std::string& name);
// On a mismatch the transcript is kept beside the build's tests
// (name + ".actual") so that a change can be read with diff.
void WriteActual(const std::string& name, const std::string& text);

// Times (HH:MM:SS,CC) and node counts ("(123 nodes)") depend on the machine:
// they become "HH:MM:SS,CC" and "(N nodes)".
std::string Masked(const std::string& text);
