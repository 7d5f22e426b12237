// Shared pieces of the tests of the engine's console interfaces: console
// transcripts through string streams, the program as a process, and a
// scratch directory.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cui/consoleui.h"

// Runs the interface on the lines of `input` (prompt off) until they end.
inline std::string Transcript(CConsoleUI& ui, const std::string& input)
{
    std::istringstream in(input);
    std::ostringstream out;
    ui.fPrompt = 0;
    ui.Run(in, out);
    return out.str();
}

// A fresh directory under /tmp, removed with the object.
class CScratchDir {
public:
    CScratchDir()
    {
        char szTemplate[] = "/tmp/quarn-special-XXXXXX";
        if (!mkdtemp(szTemplate))
            std::abort();
        szDir = szTemplate;
    }
    ~CScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(szDir, ec);
    }
    std::string Path(const std::string& name) const { return szDir + "/" + name; }
    std::string Write(const std::string& name, const std::string& contents) const
    {
        std::ofstream f(Path(name), std::ios::binary);
        f << contents;
        return Path(name);
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream f(Path(name), std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    const std::string& Dir() const { return szDir; }

private:
    std::string szDir;
};

// Changes the working directory for the lifetime of the object.
class CWorkingDir {
public:
    explicit CWorkingDir(const std::string& dir) : saved(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~CWorkingDir()
    {
        std::error_code ec;
        std::filesystem::current_path(saved, ec);
    }

private:
    std::filesystem::path saved;
};

struct CProcessResult {
    std::string out;
    int         exitCode = -1;
};

// The built program, reading `input` as its standard input.
inline CProcessResult RunProgram(const std::string& input)
{
    CScratchDir dir;
    const std::string szIn = dir.Write("stdin", input);
    const std::string szCmd = std::string("'") + QUARN_BINARY + "' < '" + szIn + "' 2>/dev/null";
    CProcessResult r;
    FILE* p = popen(szCmd.c_str(), "r");
    if (!p)
        return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        r.out.append(buffer, n);
    const int status = pclose(p);
    if (status != -1 && WIFEXITED(status))
        r.exitCode = WEXITSTATUS(status);
    return r;
}
