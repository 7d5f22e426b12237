/*
 * Reads the system's own tablebase files and answers position values from them. CTBBoardData turns
 * a position into a material signature and a table index. CTBFile checks a file's header against
 * its name, then loads the whole table into memory. Value compares signature and file type before
 * indexing. CTBList asks its files in the order they were added, and BestMove scores each legal
 * move through Eval of the position after it.
 */
#include "chesslib/tbase.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <ostream>

#include "chesslib/movegen.h"
#include "nalimov/tbformat.h"
#include "nalimov/tbindex.h"
#include "util/fatal.h"

namespace {
constexpr char kszSourceName[] = "chesslib/tbase";
}  // namespace

CTBBoardData::CTBBoardData(const CPosition& posIn) : pos(posIn)
{
    // The signature says what material a table would need, even when no
    // table can hold the position.
    std::string tLetters[2];
    // Builds one letter string per colour from every non-king piece; index 0 is White and index 1
    // is Black.
    for (uint8_t cp : pos.Board) {
        if (cp == Empty || (cp & 15) == King) continue;
        // The low four bits index "?QR?B?N?P": a black rook (18) gives 18 & 15 = 2, the letter
        // 'R', which goes to Black's string. Codes of 9 or more map to '?', which strchr does not
        // find, so they are skipped.
        const char* p = std::strchr("QRBNP", "?QR?B?N?P"[(cp & 15) < 9 ? (cp & 15) : 0]);
        if (p) tLetters[(cp & BlackBit) ? 1 : 0] += *p;
    }
    sSignature = Tb::CanonicalName(tLetters[0], tLetters[1], fSwitch);
    Tb::CBoard b, ob;
    // Any failure from here on returns with fGood still 0, but sSignature is already set, so
    // callers can still print it.
    if (Tb::FromPosition(pos, b) || b.n == 2) return;
    Tb::CMaterial mat;
    if (Tb::ToTableOrder(b, sSignature, fSwitch, ob) || Tb::ParseMaterial(sSignature, mat)) return;
    // Both slots hold the same index, so Index(0) and Index(1) agree.
    tIndex[0] = tIndex[1] = Tb::Index(mat, ob);
    tableType = ob.side;
    fGood = 1;
}

CTBFile::CTBFile(const char* szName, std::ostream& out)
{
    // Names are at most MaxNameLength (199) characters, plus a terminator; longer ones are fatal
    // here because Add refuses them first.
    char szUpperCase[200];
    const int length = static_cast<int>(std::strlen(szName));
    FATAL_IF(length >= (int)sizeof(szUpperCase));
    // The bound includes length, so the terminator is copied too.
    for (int i = 0; i <= length; i++)
        szUpperCase[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(szName[i])));
    sName = szName;
    // The directory part is dropped. For example, "tb/krk.tbw" gives base "KRK.TBW", type 0 and
    // signature "KRK".
    const char* pBase = std::strrchr(szUpperCase, '/');
    pBase = pBase ? pBase + 1 : szUpperCase;
    const char* pDot = std::strrchr(pBase, '.');
    // Any other extension leaves type at -1, and the check below then fails.
    if (pDot && std::strcmp(pDot, ".TBW") == 0) type = 0;
    if (pDot && std::strcmp(pDot, ".TBB") == 0) type = 1;
    // The signature is the leading run of piece letters in the base name.
    for (const char* p = pBase; *p && std::strchr("KQRBNP", *p); p++) sSignature += *p;

    FILE* f = std::fopen(szName, "rb");
    if (!f) {
        out << "Error opening tablebase file: " << szName << "\n";
        return;
    }
    Tb::CMaterial mat;
    unsigned char hdr[Tb::OwnHeaderSize];
    std::string sStored;
    // The checks run left to right and stop at the first failure. The header is read only for a
    // known type and a parsable signature, and its magic, side and size must agree with the name.
    int ok = type >= 0 && Tb::ParseMaterial(sSignature, mat) == 0 && std::fread(hdr, 1, sizeof hdr, f) == sizeof hdr &&
             std::memcmp(hdr, Tb::kszOwnMagic, 4) == 0 && hdr[Tb::HdrSide] == type &&
             Tb::GetU32(hdr + Tb::HdrSize) == mat.nSize;
    if (ok) {
        // The name field holds 8 bytes, and the signature is cut at the first NUL. A field with no
        // NUL keeps all 8 characters, because c_str adds a terminator.
        sStored.assign(reinterpret_cast<char*>(hdr + Tb::HdrName), 8);
        sStored.resize(std::strlen(sStored.c_str()));
        ok = sStored == sSignature;
    }
    if (ok) {
        try {
            // A table too large to allocate throws bad_alloc. It is reported, the file is closed,
            // and fGood stays 0.
            tValues.resize(mat.nSize);
        } catch (const std::bad_alloc&) {
            out << "Memory allocation failure\n";
            std::fclose(f);
            return;
        }
        // Exactly the table's size: a short or padded file is someone else's.
        ok = std::fread(tValues.data(), 1, tValues.size(), f) == tValues.size() && std::fgetc(f) == EOF;
    }
    std::fclose(f);
    if (!ok) {
        // shrink_to_fit releases the memory of a rejected table, not just its size.
        tValues.clear();
        tValues.shrink_to_fit();
        out << "Error: " << szName << " is not a tablebase file of its name\n";
        return;
    }
    fGood = 1;
}

