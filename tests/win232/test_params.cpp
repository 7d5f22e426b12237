// "Auto232Params" by transcript: parameters and their bounds, opening what
// cannot be opened, a second open, and commands on a closed link.
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>

#include "linktest.h"

namespace {

std::string RunParams(CAuto232Link& link, const std::string& input)
{
    CAuto232ParamsUI ui(nullptr, CConsoleUI::Modal, &link);
    ui.fPrompt = 0;
    std::istringstream in(input);
    std::ostringstream out;
    ui.Run(in, out);
    return out.str();
}

}  // namespace

// Each bare name prints the current value, and each value out of range is reported and clamped to
// the nearest bound. For example, numgames 300 becomes 255 and numgames 0 becomes 1. Also,
// "interval 5000" becomes 2000, but the later "interval 7" stands.
TEST(Auto232Params, ParametersAndTheirBounds)
{
    CAuto232Link link;
    // The device name follows the port number: comport 2 gives /dev/ttyS1, comport 3 gives
    // /dev/ttyS2, and comport 0 is clamped back to 1.
    EXPECT_EQ(RunParams(link,
                  "comport\ncomport 2\nhostname\nhostname example.org\nnumgames\nnumgames 300\n"
                  "numgames 0\ntimeout\ntimeout 99999999999\ninterval 5000\ninterval 7\n"
                  "trace\ntrace on\nalternate on\nalternate off\ndevice\ncomport 0\nport\nport 70000\n"
                  "iscomon\nisconnected\nismaster\nisextendedmode\n"),
              "1\n2\n.\nexample.org\n1\n"
              "Error: numgames goes from 1 to 255; set to 255\n255\n"
              "Error: numgames goes from 1 to 255; set to 1\n1\n"
              "3600\n"
              "Error: timeout goes from 0 to 86400; set to 86400\n86400\n"
              "Error: interval goes from 0 to 2000; set to 2000\n2000\n7\n"
              "off\non\non\noff\n/dev/ttyS1\n"
              "Error: comport goes from 1 to 256; set to 1\n1\n"
              "23232\nError: port goes from 1 to 65535; set to 65535\n65535\n"
              "No\nNo\nNo\nNo\n");
    // These values are read straight from the link after the console has run, so for each
    // parameter the last setting wins. Trace stays 1 from "trace on".
    EXPECT_EQ(link.numGames, 1);
    EXPECT_EQ(link.timeout, 86400);
    EXPECT_EQ(link.interval, 7);
    EXPECT_EQ(link.trace, 1);
    // A device path takes the place of the port number until comport is set.
    EXPECT_EQ(RunParams(link, "device /dev/pts/7\ncomport\ncomport 3\ndevice\n"), "/dev/pts/7\n1\n3\n/dev/ttyS2\n");
}

// Only fragments of the help text are searched for, so other help lines can change without failing
// this test.
TEST(Auto232Params, HelpListsTheCommands)
{
    CAuto232Link link;
    std::string out = RunParams(link, "?\n");
    EXPECT_NE(out.find("Auto232 parameters\n~~~~~~~~~~~~~~~~~~\ncomport [n] ..... get[set] communication port number\n"),
              std::string::npos);
    EXPECT_NE(out.find("alternate[on|off] get[set] alternate colors flag\n"), std::string::npos);
    EXPECT_NE(out.find("port [n] ........ get[set] TCP port for a host name other than \".\"\n"), std::string::npos);
    EXPECT_NE(out.find("open [0|1|2]..... open communication port\n                   0: serial port\n"),
              std::string::npos);
    EXPECT_NE(out.find("isextendedmode .. new extended mode supported ?\n\n"), std::string::npos);
}

// XDG_RUNTIME_DIR points at a fresh directory named after the process id, so "open 2" finds no
// server there. A missing file and a device that is not a serial line are each refused with their
// reason. Modes outside 0 to 2 are refused before anything is opened.
TEST(Auto232Params, WhatCannotBeOpenedIsRefusedWithItsReason)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("quarn-params-" + std::to_string(getpid()));
    fs::create_directories(dir);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    std::ostringstream trace;
    CAuto232Link link;
    // Trace lines go to this stream, not to the console output, so the transcripts hold none of
    // them and the end of the test checks them apart.
    link.SetTraceOutput(&trace);
    const std::string missing = (dir / "no-such-tty").string();
    EXPECT_EQ(RunParams(link, "device " + missing + "\nopen\ndevice /dev/null\nopen 0\nopen 3\nopen -1\n"
                        "cmd 7\ncmd 0\ncmd 300\nclose\niscomon\n"),
              missing + "\nError: cannot open " + missing + ": No such file or directory\n"
              "Error initializing connection\n"
              "/dev/null\nError: /dev/null is not a serial line\nError initializing connection\n"
              "Error: the mode is 0, 1 or 2\nError: the mode is 0, 1 or 2\n"
              "Communication port is not open\n"
              "Error: a command number goes from 1 to 255\n"
              "No\n");
    // No server behind the pipe, nor on the TCP port: the client gives up
    // after its wait of 3 s.
    EXPECT_EQ(RunParams(link, "trace on\nopen 2\n"), "on\nError initializing connection\n");
    // The loopback address on port 1 gives the TCP client nothing to reach either, so this open
    // fails after the same wait.
    EXPECT_EQ(RunParams(link, "hostname 127.0.0.1\nport 1\nopen 2\n"),
              "127.0.0.1\n1\nError initializing connection\n");
    // There is one "Server not found!" for each failed "open 2". The reused link keeps trace on
    // from the earlier run, so the second failure is traced too.
    EXPECT_EQ(trace.str(), "Server not found!\nServer not found!\n");
    // The variable and the directory are removed so later tests in the same process start without
    // them.
    unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(dir);
}

// One end of a socket pair is opened as a pipe client, and the other end reads what the link
// sends.
TEST(Auto232Params, SecondOpenIsRefusedAndCmdSendsWithoutWaiting)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    CRecorder r;
    CAuto232Link link;
    link.SetTarget(&r);
    // A send that waited for "F" would write its packet three times here.
    link.ackWaitMs = 50;
    // The descriptor is already connected, so the console finds the link open: iscomon says Yes
    // and "open 2" is refused.
    ASSERT_EQ(link.OpenDescriptor(fds[0], CAuto232Link::PipeClient), 0);
    EXPECT_EQ(RunParams(link, "iscomon\nopen 2\ncmd 7\n"),
              "Yes\nConnection already initialized. Use \"close\" first.\n");
    // Within the 500 ms read, exactly the bytes of Packet(8, 7, 0) arrive. A send that waited for
    // an acknowledgement would have repeated them.
    EXPECT_EQ(ReadFor(fds[1], 500), Packet(8, 7, 0));
    // close prints nothing itself. After it, both queries answer No.
    EXPECT_EQ(RunParams(link, "close\niscomon\nisconnected\n"), "No\nNo\n");
    close(fds[1]);
}
