/*
 * Checks CTBFile, which opens one tablebase file, and the three console front ends over it
 * (CTableBaseUI, CTBBoardDataUI, CTBListUI) by feeding commands through Transcript and comparing
 * everything written. Good tables come from the folder ThreeMenGenerator fills. Copies with wrong
 * names or sizes go into a fresh NewFolder directory. Tests that set the process-wide position
 * clipboard reset it at the end, so later tests do not see their position.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "chesslib/posui.h"
#include "chesslib/tbase.h"
#include "chesslib/tbaseui.h"
#include "nalimov/tbgen.h"
#include "tbtest.h"

namespace {

// Path of a generated table in the shared three-men folder, e.g. Own("KQK", ".tbb") for KQK with
// Black to move.
std::string Own(const char* szName, const char* szExt)
{
    return Tb::TableFileName(ThreeMenFolder(), szName, szExt);
}

template <class T>
std::string Transcript(T& ui, const std::string& lines)
{
    // Without prompts, the returned text holds only the commands' answers, so it can be compared
    // whole.
    ui.fPrompt = 0;
    std::istringstream in(lines);
    std::ostringstream out;
    ui.Run(in, out);
    return out.str();
}

void SetClipboard(const char* szFen)
{
    // The front ends evaluate the clipboard's position, not one passed to them; 0 from SetFEN
    // means the FEN was accepted.
    ASSERT_EQ(PositionClipboard().SetFEN(szFen, 0), 0);
}

}  // namespace

TEST(OwnTables, FileObjects)
{
    ThreeMenGenerator();
    const std::string sFolder = NewFolder();
    // The bytes of a real KQK file. Each bad case below copies it under a wrong name, or with one
    // byte less or more, so only that one difference makes it fail.
    const std::string sGood = [] {
        std::ifstream f(Own("KQK", ".tbw"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }();
    auto write = [&](const std::string& sName, const std::string& sContent) {
        std::ofstream(sFolder + "/" + sName, std::ios::binary) << sContent;
        return sFolder + "/" + sName;
    };
    const std::string sKrk = [] {
        std::ifstream f(Own("KRK", ".tbw"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }();
    // Type is 0 for .tbw, 1 for .tbb and -1 for any other extension. The signature is the
    // upper-cased name stem, or empty when the stem does not parse. fOpened tells which of the
    // three messages checked below is expected.
    const struct { std::string sPath; int fGood, type; const char* szSignature; int fOpened; } cases[] = {
        {Own("KQK", ".tbw"), 1, 0, "KQK", 1},
        {Own("KQK", ".tbb"), 1, 1, "KQK", 1},
        {write("KQK.TBW", sGood), 1, 0, "KQK", 1},                  // upper-case name
        {sFolder + "/kqk.tbw", 0, 0, "KQK", 0},                      // missing
        {write("kqk.txt", sGood), 0, -1, "KQK", 1},                  // not a table's extension
        {write("kqk", sGood), 0, -1, "KQK", 1},
        {write("kqk.tbb", sGood), 0, 1, "KQK", 1},                   // the other side's file
        {write("krk.tbw", sGood), 0, 0, "KRK", 1},                   // another table renamed
        {write("kqk1.tbw", sGood.substr(0, sGood.size() - 1)), 0, 0, "KQK", 1},  // truncated
        {write("kqk2.tbw", sGood + "x"), 0, 0, "KQK", 1},             // too long
        {write("kqk3.tbw", ""), 0, 0, "KQK", 1},
        {write("xkqk.tbw", sGood), 0, 0, "", 1},                     // no signature
        {write("kqkqqqqq.tbw", sKrk), 0, 0, "KQKQQQQQ", 1},          // not a material we know
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sPath);
        std::ostringstream out;
        const CTBFile file(c.sPath.c_str(), out);
        EXPECT_EQ(file.IsGood(), c.fGood);
        EXPECT_EQ(file.Type(), c.type);
        EXPECT_EQ(file.Signature(), c.szSignature);
        if (!c.fOpened) EXPECT_EQ(out.str(), "Error opening tablebase file: " + c.sPath + "\n");
        else if (c.fGood) EXPECT_EQ(out.str(), "");
        else EXPECT_EQ(out.str(), "Error: " + c.sPath + " is not a tablebase file of its name\n");
    }
}

// A 199-character name only fails to open and reports it; at 200 characters the constructor ends
// the process with code 1.
TEST(OwnTablesDeathTest, NameOf200CharactersIsFatal)
{
    std::ostringstream out;
    const std::string s199(199, 'k');
    CTBFile file(s199.c_str(), out);
    EXPECT_EQ(out.str(), "Error opening tablebase file: " + s199 + "\n");
    const std::string s200(200, 'k');
    EXPECT_EXIT(CTBFile(s200.c_str(), out), testing::ExitedWithCode(1), "");
}

TEST(OwnTables, TableBaseInterface)
{
    ThreeMenGenerator();
    std::ostringstream msg;
    CTBFile file(Own("KQK", ".tbb").c_str(), msg);
    // The .tbb file holds Black-to-move positions. Here Black is mated, which this table reports
    // as -126; the White-to-move position is not in the file, and 127 means no answer.
    CTableBaseUI ui(nullptr, CConsoleUI::Modal, &file);
    SetClipboard("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(Transcript(ui, "isgood\nformat\nsignature\neval\n"), "1\nFormat = 1 Signature = KQK\nKQK\n-126\n");
    SetClipboard("k7/1Q6/1K6/8/8/8/8/8 w - - 0 1");   // not this file's side: unknown
    EXPECT_EQ(Transcript(ui, "eval\n"), "127\n");
    const std::string s = Transcript(ui, "?\n");
    // Only the help's heading and its first command are checked, so adding commands does not break
    // this.
    EXPECT_NE(s.find("TableBase commands\n~~~~~~~~~~~~~~~~~~\nisgood"), std::string::npos) << s;
    PositionClipboard().Reset();
}

TEST(OwnTables, BoardDataInterface)
{
    // Each answer is the signature, then 1 when colours had to be exchanged to fit the table, then
    // which file holds the position or an error.
    const struct { const char* szFen; const char* szAnswer; } cases[] = {
        // Black has the queen: colours exchanged, the TBW file of KQK.
        {"8/8/8/8/8/1k6/1q6/K7 b - - 0 1", "KQK\n1\nFile = TBW\n"},
        {"8/8/8/8/8/1K6/1Q6/k7 b - - 0 1", "KQK\n0\nFile = TBB\n"},
        {"4k3/8/8/8/8/8/8/RRR1KR2 w - - 0 1", "KRRRRK\n0\nError: no tablebase holds this position\n"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "KQRRBBNNPPPPPPPPKQRRBBNNPPPPPPPP\n0\nError: no tablebase holds this position\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szFen);
        CPosition pos;
        ASSERT_EQ(pos.SetFEN(c.szFen, 0), 0);
        CTBBoardDataUI ui(nullptr, CConsoleUI::Modal, pos);
        std::string s = Transcript(ui, "signature\nswitch\nindex\n");
        // The index numbers themselves are the layout's business.
        const size_t p = s.find("TBW index = ");
        // Everything from "TBW index = " up to "File = " is cut out, leaving only the file line to
        // compare.
        if (p != std::string::npos) s.erase(p, s.find("File = ") - p);
        EXPECT_EQ(s, c.szAnswer);
    }
    CPosition pos;
    ASSERT_EQ(pos.SetFEN("8/8/8/8/8/1k6/1q6/K7 b - - 0 1", 0), 0);
    CTBBoardDataUI ui(nullptr, CConsoleUI::Modal, pos);
    std::ostringstream board;
    pos.Display(board);
    EXPECT_EQ(Transcript(ui, "pos\n"), board.str());
}

TEST(OwnTables, ListInterface)
{
    ThreeMenGenerator();
    CTBList list;
    CTBListUI ui(nullptr, CConsoleUI::Modal, &list);
    // Before any file is added, eval gives 127 (no answer) and best finds nothing. The failed add
    // prints only its open error, and list prints nothing for an empty list.
    SetClipboard("k7/8/1K6/8/8/8/7Q/8 w - - 0 1");
    EXPECT_EQ(Transcript(ui, "eval\nbest\nadd\nadd /nonexistent/kqk.tbw\nlist\n"),
              "127\nNo best move found\nError: add needs a file name\n"
              "Error opening tablebase file: /nonexistent/kqk.tbw\n");
    const std::string sW = Own("KQK", ".tbw"), sB = Own("KQK", ".tbb");
    EXPECT_EQ(Transcript(ui, "add " + sW + "\nadd " + sB + "\nlist\neval\nbest\n"),
              "1: " + sW + " Format = 0 Signature = KQK\n2: " + sB + " Format = 1 Signature = KQK\n126\nQh8# 126\n");
    const std::string s = Transcript(ui, "evalmoves\n");
    // Each move's value is seen from the side to move after it, so Qh8# shows -126; Qc7 takes away
    // a7, b7 and b8 without check, hence 0.
    EXPECT_NE(s.find("\nQh8# -126\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\nQc7 0\n"), std::string::npos) << s;     // stalemate
    // The only move takes the queen: bare kings draw.
    SetClipboard("k7/1Q6/8/8/8/8/8/7K b - - 0 1");
    EXPECT_EQ(Transcript(ui, "best\n"), "Kxb7 0\n");
    // After reset the list is empty again, so list prints nothing and eval is back to 127.
    EXPECT_EQ(Transcript(ui, "reset\nlist\neval\n"), "127\n");
    PositionClipboard().Reset();
}
