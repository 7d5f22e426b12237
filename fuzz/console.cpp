// Console lines across every interface, run by the program itself: a process
// per input, its exit code and standard error judged. The interfaces and their
// command words are found from the program's own help tables and prompts, so
// an interface merged later joins without a change here; front ends that
// answer no help get their words from the table below.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "corpus.h"
#include "mutator.h"

// Handed to posix_spawn, so each run of the program inherits this process's environment.
extern char** environ;

namespace {

// One interface, reached by sending its path lines in order; inputs for it draw their command
// words from words.
struct CInterface {
    std::vector<std::string> path;    // the lines that lead to it from the root
    std::vector<std::string> words;
};

// Entries that need a parameter to open, and front ends with their own words.
struct CSeed {
    const char* szPath;     // lines separated by '|'
    const char* szWords;    // blank-separated; empty: from the help table
};
// Queued right after the root during discovery, so their queue indexes are 1 to the number of
// entries; a seed's words are kept as given, and empty words are read from help.
const CSeed tSeeds[] = {
    {"chesslib|pgnfile game.pgn", ""},
    {"chesslib|epdfile suite.epd", ""},
    {"chesslib|pgnfile game.pgn|load 0", ""},
    {"xboard", "xboard protover new force go playother white black level st sd time otim usermove "
               "? ping draw result setboard edit hint bk undo remove hard easy post nopost analyze name "
               "rating ics computer pause resume memory cores egtpath option exit quit . "},
    {"uci", "uci debug isready setoption register ucinewgame position go stop ponderhit quit"},
    {"tournament", ""},
    {"epdtest suite.epd", ""},
    {"auto232", ""},
};

// Never run: a system call with hostile text; the link's open, which waits
// its written minute for the other program (its failures are tested).
const std::set<std::string> setExcluded = {"!", "open"};
// Words whose numbers set an amount of work: kept small.
const std::set<std::string> setBounded = {"pseudoperf", "perft", "perfgen", "perfcapt", "perfmake", "perf", "gentree",
                                          "createtree", "reducedtree", "sd", "myself", "tbdepth", "next",
                                          "nodelimit", "plies", "st", "depth", "go", "level", "wait"};
// One is appended to a command line one time in eight; they name work files, a missing file, the
// work folder itself and a directory.
const char* const tszRedirections[] = {" <script", " <missing", " <.", " <dir", " >out", " >>out",
                                       " > out", " </dev/null", " >/dev/null", " <game.pgn", " <fbk",
                                       " <script >out", " <dir >dir"};
// The empty last entry gives a parameter of nothing at all.
const char* const tszFiles[] = {"game.pgn", "suite.epd", "fbk", "script", "missing", ".", "dir", "out",
                                "/dev/null", ""};

// Set by PrepareConsole and read by RunProgram and discovery; interfaces and fens are the pools
// that inputs are drawn from.
std::string binary;
std::string workDir;
std::vector<CInterface> interfaces;
std::vector<std::string> fens;

// A set, non-empty environment variable wins; otherwise the build's QUARN_BINARY is used.
std::string Binary()
{
    const char* sz = std::getenv("QUARN_FUZZ_BINARY");
    return sz && *sz ? sz : QUARN_BINARY;
}

// status holds the raw waitpid status, or -1 when the program could not be started.
struct CRun {
    std::string out, err;
    int status = 0;
    bool fTimedOut = false;
};

// The input goes to a file, which becomes standard input on the console or the only argument as a
// script, with standard input then /dev/null. The child's exit is polled every 2 ms until the
// deadline; 20 seconds gives a deadline 20000 ms away.
CRun RunProgram(const std::string& input, bool fScript, double seconds)
{
    static int counter = 0;
    // The process id and a per-process counter keep the file names of different runs apart.
    const std::string base = workDir + "/run-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const std::string inName = base + ".in", outName = base + ".out", errName = base + ".err";
    std::ofstream(inName, std::ios::binary) << input;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, fScript ? "/dev/null" : inName.c_str(), O_RDONLY, 0);
    // Truncation keeps output from an earlier run with the same name out of this one.
    posix_spawn_file_actions_addopen(&actions, 1, outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> args{binary};
    if (fScript)
        args.push_back(inName);
    std::vector<char*> argv;
    for (std::string& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    CRun run;
    pid_t pid;
    // The program runs in the work folder, where its files go.
    std::string cwd = std::filesystem::current_path().string();
    // chdir changes the working folder of this whole process, so relative names in redirections
    // resolve in the work folder; the caller's folder is restored after the run either way.
    if (chdir(workDir.c_str()) != 0 ||
        posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        run.status = -1;
        run.err = "could not start " + binary;
    } else {
        int status = 0;
        pid_t r = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while ((r = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            usleep(2000);
        // r is still 0 only when the loop stopped at the deadline; the child is then killed and
        // reaped, so no zombie is left.
        if (r == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.fTimedOut = true;
        }
        // After a timeout this is the SIGKILL status, but RunConsole tests fTimedOut before
        // looking at it.
        run.status = status;
    }
    if (chdir(cwd.c_str()) != 0) {
    }
    posix_spawn_file_actions_destroy(&actions);
    auto slurp = [](const std::string& name) {
        std::ifstream f(name, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    };
    run.out = slurp(outName);
    run.err = slurp(errName);
    // The three files are removed after every run, so the work folder does not grow over a
    // campaign.
    std::remove(inName.c_str());
    std::remove(outName.c_str());
    std::remove(errName.c_str());
    return run;
}

// Each line ends in a newline; an empty path gives an empty string, which leaves the program at
// its root.
std::string JoinPath(const std::vector<std::string>& path)
{
    std::string s;
    for (const std::string& line : path)
        s += line + "\n";
    return s;
}

// The command words of a help text: the first word of each line after the
// first line of "~" (a title is taken back when its own "~" line follows).
std::vector<std::string> HelpWords(const std::string& help)
{
    std::vector<std::string> words;
    std::istringstream in(help);
    std::string line;
    // fTable turns on at the first line made only of '~'. fAddedLast lets a '~' line right after a
    // word take that word back as a title. For "Title / ~~~ / go x / ␣more / Setup / ~~~ / stop",
    // the words are go and stop.
    bool fTable = false, fAddedLast = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.find_first_not_of('~') == std::string::npos) {
            if (fAddedLast)
                words.pop_back();
            fTable = true;
            fAddedLast = false;
            continue;
        }
        fAddedLast = false;
        // Lines indented or starting with '_' carry no command word.
        if (!fTable || line.empty() || line[0] == ' ' || line[0] == '_')
            continue;
        std::string word = line.substr(0, line.find(' '));
        // A repeated word is not added again and does not set fAddedLast, so a following '~' line
        // cannot remove the earlier copy.
        if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end()) {
            words.push_back(word);
            fAddedLast = true;
        }
    }
    return words;
}

// The prompt path shown before the marker line, e.g. "EngineControl|ChessLib-Game".
std::string PromptBefore(const std::string& out, const std::string& marker)
{
    // The last marker counts, and only when a '>' ends the prompt right before it. For
    // "x\nRoot|Pos>@@\n" the result is "Root|Pos".
    size_t at = out.rfind(marker + "\n");
    if (at == std::string::npos || at == 0 || out[at - 1] != '>')
        return "";
    size_t end = at - 1;
    // The search starts before the closing '>', so an earlier '>' or newline bounds the prompt:
    // "A>B>@@" gives "B".
    size_t begin = out.find_last_of(">\n", end - 1);
    begin = begin == std::string::npos ? 0 : begin + 1;
    std::string s = out.substr(begin, end - begin);
    // The gear letter of the root changes with the engine's state.
    if (s.size() > 4 && s[0] == '(' && s[1] == '@' && s[3] == ')')
        s.erase(0, 4);
    return s;
}

// The interface's own name, the last part of its prompt path.
std::string KindOf(const std::string& prompt)
{
    // "EngineControl|ChessLib-Game" gives "Game", because '-' is the last separator.
    size_t at = prompt.find_last_of("-/|");
    return at == std::string::npos ? prompt : prompt.substr(at + 1);
}

// Breadth-first search from the root and the seeds, capped at 200 queue entries. Each entry is run
// with a marker, help and a second marker, so its prompt and help come from one run.
void DiscoverNow()
{
    interfaces.clear();
    std::vector<CInterface> queue;
    queue.push_back({{}, {}});
    for (const CSeed& seed : tSeeds) {
        CInterface i;
        std::string s = seed.szPath;
        // "chesslib|pgnfile game.pgn|load 0" becomes three path lines.
        for (size_t p = 0; p != std::string::npos;) {
            size_t bar = s.find('|', p);
            i.path.push_back(s.substr(p, bar == std::string::npos ? bar : bar - p));
            p = bar == std::string::npos ? bar : bar + 1;
        }
        std::istringstream words(seed.szWords);
        for (std::string w; words >> w;)
            i.words.push_back(w);
        queue.push_back(i);
    }
    // Words never tried as openers while probing.
    const std::set<std::string> setNeverOpens = {"x", "p", "child", "children", "echo", "prompt", "myself", "?"};
    std::set<std::string> seen;
    // The words that open an interface, by kind: interfaces of one kind
    // (every "Position", say) have the same words, so each kind is probed once.
    std::map<std::string, std::vector<std::string>> openers;
    for (size_t q = 0; q < queue.size() && q < 200; q++) {
        CInterface i = queue[q];
        // The prompt comes from the last marker, which follows the help output.
        CRun run = RunProgram(JoinPath(i.path) + "echo @@\n?\necho @@\n", false, 20);
        const std::string prompt = PromptBefore(run.out, "@@");
        // Seeds are kept even when their kind is known: they hold other data.
        const bool fSeed = q >= 1 && q <= sizeof tSeeds / sizeof *tSeeds;
        // A repeat prompt reached by another path is dropped. The root and the seeds are always
        // kept.
        if (prompt.empty() || (!i.path.empty() && !seen.insert(prompt).second && !fSeed))
            continue;   // not an interface, or one already known by another way
        if (i.path.empty())
            seen.insert(prompt);
        if (i.words.empty())
            i.words = HelpWords(run.out);
        interfaces.push_back(i);
        // Interfaces four lines deep are not expanded, which bounds the depth of the search.
        if (i.path.size() >= 4)
            continue;
        const std::string kind = KindOf(prompt);
        // Only the first interface of a kind is probed. A word opens a child when the prompt after
        // it is longer and begins with the current one, as "Root" becoming "Root|Pos".
        if (!openers.count(kind)) {
            std::vector<std::string>& found = openers[kind];
            const std::string probe = JoinPath(i.path);
            for (const std::string& w : i.words) {
                if (setExcluded.count(w) || setNeverOpens.count(w))
                    continue;
                CRun r = RunProgram(probe + w + "\necho @@\n", false, 20);
                std::string after = PromptBefore(r.out, "@@");
                if (!after.empty() && after != prompt && after.compare(0, prompt.size(), prompt) == 0)
                    found.push_back(w);
            }
        }
        // Every kept interface queues children, even one whose kind was probed through another
        // interface.
        for (const std::string& w : openers[kind]) {
            CInterface child{i.path, {}};
            child.path.push_back(w);
            queue.push_back(child);
        }
    }
}

// Discovery costs a few hundred runs of the program: its result is kept
// beside the program, for as long as the program stays the same.
void Discover()
{
    struct stat st {};
    stat(binary.c_str(), &st);
    // The size and modification time to the nanosecond form the key, so any rebuild of the program
    // forces a new discovery.
    const std::string key = std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                            std::to_string(st.st_mtim.tv_nsec);
    const std::string cache = binary + ".fuzz-interfaces";
    {
        std::ifstream in(cache, std::ios::binary);
        std::string line;
        // A first line other than the key, or a missing cache, leads to a new discovery.
        if (std::getline(in, line) && line == key) {
            interfaces.clear();
            while (std::getline(in, line)) {
                // path lines separated by '\x1f', a tab, words separated by blanks
                CInterface i;
                const size_t tab = line.find('\t');
                std::string path = line.substr(0, tab);
                // The root is stored with an empty path and gets no lines.
                for (size_t p = 0; !path.empty() && p != std::string::npos;) {
                    size_t sep = path.find('\x1f', p);
                    i.path.push_back(path.substr(p, sep == std::string::npos ? sep : sep - p));
                    p = sep == std::string::npos ? sep : sep + 1;
                }
                std::istringstream words(tab == std::string::npos ? "" : line.substr(tab + 1));
                for (std::string w; words >> w;)
                    i.words.push_back(w);
                interfaces.push_back(i);
            }
            // A cache with a key but no interfaces is ignored.
            if (!interfaces.empty())
                return;
        }
    }
    DiscoverNow();
    // Writing to a temporary name and renaming it means a reader sees either the old cache or the
    // whole new one.
    std::ofstream out(cache + ".tmp", std::ios::binary);
    out << key << "\n";
    for (const CInterface& i : interfaces) {
        for (size_t k = 0; k < i.path.size(); k++)
            out << (k ? "\x1f" : "") << i.path[k];
        out << "\t";
        for (const std::string& w : i.words)
            out << w << " ";
        out << "\n";
    }
    out.close();
    std::rename((cache + ".tmp").c_str(), cache.c_str());
}

// Turns characters that could add a redirection, a '!', a new line or a ';' into '_'. Each ".."
// loses its second dot, so "a/../b" becomes "a_.__b", or "a/._/b" with fKeepSlash.
std::string Clean(std::string s, bool fKeepSlash)
{
    for (char& c : s) {
        if (c == '<' || c == '>' || c == '!' || c == '\n' || c == ';' || (c == '/' && !fKeepSlash))
            c = '_';
    }
    for (size_t at; (at = s.find("..")) != std::string::npos;)
        s[at + 1] = '_';
    return s;
}

std::string Parameter(CMutator& m, const std::string& word)
{
    // Bounded words get a small count from Below(4), and one time in three a second from Below(3).
    if (setBounded.count(word))
        return std::to_string(m.Below(4)) + (m.OneIn(3) ? " " + std::to_string(m.Below(3)) : "");
    switch (m.Below(13)) {
    case 0: return "";
    case 1:
    case 2: return m.HostileNumber();
    case 3: return m.HostileNumber() + " " + m.HostileNumber();
    case 4: return Clean(m.RandomBytes(1 + m.Below(12)), false);
    // A long run of one repeated letter, at least 1000 characters.
    case 5: return std::string(1000 + m.Below(2500), static_cast<char>('a' + m.Below(26)));
    // The slash is kept because FEN ranks are separated by it.
    case 6: return Clean(m.Mutate(m.Pick(fens), 3), true);
    case 7: return m.Pick(fens);
    case 8: {
        const char* const tsz[] = {"e2e4", "Nf3", "O-O", "e7e8q", "a8=Q", "exd6", "Kxe2", "xx", "h9h9"};
        return tsz[m.Below(9)];
    }
    case 9: {
        const char* const tsz[] = {"00:01:00,00", "99:99:99,99", "1:2", ",", "0:0:0", "-1:00"};
        return tsz[m.Below(6)];
    }
    case 10: {
        const char* const tsz[] = {"on", "off", "yes", "a", "i", "n", "s", "p", "m", "0", "w", "f", "k", "?"};
        return tsz[m.Below(14)];
    }
    case 11: return tszFiles[m.Below(sizeof tszFiles / sizeof *tszFiles)];
    default: return "\t" + Clean(m.RandomBytes(m.Below(4)), false) + " ";
    }
}

// Writes the files that the seeds, redirections and file parameters name, relative to the work
// folder.
void WriteWorkFiles()
{
    std::filesystem::create_directories(workDir + "/dir");
    std::ofstream(workDir + "/script") << "echo from script\n?\nchildren\nprompt\n";
    std::ofstream(workDir + "/game.pgn")
        << "[Event \"E\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n"
           "1. e4 e5 (1... c5 2. Nf3) 2. Nf3 Nc6 3. Bb5 a6 {Ruy} 1-0\n\n"
           "[Event \"F\"]\n[SetUp \"1\"]\n[FEN \"4k3/P7/8/8/8/8/8/4K3 w - - 0 1\"]\n\n1. a8=Q+ Kd7 *\n";
    std::ofstream(workDir + "/suite.epd")
        << "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4; id \"start\";\n"
           "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"mate\";\nnot a position\n";
    // The length is given explicitly, so all four bytes are written as they are.
    std::ofstream(workDir + "/fbk", std::ios::binary) << std::string("\x0c\x1c\xf4\x24", 4);
}

}  // namespace

// Must run before MakeConsoleInput and RunConsole. It exits with code 2 when no work folder can be
// made or no interface is found.
void PrepareConsole()
{
    binary = Binary();
    // mkdtemp fills in the X's of this array in place.
    char szDir[] = "/tmp/quarn-fuzz-console-XXXXXX";
    if (!mkdtemp(szDir)) {
        std::perror("quarn-fuzz: mkdtemp");
        std::exit(2);
    }
    workDir = szDir;
    WriteWorkFiles();
    fens = Lines(DataFiles("bench", ".fen"));
    // Two fixed positions keep fens non-empty even when no data files are found.
    fens.push_back("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    fens.push_back("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    Discover();
    size_t words = 0;
    std::string names;
    for (const CInterface& i : interfaces) {
        words += i.words.size();
        std::string path;
        for (const std::string& line : i.path)
            path += (path.empty() ? "" : " > ") + line;
        names += " [" + (path.empty() ? std::string("root") : path) + "]";
    }
    std::printf("quarn-fuzz console: %zu interfaces, %zu words:%s\n", interfaces.size(), words, names.c_str());
    if (interfaces.empty()) {
        std::fprintf(stderr, "quarn-fuzz: no interface found; is %s built?\n", binary.c_str());
        std::exit(2);
    }
    // The campaign leaves nothing behind.
    static struct CCleanup {
        ~CCleanup()
        {
            std::error_code ec;
            if (getpid() == owner && !workDir.empty())
                std::filesystem::remove_all(workDir, ec);
        }
        pid_t owner = getpid();
    } cleanup;
}

std::string MakeConsoleInput(CMutator& m)
{
    // The script first walks the path into the interface, then sends 3 plus Below(25) attempted
    // lines.
    const CInterface& i = m.Pick(interfaces);
    std::string script = JoinPath(i.path);
    std::vector<std::string> lines;
    const int n = 3 + static_cast<int>(m.Below(25));
    for (int k = 0; k < n; k++) {
        std::string line;
        const uint32_t kind = m.Below(20);
        // Kind 0 with no earlier line falls through to a command word.
        if (kind == 0 && !lines.empty())
            line = Clean(m.Mutate(m.Pick(lines), 3), false);
        else if (kind == 1) {
            const char* const tsz[] = {"p", "x", "child 1", "child 2", "children", "? >out", "prompt off"};
            line = tsz[m.Below(7)];
        } else {
            const std::string& word = m.Pick(i.words);
            // An excluded word is skipped without a line, so the script may hold fewer lines than
            // n.
            if (setExcluded.count(word))
                continue;
            line = word;
            std::string param = Parameter(m, word);
            // An empty parameter still leaves a trailing blank one time in three.
            if (!param.empty() || m.OneIn(3))
                line += " " + param;
            if (m.OneIn(8))
                line += tszRedirections[m.Below(sizeof tszRedirections / sizeof *tszRedirections)];
            if (m.OneIn(10))
                line += " ;" + Clean(m.RandomBytes(m.Below(10)), false);
            if (m.OneIn(30))
                line = "  \t" + line;
        }
        lines.push_back(line);
        script += line + "\n";
    }
    // Sometimes the input ends inside a line.
    if (m.OneIn(6) && !script.empty())
        script.pop_back();
    // The first byte says how it is given: on the console or as a script.
    return std::string(m.OneIn(4) ? "S" : "C") + script;
}

// Returns an empty string when the run passes, or else the reason, the last 1500 bytes of output
// and the first 6000 of standard error. The checks go in order: timeout, signal, exit code,
// sanitizer text, then "Fatal error" in the output.
std::string RunConsole(const std::string& input)
{
    if (input.empty())
        return "";
    CRun run = RunProgram(input.substr(1), input[0] == 'S', 40);
    std::string why;
    if (run.fTimedOut)
        why = "the program ran over 40 s";
    else if (WIFSIGNALED(run.status))
        why = std::string("the program was killed by signal ") + std::to_string(WTERMSIG(run.status));
    else if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
        why = "the program ended with exit code " + std::to_string(WEXITSTATUS(run.status));
    else if (run.err.find("Sanitizer") != std::string::npos || run.err.find("runtime error") != std::string::npos)
        why = "the sanitizer reported";
    else if (run.out.find("Fatal error") != std::string::npos)
        why = "a fatal error";
    if (why.empty())
        return "";
    // For 4000 bytes of output, the tail starts at byte 2500.
    std::string tail = run.out.size() > 1500 ? run.out.substr(run.out.size() - 1500) : run.out;
    return why + "\n--- end of its output ---\n" + tail + "\n--- its standard error ---\n" +
           run.err.substr(0, 6000);
}
