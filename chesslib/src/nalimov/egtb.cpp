/*
 * Probes endgame tables stored in a block-compressed format, one file per material and side to
 * move, decompressed with zlib. Initialise scans the listed directories, validates each candidate
 * with Register, records it in the per-side registry and closes it again; LoadBlock reopens files
 * on demand. Probe maps a position to table order and reads one byte through ReadValue, which
 * serves blocks from a two-way cache lent by SetCache or, without one, from a single scratch
 * block. Every entry point shares one function-static CState; Probe answers NoAnswer until
 * Initialise has registered a table, and Initialise also sizes the scratch and packed buffers that
 * block loading uses.
 */
#include "nalimov/egtb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "chesslib/movegen.h"
#include "nalimov/tbformat.h"
#include "nalimov/tbindex.h"

namespace Nalimov {

namespace {

// One registered file: one material, one side to move.
struct CTable {
    std::string         sPath;
    Tb::CMaterial       mat;
    int                 fd = -1;
    uint32_t            nBlocks = 0;
    std::vector<uint32_t> tOffsets;   // nBlocks + 1, from the end of the offsets
    // File offset of the first data byte: the header plus the nBlocks + 1 four-byte offsets.
    uint64_t            dataStart = 0;
    // Set after the first read failure is printed, so a broken file is reported once.
    int                 fReported = 0;
    size_t              number = 0;       // place in the registry, for cache tags
};

struct CState {
    int  maxPieces = 0;
    long lCacheSize = 0;
    int  fCrc = 0;
    std::unique_ptr<unsigned char[]> pCache;   // owned by the module, lent to the code below
    // The probing code's side of things
    std::vector<std::unique_ptr<CTable>> tables;
    // One registry per side to move, keyed by material name; the pointers refer into tables, which
    // owns them.
    std::map<std::string, CTable*> tRegistered[2];
    unsigned char* pSlots = nullptr;           // the lent cache, in blocks
    size_t nSlots = 0;
    std::vector<uint64_t> tTags;               // table number + 1 and block of each slot
    std::vector<uint64_t> tStamps;             // when each slot was last used
    uint64_t stamp = 0;
    std::vector<unsigned char> scratch, packed;
    uint64_t scratchTag = 0;                   // block the scratch buffer holds
};

CState& State()
{
    static CState state;
    return state;
}

long ProbingMemory()
{
    const CState& s = State();
    // Counts the probing structures only; the cache buffer itself is reported by CacheSize.
    long l = static_cast<long>((s.tTags.capacity() + s.tStamps.capacity()) * sizeof(uint64_t) + s.scratch.capacity() +
                               s.packed.capacity());
    for (const auto& p : s.tables) l += static_cast<long>(sizeof(CTable) + p->tOffsets.capacity() * 4);
    return l;
}

void CloseFiles()
{
    for (auto& p : State().tables)
        if (p->fd >= 0) {
            ::close(p->fd);
            p->fd = -1;
        }
}

void ForgetCache()
{
    CState& s = State();
    // Tag 0 marks an empty slot, since stored tags carry the table number plus one.
    std::fill(s.tTags.begin(), s.tTags.end(), 0);
    s.scratchTag = 0;
}

// Lends a cache buffer to the probing code; buffers too small to be of any
// use are refused.
int AcceptCache(unsigned char* p, long lSize)
{
    CState& s = State();
    // The old buffer is detached first, so a refused or failed call leaves no cache in use.
    s.pSlots = nullptr;
    s.nSlots = 0;
    s.tTags.clear();
    s.tTags.shrink_to_fit();
    s.tStamps.clear();
    s.tStamps.shrink_to_fit();
    if (!p) return 0;
    if (lSize < 32) return 1;
    s.pSlots = p;
    // Whole blocks only: any remainder smaller than one block is never used.
    s.nSlots = static_cast<size_t>(lSize) / Tb::NbBlockSize;
    try {
        s.tTags.assign(s.nSlots, 0);
        s.tStamps.assign(s.nSlots, 0);
    } catch (const std::bad_alloc&) {
        s.pSlots = nullptr;
        s.nSlots = 0;
        return 1;
    }
    return 0;
}

int ReadAll(int fd, uint64_t offset, unsigned char* p, size_t len)
{
    // pread may return fewer bytes than asked; the loop continues until all have arrived, and an
    // error or end of file gives 1.
    while (len > 0) {
        const ssize_t n = ::pread(fd, p, len, static_cast<off_t>(offset));
        if (n <= 0) return 1;
        p += n;
        len -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return 0;
}

// Checks a file's header, offsets and (when asked) checksum; 0 = usable.
int Register(CTable& t, int side)
{
    t.fd = ::open(t.sPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (t.fd < 0) return 1;
    struct stat st;
    unsigned char hdr[Tb::NbHeaderSize];
    auto fail = [&]() {
        std::printf("*** %s corrupted\n", t.sPath.c_str());
        ::close(t.fd);
        t.fd = -1;
        return 1;
    };
    if (fstat(t.fd, &st) != 0 || ReadAll(t.fd, 0, hdr, sizeof hdr)) return fail();
    const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    std::string sName(reinterpret_cast<char*>(hdr + Tb::HdrName), 8);
    sName.resize(sName.find('\0') == std::string::npos ? 8 : sName.find('\0'));
    t.nBlocks = Tb::GetU32(hdr + Tb::NbHdrBlocks);
    // The header must match the material it is registered under: magic, side, name, piece count,
    // index size, block size, and a block count of nSize divided by the block size, rounded up.
    if (std::memcmp(hdr, Tb::kszNbMagic, 4) != 0 || hdr[Tb::HdrSide] != side || sName != t.mat.sName ||
        hdr[Tb::HdrMen] != t.mat.nMen || Tb::GetU32(hdr + Tb::HdrSize) != t.mat.nSize ||
        Tb::GetU32(hdr + Tb::NbHdrBlockSize) != Tb::NbBlockSize ||
        t.nBlocks != (t.mat.nSize + Tb::NbBlockSize - 1) / Tb::NbBlockSize)
        return fail();
    // One four-byte offset per block plus a final one, so block b spans tOffsets[b] to tOffsets[b
    // + 1], counted from dataStart.
    t.dataStart = Tb::NbHeaderSize + 4 * (static_cast<uint64_t>(t.nBlocks) + 1);
    if (fileSize < t.dataStart) return fail();
    std::vector<unsigned char> raw(t.dataStart - Tb::NbHeaderSize);
    if (ReadAll(t.fd, Tb::NbHeaderSize, raw.data(), raw.size())) return fail();
    t.tOffsets.resize(t.nBlocks + 1);
    for (uint32_t i = 0; i <= t.nBlocks; i++) {
        t.tOffsets[i] = Tb::GetU32(raw.data() + 4 * i);
        // Offsets must start at 0 and never decrease, so every block length computed later is
        // non-negative.
        if ((i > 0 && t.tOffsets[i] < t.tOffsets[i - 1]) || (i == 0 && t.tOffsets[0] != 0)) return fail();
    }
    // The last offset must end exactly at the end of the file.
    if (t.dataStart + t.tOffsets[t.nBlocks] != fileSize) return fail();
    if (State().fCrc) {
        // The whole file, with the checksum's own field taken as zero.
        std::vector<unsigned char> buf(1 << 20);
        uLong crc = crc32(0L, Z_NULL, 0);
        for (uint64_t pos = 0; pos < fileSize;) {
            const size_t len = static_cast<size_t>(std::min<uint64_t>(buf.size(), fileSize - pos));
            if (ReadAll(t.fd, pos, buf.data(), len)) return fail();
            // Only the first chunk contains the header, so the checksum field is zeroed there
            // alone.
            if (pos == 0) std::memset(buf.data() + Tb::NbHdrCrc, 0, 4);
            crc = crc32(crc, buf.data(), static_cast<uInt>(len));
            pos += len;
        }
        if (static_cast<uint32_t>(crc) != Tb::GetU32(hdr + Tb::NbHdrCrc)) return fail();
    }
    return 0;
}

// Decompresses one block into dest; 0 = done.
int LoadBlock(CTable& t, uint32_t block, unsigned char* dest)
{
    CState& s = State();
    // Initialise closes each file after registering it, so the first load reopens it.
    if (t.fd < 0) {
        t.fd = ::open(t.sPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (t.fd < 0) return 1;
    }
    // The last block holds only what remains of nSize, so it may be shorter than a full block.
    const uint32_t rawLen = std::min(Tb::NbBlockSize, t.mat.nSize - block * Tb::NbBlockSize);
    const uint32_t len = t.tOffsets[block + 1] - t.tOffsets[block];
    // A stored length equal to the raw length means the block is kept uncompressed and is read
    // straight into dest.
    if (len == rawLen)
        return ReadAll(t.fd, t.dataStart + t.tOffsets[block], dest, len);
    if (len > s.packed.size() || ReadAll(t.fd, t.dataStart + t.tOffsets[block], s.packed.data(), len)) return 1;
    uLongf outLen = rawLen;
    // packed was sized by compressBound in Initialise; an output of any length other than rawLen
    // counts as failure.
    return uncompress(dest, &outLen, s.packed.data(), len) != Z_OK || outLen != rawLen;
}

// The stored byte of a position, NbNone when it cannot be read.
uint8_t ReadValue(CTable& t, size_t tableNumber, uint32_t idx)
{
    CState& s = State();
    const uint32_t block = idx / Tb::NbBlockSize;
    const uint32_t offset = idx % Tb::NbBlockSize;
    unsigned char* pBlock;
    if (s.nSlots > 0) {
        // Two places a block may live in; a miss evicts the one used less
        // recently, which keeps collisions from thrashing a busy table.
        const uint64_t tag = (static_cast<uint64_t>(tableNumber + 1) << 32) | block;
        const uint64_t h = tag * 0x9E3779B97F4A7C15ull;
        const size_t slot1 = static_cast<size_t>(h >> 32) % s.nSlots;
        const size_t slot2 = static_cast<size_t>(h >> 13) % s.nSlots;
        for (size_t slot : {slot1, slot2})
            if (s.tTags[slot] == tag) {
                s.tStamps[slot] = ++s.stamp;
                return s.pSlots[slot * Tb::NbBlockSize + offset];
            }
        // On a miss the slot with the older stamp is refilled; on a tie slot1 wins.
        const size_t slot = s.tStamps[slot1] <= s.tStamps[slot2] ? slot1 : slot2;
        pBlock = s.pSlots + slot * Tb::NbBlockSize;
        // The tag is cleared before loading, so a failed read leaves the slot empty instead of
        // holding broken data under the old tag.
        s.tTags[slot] = 0;
        if (LoadBlock(t, block, pBlock)) goto failed;
        s.tTags[slot] = tag;
        s.tStamps[slot] = ++s.stamp;
        return pBlock[offset];
    }
    {
        // Without a cache the last block read is still worth keeping: a
        // probe's neighbours often fall in it.
        const uint64_t tag = (static_cast<uint64_t>(tableNumber + 1) << 32) | block;
        pBlock = s.scratch.data();
        if (s.scratchTag == tag) return pBlock[offset];
        s.scratchTag = 0;
        if (LoadBlock(t, block, pBlock)) goto failed;
        s.scratchTag = tag;
        return pBlock[offset];
    }
failed:
    // A table's failure is printed only once; later failures just return NbNone.
    if (!t.fReported) {
        std::printf("*** %s corrupted\n", t.sPath.c_str());
        t.fReported = 1;
    }
    return Tb::NbNone;
}

void CollectName(const std::string& s, void* p)
{
    static_cast<std::vector<std::string>*>(p)->push_back(s);
}

}  // namespace

int Initialise(const char* szPaths)
{
    CState& s = State();
    CloseFiles();
    s.tables.clear();
    s.tRegistered[0].clear();
    s.tRegistered[1].clear();
    ForgetCache();
    s.maxPieces = 0;
    s.scratch.assign(Tb::NbBlockSize, 0);
    s.packed.assign(compressBound(Tb::NbBlockSize), 0);

    // Material names are listed once per process; the directories are scanned again on every call.
    static std::vector<std::string> tNames;
    if (tNames.empty())
        for (int n = 3; n <= Tb::MaxMen; n++) Tb::AllMaterials(n, CollectName, &tNames);

    std::string sPaths = szPaths ? szPaths : "";
    size_t start = 0;
    // Paths are split at commas and semicolons; the <= test also takes the piece after a trailing
    // separator, and empty pieces are skipped.
    while (start <= sPaths.size()) {
        size_t end = sPaths.find_first_of(",;", start);
        if (end == std::string::npos) end = sPaths.size();
        std::string sDir = sPaths.substr(start, end - start);
        start = end + 1;
        while (!sDir.empty() && (sDir.front() == ' ' || sDir.front() == '\t')) sDir.erase(0, 1);
        while (!sDir.empty() && (sDir.back() == ' ' || sDir.back() == '\t' || sDir.back() == '\r')) sDir.pop_back();
        struct stat st;
        if (sDir.empty() || stat(sDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        for (const std::string& sName : tNames)
            for (int side = 0; side < 2; side++) {
                // A table already found in an earlier directory keeps that first file.
                if (s.tRegistered[side].count(sName)) continue;
                auto pTable = std::make_unique<CTable>();
                Tb::ParseMaterial(sName, pTable->mat);
                std::string sFile = sDir + "/";
                // File names are the material name in lower case, with .nbb for side 1 and .nbw
                // for side 0.
                for (char c : sName) sFile += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                sFile += side ? ".nbb" : ".nbw";
                if (access(sFile.c_str(), F_OK) != 0) continue;
                pTable->sPath = sFile;
                if (Register(*pTable, side)) continue;
                // Files are opened again when a probe needs them.
                ::close(pTable->fd);
                pTable->fd = -1;
                pTable->number = s.tables.size();
                s.tRegistered[side][sName] = pTable.get();
                s.maxPieces = std::max(s.maxPieces, pTable->mat.nMen);
                s.tables.push_back(std::move(pTable));
            }
    }
    return s.maxPieces;
}

void SetCache(long lSize)
{
    CState& s = State();
    AcceptCache(nullptr, 0);
    s.pCache.reset();
    s.lCacheSize = 0;
    if (lSize <= 0) return;
    // More than the machine has could only be promised, never used.
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // A request of as many pages as the machine has, or more, gets no cache.
    if (pages > 0 && pageSize > 0 && lSize / pageSize >= pages) return;
    s.pCache.reset(new (std::nothrow) unsigned char[static_cast<size_t>(lSize)]);
    if (!s.pCache) return;
    // If the buffer is refused, as when it is smaller than 32 bytes, it is freed and CacheSize
    // stays 0.
    if (AcceptCache(s.pCache.get(), lSize) != 0) {
        AcceptCache(nullptr, 0);
        s.pCache.reset();
        return;
    }
    s.lCacheSize = lSize;
}

int Probe(const CPosition& pos)
{
    CState& s = State();
    if (s.maxPieces == 0) return NoAnswer;
    Tb::CBoard b;
    if (Tb::FromPosition(pos, b) || b.n > s.maxPieces) return NoAnswer;
    // Only the two kings are on the board: a draw, with no table needed.
    if (b.n == 2) return 0;   // bare kings
    std::string sName;
    int fSwap;
    Tb::CBoard ob;
    // The board is brought into the order of the table's material name; ob.side selects which
    // side's registry to search.
    if (Tb::ToTableOrder(b, sName, fSwap, ob)) return NoAnswer;
    auto it = s.tRegistered[ob.side].find(sName);
    if (it == s.tRegistered[ob.side].end()) return NoAnswer;
    CTable& t = *it->second;
    return Tb::NbByteToScore(ReadValue(t, t.number, Tb::Index(t.mat, ob)));
}

int BestMove(const CPosition& pos, CMove& mv, int& score)
{
    if (State().maxPieces == 0) return 0;
    score = -32766;
    int fAll = 1;
    CMoveGenerator gen(pos);
    // Mate or stalemate: there is no move to give.
    if (!gen.GenerateLegal()) return 0;
    for (CMoveNode* p = gen.GenerateLegal(); p; p = p->pNext) {
        CPosition child = pos;
        child.Play(p->mv);
        const int v = Probe(child);
        if (v == NoAnswer) {
            fAll = 0;
            continue;
        }
        const int value = v > 0 ? 1 - v : -v;
        if (value == NoAnswer) {
            fAll = 0;
            continue;
        }
        if (value > score) {
            score = value;
            mv = p->mv;
        }
    }
    // Reports a move when it wins or when every child was answered, so a drawn or losing choice is
    // given only when all alternatives are known.
    return score > 0 || fAll;
}

// Closes the files only; tables stay registered and a later probe reopens them.
void Close()
{
    CloseFiles();
}

int   MaxPieces() { return State().maxPieces; }
long  MemoryUsed() { return ProbingMemory(); }
long  CacheSize() { return State().lCacheSize; }
int&  CrcFlag() { return State().fCrc; }
const char* CreditText()
{
    return "Endgame tables: our own generator and format; block compression by zlib (Jean-loup Gailly and Mark Adler).";
}

// Example: mate in 1 is stored as 32766, giving 2 * 32766 - 32774 - d = 32758 - d; mated in 2 is
// stored as -32764, giving -65528 + 32773 + d = -32755 + d.
int ToSearchScore(int v, int d)
{
    // A mate in m moves is stored as 32767 - m and mated in m as -32766 + m;
    // the search counts plies: mating at 32759 - plies, mated at -32759 + plies.
    if (v > 0)
        return 2 * v - 32774 - d;
    if (v < 0)
        return 2 * v + 32773 + d;
    return 0;
}

}  // namespace Nalimov
