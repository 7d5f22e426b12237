/*
 * Checks Tb::CGenerator on the three-men tables: per-side win, draw and loss counts, longest
 * mates, and that each written file is present with no ".tmp" file left beside it. Every table
 * must also pass VerifyTable, which walks its positions and reports faults, mates and stalemates,
 * probing both the generated files through a CTBList and the Nalimov tables. A second generator
 * reading existing files, and refusals of bad names and unwritable folders, are covered too. The
 * full 4-man run needs QUARN_LONG_TESTS.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "chesslib/tbase.h"
#include "nalimov/egtb.h"
#include "nalimov/tbgen.h"
#include "tbtest.h"

namespace {

// Index 0 and 1 of each count are the two sides, as in the generator's CTableStats; longest is in
// moves.
struct CExpected {
    const char* szName;
    uint64_t won[2], drawn[2], lost[2];
    int longest;
};

// Counts of the index entries of each table (mirror images on the diagonal
// counted twice), and the longest mates known for these endings.
const CExpected tThreeMen[] = {
    {"KQK", {22589, 0}, {0, 3590}, {0, 31378}, 10},
    {"KRK", {27352, 0}, {0, 3467}, {0, 31501}, 16},
    {"KBK", {0, 0}, {30205, 34968}, {0, 0}, 0},
    {"KNK", {0, 0}, {32093, 34968}, {0, 0}, 0},
    {"KPK", {62480, 0}, {19184, 35210}, {0, 48802}, 28},
};

// Both side files are added for each material. A good file makes Add write nothing, so any text in
// out is a failure.
CTBList OwnList(const std::string& sFolder, const std::vector<std::string>& names)
{
    CTBList list;
    std::ostringstream out;
    for (const std::string& s : names)
        for (const char* szExt : {".tbw", ".tbb"}) list.Add(Tb::TableFileName(sFolder, s, szExt).c_str(), out);
    EXPECT_EQ(out.str(), "");
    return list;
}

}  // namespace

TEST(TbGen, ThreeMenCountsAndLongestMates)
{
    Tb::CGenerator& gen = ThreeMenGenerator();
    for (const CExpected& e : tThreeMen) {
        SCOPED_TRACE(e.szName);
        const Tb::CTableStats* p = gen.Stats(e.szName);
        ASSERT_NE(p, nullptr);
        for (int side = 0; side < 2; side++) {
            EXPECT_EQ(p->won[side], e.won[side]);
            EXPECT_EQ(p->drawn[side], e.drawn[side]);
            EXPECT_EQ(p->lost[side], e.lost[side]);
        }
        EXPECT_EQ(p->longest, e.longest);
        // Each material has four files, .nb and .tb for both sides; "name.tmp" must not remain
        // beside any of them.
        for (const char* szExt : {".nbw", ".nbb", ".tbw", ".tbb"}) {
            EXPECT_TRUE(std::filesystem::exists(Tb::TableFileName(ThreeMenFolder(), e.szName, szExt))) << szExt;
            EXPECT_FALSE(std::filesystem::exists(Tb::TableFileName(ThreeMenFolder(), e.szName, szExt) + ".tmp"));
        }
    }
}

TEST(TbGen, ThreeMenTablesHoldUnderTheRetrogradeRule)
{
    ThreeMenGenerator();
    // The folder holds tables of three men, and Initialise returns 3 here, as it returns 4 for the
    // folder holding four-men tables below.
    ASSERT_EQ(Nalimov::Initialise(ThreeMenFolder().c_str()), 3);
    const std::vector<std::string> names = {"KQK", "KRK", "KBK", "KNK", "KPK"};
    const CTBList own = OwnList(ThreeMenFolder(), names);
    long mates = 0, stalemates = 0;
    for (const std::string& s : names) {
        std::string sFirst;
        // faults counts disagreements; sFirst receives a description of the first one for the
        // failure message.
        const CVerifyCounts c = VerifyTable(s, &own, sFirst);
        EXPECT_EQ(c.faults, 0) << s << ": " << sFirst;
        EXPECT_GT(c.positions, 0) << s;
        mates += c.mates;
        stalemates += c.stalemates;
    }
    // KQK, KRK have mates; KQK, KRK, KPK stalemates: the walk met them.
    EXPECT_GT(mates, 0);
    EXPECT_GT(stalemates, 0);
}

TEST(TbGen, ReadsBackWhatItWrote)
{
    ThreeMenGenerator();
    std::ostringstream log;
    // Generate on a folder that already holds KRK reads the files back. The log's first line then
    // starts with "KRK (read back): ", and both sides' values must equal those the shared
    // generator produced.
    Tb::CGenerator again(ThreeMenFolder(), log, nullptr);
    ASSERT_EQ(again.Generate("KRK"), 0);
    EXPECT_EQ(log.str().rfind("KRK (read back): ", 0), 0u) << log.str();
    EXPECT_EQ(*again.Values("KRK", 0), *ThreeMenGenerator().Values("KRK", 0));
    EXPECT_EQ(*again.Values("KRK", 1), *ThreeMenGenerator().Values("KRK", 1));
}

TEST(TbGen, RefusesBadMaterialsAndUnwritableFolders)
{
    std::ostringstream log;
    // /dev/null is not a directory, so no table can be written. KQ has too few men, KRKQ puts the
    // weaker side first and KQRBNK has six men, so all three are refused before writing; KQK is
    // valid and fails only at the write.
    Tb::CGenerator gen("/dev/null/tables", log, nullptr);
    EXPECT_EQ(gen.Generate("KQ"), 1);
    EXPECT_EQ(gen.Generate("KRKQ"), 1);
    EXPECT_EQ(gen.Generate("KQRBNK"), 1);
    EXPECT_EQ(gen.Generate("KQK"), 1);
    const std::string s = log.str();
    EXPECT_NE(s.find("Error: KQ is not a table of 3 to 5 men, stronger side first\n"), std::string::npos) << s;
    EXPECT_NE(s.find("Error: KRKQ is not a table"), std::string::npos) << s;
    EXPECT_NE(s.find("Error: cannot write /dev/null/tables/kqk.tbw: Not a directory\n"), std::string::npos) << s;
}

// Every 4-man table: generated (minutes), checked whole, and the longest
// mates compared with the known ones.
TEST(TbGen, AllFourMenTables)
{
    if (!std::getenv("QUARN_LONG_TESTS"))
        GTEST_SKIP() << "set QUARN_LONG_TESTS to generate and check every 4-man table";
    const std::string sFolder = NewFolder();
    std::ostringstream log;
    Tb::CGenerator gen(sFolder, log, nullptr);
    std::vector<std::string> names;
    for (int n = 3; n <= 4; n++)
        Tb::AllMaterials(n, [](const std::string& s, void* p) { static_cast<std::vector<std::string>*>(p)->push_back(s); }, &names);
    for (const std::string& s : names) ASSERT_EQ(gen.Generate(s), 0) << log.str();
    // Two knights mate only a king already caught: a mate in one at most.
    const struct { const char* sz; int longest; } tKnown[] = {
        {"KQK", 10}, {"KRK", 16}, {"KBNK", 33}, {"KQKR", 35}, {"KNNK", 1}, {"KBK", 0}};
    // The known longest mates in moves; KBK wins nothing, so 0.
    for (const auto& k : tKnown) EXPECT_EQ(gen.Stats(k.sz)->longest, k.longest) << k.sz;
    ASSERT_EQ(Nalimov::Initialise(sFolder.c_str()), 4);
    const CTBList own = OwnList(sFolder, names);
    for (const std::string& s : names) {
        std::string sFirst;
        EXPECT_EQ(VerifyTable(s, &own, sFirst).faults, 0) << s << ": " << sFirst;
    }
}
