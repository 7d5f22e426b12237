/*
 * Test helpers for the tablebase tests. NewFolder makes temporary folders that are removed at
 * process exit. ThreeMenGenerator builds the five three-man tables once, into the shared folder
 * from ThreeMenFolder. VerifyTable walks every position of a material for both sides and checks
 * each probed value against the best value found among its children. It can also compare each
 * value with a second table that is passed in.
 */
#include "tbtest.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "chesslib/movegen.h"
#include "chesslib/tbase.h"
#include "nalimov/egtb.h"
#include "nalimov/tbindex.h"

namespace {

std::vector<std::string>& Folders()
{
    // A function-local static, so it already exists when NewFolder and the atexit handler first
    // use it.
    static std::vector<std::string> folders;
    return folders;
}

void RemoveFolders()
{
    // The error_code overload reports failures through ec instead of throwing, so a folder that
    // cannot be removed does not end the process abnormally at exit.
    std::error_code ec;
    for (const std::string& s : Folders()) std::filesystem::remove_all(s, ec);
}

}  // namespace

std::string NewFolder()
{
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
    char szTemplate[] = "/tmp/quarn-tb-XXXXXX";
    if (!mkdtemp(szTemplate)) std::abort();
    // The handler is registered only once, when the first folder is added.
    if (Folders().empty()) std::atexit(RemoveFolders);
    Folders().push_back(szTemplate);
    return szTemplate;
}

void CopyFile(const std::string& from, const std::string& to)
{
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

Tb::CGenerator& ThreeMenGenerator()
{
    static std::ostringstream log;
    static Tb::CGenerator gen(ThreeMenFolder(), log, nullptr);
    // The five tables are generated on the first call only; later calls return the same generator.
    static int fDone = 0;
    if (!fDone) {
        fDone = 1;
        for (const char* sz : {"KQK", "KRK", "KBK", "KNK", "KPK"}) gen.Generate(sz);
    }
    return gen;
}

const std::string& ThreeMenFolder()
{
    // Created on the first call, so every caller gets the same folder.
    static const std::string sFolder = NewFolder();
    return sFolder;
}

CVerifyCounts VerifyTable(const std::string& sName, const CTBList* pOwn, std::string& sFirst)
{
    CVerifyCounts counts;
    Tb::CMaterial mat;
    // A nonzero result means the name was not parsed; the call then counts one fault and returns.
    if (Tb::ParseMaterial(sName, mat)) {
        counts.faults = 1;
        sFirst = "no such material";
        return counts;
    }
    CMoveGenerator gen;
    // Each position probes every child: without a cache each probe would
    // inflate a block again.
    if (Nalimov::CacheSize() < (4L << 20)) Nalimov::SetCache(4L << 20);
    auto fault = [&](const CPosition& pos, const char* szWhat) {
        // Only the first fault is described; later faults just raise the count.
        if (counts.faults++ == 0) {
            char sz[FENBufferSize];
            pos.GetFEN(sz, 0);
            sFirst = std::string(sz) + ": " + szWhat;
        }
    };
    for (int side = 0; side < 2; side++)
        for (uint32_t idx = 0; idx < mat.nSize; idx++) {
            Tb::CBoard b;
            // Indices that Decode rejects are skipped and are not counted as positions.
            if (!Tb::Decode(mat, idx, side, b)) continue;
            CPosition pos;
            Tb::ToPosition(b, pos);
            counts.positions++;
            const int v = Nalimov::Probe(pos);
            gen.Reset(pos);
            int best = -32767, fMoves = 0, fUnknown = 0;
            for (CMoveNode* p = gen.GenerateLegal(); p; p = p->pNext) {
                CPosition child = pos;
                child.Play(p->mv);
                const int cv = Nalimov::Probe(child);
                if (cv == Nalimov::NoAnswer) fUnknown = 1;
                // Turns a child's value into this side's value. A child that is mated (-32766)
                // gives 32766. A child value of 32766 gives 1 - 32766 = -32765. A draw stays 0.
                best = std::max(best, cv > 0 ? 1 - cv : -cv);
                fMoves = 1;
            }
            int expected = best;
            // With no legal move, the expected value is -32766 when the side is in check (mate)
            // and 0 otherwise (stalemate).
            if (!fMoves) {
                const int fMate = pos.IsInCheck();
                counts.mates += fMate;
                counts.stalemates += !fMate;
                expected = fMate ? -32766 : 0;
            }
            if (fUnknown) fault(pos, "a child has no answer");
            else if (v != expected) fault(pos, ("value " + std::to_string(v) + ", children give " + std::to_string(expected)).c_str());
            if (pOwn) {
                const int own = pOwn->Eval(pos);
                // Shifts the probed score by 32640 toward zero before comparing; for example 32766
                // becomes 126 and -32766 becomes -126.
                const int fromNb = v == 0 ? 0 : v > 0 ? v - 32640 : v + 32640;
                if (own != fromNb) fault(pos, ("own file gives " + std::to_string(own)).c_str());
            }
        }
    return counts;
}