int CTBFile::Value(const CTBBoardData& bd) const
{
    // A file answers only for positions whose signature and side to move match its own; all others
    // get Unknown.
    if (!fGood || !bd.IsGood() || bd.Signature() != sSignature || bd.TableType() != type) return CTBList::Unknown;
    const unsigned long idx = bd.Index(type);
    // A bounds check, so a bad index gives Unknown rather than a read past the table.
    if (idx >= tValues.size()) return CTBList::Unknown;
    return tValues[idx];
}

int CTBFile::NameFits(const char* szName, std::ostream& out)
{
    // Exactly MaxNameLength characters is still accepted, matching the 200-byte buffer in the
    // constructor.
    if (std::strlen(szName) <= static_cast<size_t>(MaxNameLength))
        return 1;
    out << "Error: a tablebase file name has at most " << MaxNameLength << " characters\n";
    return 0;
}

int CTBList::Add(const char* szName, std::ostream& out)
{
    // NameFits has already printed the reason.
    if (!CTBFile::NameFits(szName, out)) return 1;
    auto pFile = std::make_unique<CTBFile>(szName, out);
    // A rejected file is freed here by its unique_ptr; its constructor has already printed the
    // error.
    if (!pFile->IsGood()) return 1;
    files.push_back(std::move(pFile));
    return 0;
}

void CTBList::List(std::ostream& out) const
{
    int n = 1;
    // Numbered from 1 for display.
    for (const auto& p : files)
        out << n++ << ": " << p->Name() << " Format = " << p->Type() << " Signature = " << p->Signature() << "\n";
}

int CTBList::Eval(const CPosition& pos) const
{
    const CTBBoardData bd(pos);
    // A position no table can hold is Unknown, except bare kings. Those are a draw (0) whenever at
    // least one file is loaded.
    if (!bd.IsGood()) return bd.Signature() == "KK" && !files.empty() ? 0 : Unknown;
    // The first file that knows the position decides, so files added earlier take precedence.
    for (const auto& p : files) {
        const int v = p->Value(bd);
        if (v != Unknown) return v;
    }
    return Unknown;
}

int CTBList::BestMove(const CPosition& pos, CMove& mv, int& score) const
{
    CMoveGenerator gen(pos);
    // With no legal moves, 0 is returned and mv and score are left untouched.
    if (!gen.GenerateLegal()) return 0;
    // -127 is below every value a move can get, so the first known move always replaces it.
    score = -127;
    int fAll = 1;
    for (CMoveNode* p = gen.GenerateLegal(); p; p = p->pNext) {
        CPosition child = pos;
        child.Play(p->mv);
        const int v = Eval(child);
        if (v == Unknown) {
            fAll = 0;
            continue;
        }
        // A drawn child is a draw here too: only a win shortens.
        const int value = v > 0 ? 1 - v : -v;
        // A strict comparison, so among equal values the first move in generation order is kept.
        if (value > score) {
            score = value;
            mv = p->mv;
        }
    }
    // A win is trusted even if some moves were unknown. A draw or loss counts only when every move
    // was known.
    return score > 0 || fAll;
}
