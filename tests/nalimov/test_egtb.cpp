#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "chesslib/movegen.h"
#include "chesslib/posui.h"
#include "nalimov/egtb.h"
#include "nalimov/egtbui.h"
#include "nalimov/tbindex.h"
#include "tbtest.h"

namespace {

CPosition Fen(const char* sz)
{
    CPosition pos;
    EXPECT_EQ(pos.SetFEN(sz, 0), 0) << sz;
    return pos;
}

std::string Transcript(const std::string& lines)
{
    CNalimovUI ui(nullptr, CConsoleUI::Modal);
    ui.fPrompt = 0;
    std::istringstream in(lines);
    std::ostringstream out;
    ui.Run(in, out);
    return out.str();
}

// Initialise, with what the probing code printed.
std::string Init(const std::string& sPaths, int& maxPieces)
{
    testing::internal::CaptureStdout();
    maxPieces = Nalimov::Initialise(sPaths.c_str());
    return testing::internal::GetCapturedStdout();
}

std::string FileText(const std::string& sPath)
{
    std::ifstream f(sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteText(const std::string& sPath, const std::string& s)
{
    std::ofstream f(sPath, std::ios::binary | std::ios::trunc);
    f << s;
}

}  // namespace

// First in the file: under ctest every test is a process of its own.
TEST(Nalimov, NothingAnswersBeforeInit)
{
    EXPECT_EQ(Nalimov::MaxPieces(), 0);
    EXPECT_EQ(Nalimov::Probe(Fen("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1")), Nalimov::NoAnswer);
    CMove mv;
    int score;
    EXPECT_EQ(Nalimov::BestMove(Fen("k7/8/1K6/8/8/8/7Q/8 w - - 0 1"), mv, score), 0);
    EXPECT_EQ(Transcript("probe\nnum\n"), "32767\n0\n");
}

TEST(Nalimov, HelpAndSimpleCommands)
{
    const std::string sOut = Transcript("crc\ncrc 1\ncrc\ncrc 0\ninit /nonexistent\nnum\nmem\nclose\n");
    EXPECT_EQ(sOut, "0\n1\n1\n0\nNo tablebases found.\n0\n" + std::to_string(Nalimov::MemoryUsed()) + "\n");
    const std::string s = Transcript("?\n");
    EXPECT_NE(s.find("Nalimov EGTB commands\n"
                     "~~~~~~~~~~~~~~~~~~~~~\n"
                     "init <path> ..... initialize TBs\n"
                     "cache [<size>]... set[get] cache size (in bytes)\n"
                     "probe ........... probe TB for the clipboard position\n"
                     "evalmoves ....... evaluate moves from the clipboard position\n"
                     "\n"
                     "crc [<val>] ..... get[set] CRC checking flag (before init)\n"
                     "num ............. get maximum number of pieces\n"
                     "mem ............. get memory used (in bytes)\n"
                     "close ........... close all open TB files\n"
                     "\n"),
              std::string::npos)
        << s;
}

TEST(Nalimov, CacheSizes)
{
    EXPECT_EQ(Transcript("cache\ncache 16\ncache 31\ncache 32\ncache 0\ncache 100000\ncache -5\ncache 100000\n"
                         "cache abc\ncache 99999999999999999999999\ncache 1000000000000000\n"),
              "0\n0\n0\n32\n0\n100000\n0\n100000\n0\n0\n0\n");
    EXPECT_EQ(Nalimov::CacheSize(), 0);
}

TEST(Nalimov, InitPathLists)
{
    ThreeMenGenerator();
    int n;
    EXPECT_EQ(Init("", n), "");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Init(",;, ;", n), "");
    EXPECT_EQ(n, 0);
    // Hundreds of folders, most of them missing, blanks around the names.
    std::string s;
    for (int i = 0; i < 300; i++) s += "/nonexistent/tables" + std::to_string(i) + (i % 2 ? "," : ";");
    s += " " + ThreeMenFolder() + " ;";
    EXPECT_EQ(Init(s, n), "");
    EXPECT_EQ(n, 3);
    EXPECT_EQ(Nalimov::MaxPieces(), 3);
    EXPECT_GT(Nalimov::MemoryUsed(), 0);
    // A file given as a folder registers nothing and replaces what was there.
    EXPECT_EQ(Init(Tb::TableFileName(ThreeMenFolder(), "KQK", ".nbw"), n), "");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Nalimov::Probe(Fen("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1")), Nalimov::NoAnswer);
}

