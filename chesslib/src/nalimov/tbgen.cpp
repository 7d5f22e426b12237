/*
 * Builds distance-to-mate tables by retrograde analysis and writes each in both file formats.
 * Table memoises by name: it reads a table back from the folder, or first obtains every material a
 * capture or promotion leads to, then Build fills the distances and Write stores them. Build reads
 * those smaller tables through ChildValue, so they must already be in tables; tRecent caches their
 * pointers, which stay valid because each map entry owns its table through a unique_ptr. Interrupt
 * handlers remove a half-written file.
 */
#include "nalimov/tbgen.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <unistd.h>

#include "nalimov/tbformat.h"
#include "util/fatal.h"

namespace Tb {

namespace {

constexpr char kszSourceName[] = "nalimov/tbgen";

// The file being written, removed if the run is interrupted.
char szTempFile[4096];
// Set only between storing the temporary name and the end of the write, so the handler removes
// nothing at other times.
volatile std::sig_atomic_t fWriting = 0;

void OnInterrupt(int sig)
{
    if (fWriting) unlink(szTempFile);
    // Restoring the default action and raising again ends the process as the signal would have,
    // once the temporary file is gone.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Writes a whole file under a temporary name and renames it, so that a
// table either is complete under its name or is not there at all.
int WriteAtomically(const std::string& sPath, const std::vector<unsigned char>& data, std::ostream& log)
{
    const std::string sTemp = sPath + ".tmp";
    // The name is copied into a fixed buffer the handler can read, and >= leaves room for the
    // terminating zero.
    if (sTemp.size() >= sizeof szTempFile) {
        log << "Error: path too long: " << sPath << "\n";
        return 1;
    }
    std::strcpy(szTempFile, sTemp.c_str());
    fWriting = 1;
    FILE* f = std::fopen(sTemp.c_str(), "wb");
    int err = 0;
    if (!f) {
        err = errno;
    } else {
        // fflush and fsync push the bytes to disk before the rename makes them visible under the
        // final name.
        if (std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fflush(f) != 0 ||
            fsync(fileno(f)) != 0)
            err = errno ? errno : EIO;
        if (std::fclose(f) != 0 && !err) err = errno ? errno : EIO;
        if (!err && std::rename(sTemp.c_str(), sPath.c_str()) != 0) err = errno;
        // On any failure, the rename included, the temporary file is removed and an earlier file
        // under sPath is left as it was.
        if (err) unlink(sTemp.c_str());
    }
    fWriting = 0;
    if (err) {
        log << "Error: cannot write " << sPath << ": " << std::strerror(err) << "\n";
        return 1;
    }
    return 0;
}

void PutHeader(unsigned char* p, const char* szMagic, const CMaterial& mat, int side)
{
    // Only magic, side, men, name and size are written; the rest of the header keeps the caller's
    // zeros.
    std::memcpy(p, szMagic, 4);
    p[HdrSide] = static_cast<unsigned char>(side);
    p[HdrMen] = static_cast<unsigned char>(mat.nMen);
    std::memcpy(p + HdrName, mat.sName.data(), mat.sName.size());
    PutU32(p + HdrSize, mat.nSize);
}

// Letters of each side's men without the king.
void SideLetters(const CMaterial& mat, std::string tLetters[2])
{
    // Indexed by a man's type value; men 0 and 1 are the kings, so the loop starts at 2. Example:
    // KRKP gives "R" for white and "P" for black.
    static const char kszOf[] = "KQR?B?N?P";
    for (int i = 2; i < mat.nMen; i++) tLetters[mat.colour[i]] += kszOf[mat.type[i]];
}

// Every material a capture or a promotion can lead to.
std::vector<std::string> Successors(const CMaterial& mat)
{
    std::string tLetters[2];
    SideLetters(mat, tLetters);
    std::vector<std::string> out;
    auto add = [&](const std::string& w, const std::string& b) {
        // Two bare kings have no table; ChildValue scores them as a draw.
        if (w.empty() && b.empty()) return;
        int fSwap;
        const std::string s = CanonicalName(w, b, fSwap);
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    };
    // Example for KQKP: losing the queen gives KPK, losing the pawn KQK, promoting to a queen
    // KQKQ, and promoting while taking the queen KQK again, which the find keeps out.
    for (int c = 0; c < 2; c++) {
        const std::string& own = tLetters[c];
        const std::string& other = tLetters[c ^ 1];
        for (size_t i = 0; i < own.size(); i++) {
            std::string without = own;
            without.erase(i, 1);
            // Captured by the other side
            if (c == 0) add(without, other); else add(other, without);
            if (own[i] != 'P') continue;
            for (char p : std::string("QRBN")) {
                const std::string promoted = without + p;
                if (c == 0) add(promoted, other); else add(other, promoted);
                for (size_t j = 0; j < other.size(); j++) {
                    std::string taken = other;
                    taken.erase(j, 1);
                    if (c == 0) add(promoted, taken); else add(taken, promoted);
                }
            }
        }
    }
    return out;
}

}  // namespace

std::string TableFileName(const std::string& sFolder, const std::string& sName, const char* szExt)
{
    // Example: folder "tb", name "KQK" and ".tbw" give "tb/kqk.tbw"; an empty folder gives a bare
    // file name.
    std::string s = sFolder.empty() ? std::string() : sFolder + "/";
    for (char c : sName) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s + szExt;
}

CGenerator::CGenerator(const std::string& sFolderIn, std::ostream& logIn, std::ostream* pProgressIn)
    : sFolder(sFolderIn), log(logIn), pProgress(pProgressIn)
{
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

const CTableStats* CGenerator::Stats(const std::string& sName) const
{
    auto it = tables.find(sName);
    // Only tables that Table finished are in the map, so a failed or unknown name gives null.
    return it == tables.end() ? nullptr : &it->second->stats;
}

const std::vector<int16_t>* CGenerator::Values(const std::string& sName, int side) const
{
    auto it = tables.find(sName);
    return it == tables.end() ? nullptr : &it->second->res[side];
}

int CGenerator::Generate(const std::string& sName)
{
    return Table(sName) ? 0 : 1;
}

CGenerator::CTable* CGenerator::Table(const std::string& sName)
{
    auto it = tables.find(sName);
    // A material needed by several others is built or read only once.
    if (it != tables.end()) return it->second.get();
    auto pTable = std::make_unique<CTable>();
    if (ParseMaterial(sName, pTable->mat)) {
        log << "Error: " << sName << " is not a table of 3 to " << MaxMen << " men, stronger side first\n";
        return nullptr;
    }
    CTable& t = *pTable;
    if (Load(t) != 0) {
        // Successors have fewer men or fewer pawns, so the recursion ends; each must exist before
        // Build, since ChildValue stops the program on a missing one.
        for (const std::string& s : Successors(t.mat))
            if (!Table(s)) return nullptr;
        try {
            // Every entry starts at 0, which Build reads as a draw until it finds a win or a loss.
            t.res[0].assign(t.mat.nSize, 0);
            t.res[1].assign(t.mat.nSize, 0);
        } catch (const std::bad_alloc&) {
            log << "Error: not enough memory for " << sName << "\n";
            return nullptr;
        }
        const auto start = std::chrono::steady_clock::now();
        Build(t);
        t.stats.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (Write(t) != 0) return nullptr;
    }
    // Counted the same way for a loaded or a built table; Broken entries are positions that cannot
    // occur.
    for (int side = 0; side < 2; side++)
        for (int16_t v : t.res[side]) {
            if (v == Broken) continue;
            if (v > 0) {
                t.stats.won[side]++;
                // Example: a win in 5 plies is a mate in 3 moves.
                t.stats.longest = std::max(t.stats.longest, MovesOfWin(v));
            } else if (v == 0) {
                t.stats.drawn[side]++;
            } else {
                t.stats.lost[side]++;
            }
        }
    const CTableStats& st = t.stats;
    log << sName << (st.fLoaded ? " (read back)" : "") << ": white to move won " << st.won[0] << " drawn "
        << st.drawn[0] << " lost " << st.lost[0] << "; black to move won " << st.won[1] << " drawn "
        << st.drawn[1] << " lost " << st.lost[1] << "; longest mate " << st.longest;
    if (!st.fLoaded) {
        char sz[32];
        std::snprintf(sz, sizeof sz, "%.1f", st.seconds);
        log << "; " << sz << " s";
    }
    log << "\n";
    log.flush();
    CTable* p = pTable.get();
    tables[sName] = std::move(pTable);
    return p;
}

int CGenerator::Load(CTable& t)
{
    for (int side = 0; side < 2; side++) {
        const std::string sPath = TableFileName(sFolder, t.mat.sName, side ? ".tbb" : ".tbw");
        FILE* f = std::fopen(sPath.c_str(), "rb");
        // A missing file or a header without this magic, side and size makes the caller build the
        // table again.
        if (!f) return 1;
        unsigned char hdr[OwnHeaderSize];
        std::vector<int8_t> data;
        int ok = std::fread(hdr, 1, sizeof hdr, f) == sizeof hdr && std::memcmp(hdr, kszOwnMagic, 4) == 0 &&
                 hdr[HdrSide] == side && GetU32(hdr + HdrSize) == t.mat.nSize;
        if (ok) {
            data.resize(t.mat.nSize);
            ok = std::fread(data.data(), 1, data.size(), f) == data.size();
        }
        std::fclose(f);
        if (!ok) return 1;
        t.res[side].resize(t.mat.nSize);
        for (uint32_t i = 0; i < t.mat.nSize; i++) t.res[side][i] = FromOwnByte(data[i]);
    }
    t.stats.fLoaded = 1;
    return 0;
}

int16_t CGenerator::ChildValue(const CTable& t, const CChild& c)
{
    // A move that neither captures nor promotes stays in this table, whose value may still be 0
    // while Build runs.
    if (!c.fConvert) return t.res[c.b.side][Index(t.mat, c.b)];
    if (c.b.n == 2) return 0;
    std::string sName;
    int fSwap;
    CBoard ob;
    // The child's men are reordered, and mirrored when the stronger side changed, into the
    // successor's own layout before indexing.
    FATAL_IF(ToTableOrder(c.b, sName, fSwap, ob) != 0);
    CTable* pSub = nullptr;
    for (auto& e : tRecent)
        if (e.first == sName) pSub = e.second;
    if (!pSub) {
        auto it = tables.find(sName);
        FATAL_IF(it == tables.end());
        pSub = it->second.get();
        tRecent.emplace_back(sName, pSub);
    }
    const int16_t v = pSub->res[ob.side][Index(pSub->mat, ob)];
    // A legal child must have a value in a finished successor table.
    FATAL_IF(v == Broken);
    return v;
}

void CGenerator::Progress(const CTable& t, const char* szPhase, int n)
{
    if (!pProgress) return;
    *pProgress << t.mat.sName << ": " << szPhase << " " << n << "\n";
    pProgress->flush();
}

int CGenerator::Build(CTable& t)
{
    const CMaterial& mat = t.mat;
    // Entries point at the previous material's successors, so the cache starts empty.
    tRecent.clear();
    std::vector<CChild> tChildren(MaxChildren);
    std::vector<CBoard> tParents(MaxParents);
    int maxLevel = 0;

    // Terminal positions, and what captures and promotions already decide.
    for (int side = 0; side < 2; side++) {
        Progress(t, side ? "black to move: first pass" : "white to move: first pass", 0);
        for (uint32_t idx = 0; idx < mat.nSize; idx++) {
            CBoard b;
            int16_t& r = t.res[side][idx];
            if (!Decode(mat, idx, side, b)) { r = Broken; continue; }
            const int n = GenerateChildren(b, tChildren.data());
            if (n == 0) { r = InCheck(b, side) ? -1 : 0; continue; }
            // bestWin is the fastest win by a conversion, maxLoss the longest loss when
            // conversions lose; fInTable marks a quiet move, which only the ply sweep can judge.
            int bestWin = INT16_MAX, maxLoss = 0, fInTable = 0, fAllLost = 1;
            for (int k = 0; k < n; k++) {
                if (!tChildren[k].fConvert) { fInTable = 1; continue; }
                const int v = ChildValue(t, tChildren[k]);
                // A child lost in k plies (-(k + 1)) is a win in k + 1 plies here, and a child
                // winning in v plies is a loss in v + 1. Example: a child mated now (-1) makes
                // this a mate in 1 ply.
                if (v < 0) bestWin = std::min(bestWin, -v);
                else if (v == 0) fAllLost = 0;
                else maxLoss = std::max(maxLoss, v + 1);
            }
            // A conversion win is only an upper bound; the sweep lowers it when a quiet move wins
            // faster.
            if (bestWin != INT16_MAX) {
                r = static_cast<int16_t>(bestWin);
                maxLevel = std::max(maxLevel, bestWin);
            } else if (!fInTable && fAllLost) {
                r = static_cast<int16_t>(-(maxLoss + 1));
                maxLevel = std::max(maxLevel, maxLoss);
            }
        }
    }

    // Ply by ply: the parents of a lost position win one ply later; a parent
    // of a won position is lost once every move it has is known to lose.
    for (int n = 0; n <= maxLevel; n++) {
        if (n % 8 == 0) Progress(t, "ply", n);
        const int16_t target = static_cast<int16_t>(n % 2 == 0 ? -(n + 1) : n);
        for (int side = 0; side < 2; side++)
            for (uint32_t idx = 0; idx < mat.nSize; idx++) {
                if (t.res[side][idx] != target) continue;
                CBoard b;
                FATAL_IF(!Decode(mat, idx, side, b));
                const int np = GenerateParents(b, tParents.data());
                for (int k = 0; k < np; k++) {
                    uint32_t tIdx[2];
                    // A pawnless parent with the white king on the a1-d4 diagonal may have two
                    // indexes; both are updated.
                    const int ni = Indexes(mat, tParents[k], tIdx);
                    for (int m = 0; m < ni; m++) {
                        int16_t& r = t.res[tParents[k].side][tIdx[m]];
                        // Broken entries are impossible positions, such as one where the side not
                        // to move stands in check.
                        if (r == Broken) continue;
                        if (n % 2 == 0) {
                            // A win as short or shorter is kept; a longer one from a conversion in
                            // the first pass is replaced.
                            if (r > 0 && r <= n + 1) continue;
                            FATAL_IF(r < 0);
                            r = static_cast<int16_t>(n + 1);
                            maxLevel = std::max(maxLevel, n + 1);
                            continue;
                        }
                        if (r != 0) continue;
                        const int nc = GenerateChildren(tParents[k], tChildren.data());
                        // nc > 0 keeps a parent without moves out; mates and stalemates were set
                        // in the first pass.
                        int maxd = 0, ok = nc > 0;
                        for (int c = 0; c < nc && ok; c++) {
                            const int v = ChildValue(t, tChildren[c]);
                            // Lost only when every move lets the opponent win; a quiet move's win
                            // counts only once it is at most n, since a larger one may still fall,
                            // and the parent comes up again at that level. Example: children
                            // winning in 1 and 3 plies at n = 3 give -5, a loss in 4 plies,
                            // visited at level 4.
                            if (v <= 0 || (!tChildren[c].fConvert && v > n)) ok = 0;
                            maxd = std::max(maxd, v);
                        }
                        if (!ok) continue;
                        r = static_cast<int16_t>(-(maxd + 2));
                        maxLevel = std::max(maxLevel, maxd + 1);
                    }
                }
            }
    }
    return 0;
}

int CGenerator::Write(const CTable& t)
{
    const CMaterial& mat = t.mat;
    for (int side = 0; side < 2; side++) {
        for (uint32_t i = 0; i < mat.nSize; i++) {
            const int16_t v = t.res[side][i];
            // The own format holds at most OwnMaxMoves moves either way, so a longer mate fails
            // before this side's files are written.
            if ((v > 0 && MovesOfWin(v) > OwnMaxMoves) || (v < 0 && v != Broken && MovesOfLoss(-v - 1) > OwnMaxMoves)) {
                log << "Error: " << mat.sName << " has a mate longer than " << OwnMaxMoves
                    << " moves, which the files cannot hold\n";
                return 1;
            }
        }
        // Own file: a header and the bytes as they are.
        std::vector<unsigned char> own(OwnHeaderSize + static_cast<size_t>(mat.nSize));
        PutHeader(own.data(), kszOwnMagic, mat, side);
        for (uint32_t i = 0; i < mat.nSize; i++)
            own[OwnHeaderSize + i] = static_cast<unsigned char>(ToOwnByte(t.res[side][i]));
        if (WriteAtomically(TableFileName(sFolder, mat.sName, side ? ".tbb" : ".tbw"), own, log)) return 1;

        // Probed file: blocks, deflated when it pays. Tables are mostly long
        // runs of the same few distances, so deflate usually wins by far.
        const uint32_t nBlocks = (mat.nSize + NbBlockSize - 1) / NbBlockSize;
        // Header, then nBlocks + 1 offsets, the extra one closing the last block. Example: KQK has
        // 40960 positions, 5 blocks of 8192, so 6 offsets.
        std::vector<unsigned char> nb(NbHeaderSize + 4 * (static_cast<size_t>(nBlocks) + 1));
        PutHeader(nb.data(), kszNbMagic, mat, side);
        PutU32(nb.data() + NbHdrBlockSize, NbBlockSize);
        PutU32(nb.data() + NbHdrBlocks, nBlocks);
        std::vector<unsigned char> raw(NbBlockSize), packed(compressBound(NbBlockSize));
        const size_t dataStart = nb.size();
        for (uint32_t blk = 0; blk < nBlocks; blk++) {
            const uint32_t first = blk * NbBlockSize;
            const uint32_t len = std::min(NbBlockSize, mat.nSize - first);
            for (uint32_t i = 0; i < len; i++) raw[i] = ToNbByte(t.res[side][first + i]);
            uLongf packedLen = static_cast<uLongf>(packed.size());
            // Offsets count from the end of the offset table; the difference of two neighbours is
            // a block's stored length, below its raw length only when deflated.
            PutU32(nb.data() + NbHeaderSize + 4 * blk, static_cast<uint32_t>(nb.size() - dataStart));
            if (compress2(packed.data(), &packedLen, raw.data(), len, 9) == Z_OK && packedLen < len)
                nb.insert(nb.end(), packed.begin(), packed.begin() + packedLen);
            else
                nb.insert(nb.end(), raw.begin(), raw.begin() + len);
        }
        PutU32(nb.data() + NbHeaderSize + 4 * nBlocks, static_cast<uint32_t>(nb.size() - dataStart));
        // Computed while the CRC field is still zero, as the format asks.
        PutU32(nb.data() + NbHdrCrc, static_cast<uint32_t>(crc32(0L, nb.data(), static_cast<uInt>(nb.size()))));
        if (WriteAtomically(TableFileName(sFolder, mat.sName, side ? ".nbb" : ".nbw"), nb, log)) return 1;
    }
    return 0;
}

}  // namespace Tb
