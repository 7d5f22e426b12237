// The system's own tablebase files (TBW: White to move, TBB: Black to move),
// the board data that locates a position in them, and the list of files
// the engine and the "TBList" interface consult. Values: 0 draw, 127 - m
// mate in m moves, -126 + m mated in m, 127 unknown.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "chesslib/position.h"

class CTBBoardData {
public:
    explicit CTBBoardData(const CPosition& pos);

    int IsGood() const { return fGood; }        // a position some table could hold
    const std::string& Signature() const { return sSignature; }
    unsigned long Index(int type) const { return tIndex[type & 1]; }
    int Switch() const { return fSwitch; }      // colours exchanged to reach the signature
    int TableType() const { return tableType; }      // file type holding it: 0 TBW, 1 TBB
    const CPosition& Position() const { return pos; }

private:
    CPosition     pos;
    int           fGood = 0;
    std::string   sSignature;
    unsigned long tIndex[2] = {0, 0};
    int           fSwitch = 0;
    int           tableType = 0;
};

class CTBFile {
public:
    // Longer names are a fault of the caller: commands refuse them first.
    static constexpr int MaxNameLength = 199;
    // Says so on out and returns 0 when a name is too long to open.
    static int NameFits(const char* szName, std::ostream& out);

    // Messages about opening and reading go to out.
    CTBFile(const char* szName, std::ostream& out);

    int IsGood() const { return fGood; }
    int Type() const { return type; }           // 0 TBW, 1 TBB, -1 neither
    const std::string& Signature() const { return sSignature; }
    const std::string& Name() const { return sName; }
    // Value of the position, 127 when this file does not hold it.
    int Value(const CTBBoardData& bd) const;

private:
    std::string sName;
    std::string sSignature;
    int type = -1;
    int fGood = 0;
    std::vector<signed char> tValues;
};

class CTBList {
public:
    static constexpr int NoAnswer = 32767;
    static constexpr int Unknown = 127;

    int IsEmpty() const { return files.empty(); }
    // Adds the file when it is good; messages go to out. 0 = added.
    int  Add(const char* szName, std::ostream& out);
    void Reset() { files.clear(); }
    void List(std::ostream& out) const;
    // Value in the files' convention, Unknown when no file knows it.
    int Eval(const CPosition& pos) const;
    // Score from the side to move's view in the own files' convention, or
    // NoAnswer when no file of the list knows the position.
    int Probe(const CPosition& pos) const
    {
        const int v = Eval(pos);
        return v == Unknown ? NoAnswer : v;
    }
    // 1 when a winning move was found or every move had an answer; mv and
    // score then hold the first best move and its value for the side to move.
    int BestMove(const CPosition& pos, CMove& mv, int& score) const;
    // A probe answer v (not NoAnswer) as a search score at d plies from the
    // root: mate in m is 127 - m, and the search mates at 32759 - plies.
    static int ToSearchScore(int v, int d)
    {
        if (v > 0)
            return 2 * v + 32506 - d;
        if (v < 0)
            return 2 * v - 32507 + d;
        return 0;
    }

private:
    std::vector<std::unique_ptr<CTBFile>> files;
};