TEST(Nalimov, ProbeAnswers)
{
    ThreeMenGenerator();
    ASSERT_EQ(Nalimov::Initialise(ThreeMenFolder().c_str()), 3);
    const struct { const char* szFen; int score; } cases[] = {
        {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", -32766},           // mated
        {"k7/8/1K6/8/8/8/7Q/8 w - - 0 1", 32766},             // mate in 1
        {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", 0},                // stalemate
        {"k7/1Q6/8/8/8/8/8/7K b - - 0 1", 0},                 // the queen falls
        {"8/8/8/8/8/8/8/K1B4k w - - 0 1", 0},                 // no mate with a bishop
        {"8/8/8/8/8/1k6/1q6/K7 w - - 0 1", -32766},           // colours exchanged: White mated
        {"k7/8/1K6/8/8/8/8/7Q w - - 0 1", Nalimov::NoAnswer},   // side not to move in check
        {"K7/8/8/8/8/8/8/7k w - - 0 1", 0},                   // bare kings
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", Nalimov::NoAnswer},  // castling is not in the tables
        {"4k3/8/8/8/8/8/8/RR2K3 w - - 0 1", Nalimov::NoAnswer}, // more men than any table
        {"k7/1Q6/1K6/8/8/8/8/8 w - - 0 1", Nalimov::NoAnswer},  // side not to move in check
    };
    for (const auto& c : cases) EXPECT_EQ(Nalimov::Probe(Fen(c.szFen)), c.score) << c.szFen;
    // The same position from the other colour's side gives the same answer.
    CPosition pos = Fen("8/8/8/3k4/8/8/5R2/K7 w - - 0 1"), mirror;
    pos.Symmetrical(mirror);
    EXPECT_EQ(Nalimov::Probe(pos), Nalimov::Probe(mirror));
    EXPECT_GT(Nalimov::Probe(pos), 32767 - 17);
}

TEST(Nalimov, BestMove)
{
    ThreeMenGenerator();
    ASSERT_EQ(Nalimov::Initialise(ThreeMenFolder().c_str()), 3);
    CMove mv;
    int score;
    // Every move draws: flag 1, score 0, the first move generated.
    const CPosition draw = Fen("8/8/8/8/8/8/8/K1B4k w - - 0 1");
    ASSERT_EQ(Nalimov::BestMove(draw, mv, score), 1);
    EXPECT_EQ(score, 0);
    CMoveGenerator gen(draw);
    EXPECT_TRUE(mv.SameMove(gen.GenerateLegal()->mv));
    // A mate in one is found and scored as the position's own value.
    const CPosition win = Fen("k7/8/1K6/8/8/8/7Q/8 w - - 0 1");
    ASSERT_EQ(Nalimov::BestMove(win, mv, score), 1);
    EXPECT_EQ(score, Nalimov::Probe(win));
    EXPECT_EQ(mv.From, 15);
    EXPECT_EQ(mv.To, 63);
    // Mate and stalemate: no move to give.
    EXPECT_EQ(Nalimov::BestMove(Fen("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1"), mv, score), 0);
    // A move into a material without a table clears the flag; a draw then
    // is not enough.
    EXPECT_EQ(Nalimov::BestMove(Fen("8/8/8/8/8/8/1P6/K6k w - - 0 1"), mv, score), 1);
    EXPECT_EQ(Nalimov::BestMove(Fen("7k/1P6/8/8/8/8/8/K7 w - - 0 1"), mv, score), 1);
}

TEST(Nalimov, CachedAndUncachedProbesAgree)
{
    ThreeMenGenerator();
    ASSERT_EQ(Nalimov::Initialise(ThreeMenFolder().c_str()), 3);
    Tb::CMaterial mat;
    ASSERT_EQ(Tb::ParseMaterial("KPK", mat), 0);
    std::vector<int> uncached;
    std::vector<CPosition> positions;
    for (uint32_t idx = 0; idx < mat.nSize; idx += 61) {
        Tb::CBoard b;
        if (!Tb::Decode(mat, idx, idx % 2, b)) continue;
        CPosition pos;
        Tb::ToPosition(b, pos);
        positions.push_back(pos);
    }
    Nalimov::SetCache(0);
    for (const CPosition& pos : positions) uncached.push_back(Nalimov::Probe(pos));
    for (long size : {32L, 8192L, 40000L, 1L << 20}) {
        Nalimov::SetCache(size);
        ASSERT_EQ(Nalimov::CacheSize(), size);
        for (int pass = 0; pass < 2; pass++)
            for (size_t i = 0; i < positions.size(); i++) ASSERT_EQ(Nalimov::Probe(positions[i]), uncached[i]) << size;
    }
    // Closing the files does not stop the probes: they open them again.
    Nalimov::Close();
    Nalimov::SetCache(0);
    for (size_t i = 0; i < positions.size(); i += 100) EXPECT_EQ(Nalimov::Probe(positions[i]), uncached[i]);
}

TEST(Nalimov, EvalmovesOnTheClipboard)
{
    ThreeMenGenerator();
    PositionClipboard() = Fen("k7/8/1K6/8/8/8/8/6Q1 w - - 0 1");
    const std::string s = Transcript("init " + ThreeMenFolder() + "\nnum\nprobe\nevalmoves\n");
    PositionClipboard().Reset();
    EXPECT_EQ(s.substr(0, 2), "3\n") << s;
    EXPECT_NE(s.find("\nQg8# -32766\n"), std::string::npos) << s;   // the opponent's view: mated
    EXPECT_NE(s.find("\nKc7 0\n"), std::string::npos) << s;         // stalemate
    EXPECT_NE(s.find("\nQg2+ -32765\n"), std::string::npos) << s;
}

// Damaged files: refused at registration when that can be seen, refused
// with a message when the checksum is asked for, never a crash.
TEST(Nalimov, DamagedFiles)
{
    ThreeMenGenerator();
    const std::string sGood = FileText(Tb::TableFileName(ThreeMenFolder(), "KRK", ".nbw"));
    ASSERT_GT(sGood.size(), 200u);
    std::string sFlipped = sGood;
    for (size_t i = sGood.size() / 2; i < sGood.size() / 2 + 40; i++) sFlipped[i] = static_cast<char>(sFlipped[i] ^ 0x5a);
    std::string sRandom(sGood.size(), '\0');
    for (size_t i = 0; i < sRandom.size(); i++) sRandom[i] = static_cast<char>((i * 7919 + 13) >> 3);
    const struct { const char* szWhat; std::string sContent; int fRefusedWithoutCrc; } cases[] = {
        {"truncated", sGood.substr(0, sGood.size() - 100), 1},
        {"zero length", "", 1},
        {"header only", sGood.substr(0, 64), 1},
        {"random bytes", sRandom, 1},
        {"another table renamed", FileText(Tb::TableFileName(ThreeMenFolder(), "KQK", ".nbw")), 1},
        {"bytes changed inside a block", sFlipped, 0},
    };
    const CPosition pos = Fen("8/8/8/3k4/8/8/5R2/K7 w - - 0 1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szWhat);
        const std::string sFolder = NewFolder();
        const std::string sPath = Tb::TableFileName(sFolder, "KRK", ".nbw");
        WriteText(sPath, c.sContent);
        CopyFile(Tb::TableFileName(ThreeMenFolder(), "KRK", ".nbb"), Tb::TableFileName(sFolder, "KRK", ".nbb"));
        for (int crc : {0, 1}) {
            Nalimov::CrcFlag() = crc;
            int n;
            const std::string sOut = Init(sFolder, n);
            EXPECT_EQ(n, 3);   // the black-to-move file is sound
            const int fRefused = crc || c.fRefusedWithoutCrc;
            EXPECT_EQ(sOut, fRefused ? "*** " + sPath + " corrupted\n" : "") << "crc " << crc;
            testing::internal::CaptureStdout();
            const int v = Nalimov::Probe(pos);
            // Walk the whole table: whatever a damaged block says, no crash.
            Tb::CMaterial mat;
            Tb::ParseMaterial("KRK", mat);
            for (uint32_t idx = 0; idx < mat.nSize; idx += 61) {
                Tb::CBoard b;
                if (!Tb::Decode(mat, idx, 0, b)) continue;
                CPosition p;
                Tb::ToPosition(b, p);
                Nalimov::Probe(p);
            }
            testing::internal::GetCapturedStdout();
            if (fRefused) {
                EXPECT_EQ(v, Nalimov::NoAnswer);
            }
        }
        Nalimov::CrcFlag() = 0;
    }
}
