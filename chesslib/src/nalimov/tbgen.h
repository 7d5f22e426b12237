// Retrograde generation of distance-to-mate tables for up to five men,
// written in both of our formats.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nalimov/tbindex.h"

namespace Tb {

struct CTableStats {
    uint64_t won[2] = {0, 0}, drawn[2] = {0, 0}, lost[2] = {0, 0};   // by side to move
    int      longest = 0;    // longest mate in moves
    double   seconds = 0;
    int      fLoaded = 0;    // read back from the folder, not generated
};

class CGenerator {
public:
    // Tables go to szFolder; progress lines to pProgress (may be null),
    // reports and errors to log.
    CGenerator(const std::string& sFolder, std::ostream& log, std::ostream* pProgress);

    // Generates one material and whatever smaller ones it needs (those
    // already in the folder are read back). 0 = written, 1 = failed.
    int Generate(const std::string& sName);
    const CTableStats* Stats(const std::string& sName) const;
    // Positions of a table in memory (distances as in tbformat.h).
    const std::vector<int16_t>* Values(const std::string& sName, int side) const;

private:
    struct CTable {
        CMaterial mat;
        std::vector<int16_t> res[2];
        CTableStats stats;
    };
    CTable* Table(const std::string& sName);
    int  Load(CTable& t);
    int  Build(CTable& t);
    int  Write(const CTable& t);
    int16_t ChildValue(const CTable& t, const CChild& c);
    void Progress(const CTable& t, const char* szPhase, int n);

    std::string sFolder;
    std::ostream& log;
    std::ostream* pProgress;
    std::map<std::string, std::unique_ptr<CTable>> tables;
    // Last tables a conversion went to: a short list beats a map lookup.
    std::vector<std::pair<std::string, CTable*>> tRecent;
};

// File names of a table in the folder: lower-case signature and extension.
std::string TableFileName(const std::string& sFolder, const std::string& sName, const char* szExt);

}  // namespace Tb
