/*
 * Test helpers that run the built program in a child process, with files in place of its standard
 * streams. Each CTempFile owns a fresh directory under /tmp meant to hold one file. RunQuarn makes
 * three of them and spawns QUARN_BINARY with descriptors 0, 1 and, when asked, 2 opened on them.
 * It waits under a time limit, then reads the output files back before the directories are
 * removed.
 */
#include "quarnrun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

CTempFile::CTempFile(const std::string& name, const std::string& contents)
{
    // mkdtemp replaces the X's and creates the directory; without one the object cannot work, so
    // the run aborts.
    char szTemplate[] = "/tmp/quarn-test-XXXXXX";
    if (!mkdtemp(szTemplate))
        std::abort();
    szDir = szTemplate;
    szPath = szDir + "/" + name;
    // Empty contents create no file; the file is left to whoever opens it.
    if (!contents.empty()) {
        std::ofstream f(szPath, std::ios::binary);
        f << contents;
    }
}

CTempFile::~CTempFile()
{
    std::error_code ec;
    // Errors land in ec instead of being thrown from the destructor.
    std::filesystem::remove_all(szDir, ec);
}

std::string CTempFile::Read() const
{
    std::ifstream f(szPath, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

CQuarnRun RunQuarn(const std::vector<std::string>& args, const std::string& input, std::string* pErr)
{
    CTempFile in("stdin", input);
    CTempFile out("stdout");
    CTempFile err("stderr");
    // CTempFile makes no file for empty input, yet the child's O_RDONLY open needs one to exist,
    // so an empty file is created here.
    if (input.empty())
        std::ofstream(in.Path()).flush();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.Path().c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.Path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (pErr)
        posix_spawn_file_actions_addopen(&actions, 2, err.Path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> argStrings{QUARN_BINARY};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // posix_spawn wants mutable char pointers; argStrings stays alive past the spawn that uses
    // them.
    for (std::string& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    CQuarnRun run;
    pid_t pid;
    if (posix_spawn(&pid, QUARN_BINARY, &actions, nullptr, argv.data(), environ) == 0) {
        // A program that hangs is killed after a while rather than hanging the suite.
        int status = 0;
        pid_t r = 0;
        // 3000 polls of 10 ms give the child about 30 seconds.
        for (int k = 0; k < 3000 && (r = waitpid(pid, &status, WNOHANG)) == 0; k++)
            usleep(10000);
        // A killed child, or one ended by a signal, leaves exitCode at -1.
        if (r == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        } else if (r == pid && WIFEXITED(status)) {
            run.exitCode = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = out.Read();
    if (pErr)
        *pErr = err.Read();
    return run;
}
