/*
 * Dispatches the console commands of the tablebase menu: each name is looked up in tszCommands,
 * the work is done by the module in egtb.h, and every answer is printed as one value per line.
 * Probes act on the position clipboard, and a name not in the list goes on to CConsoleUI::Command.
 */
#include "nalimov/egtbui.h"

#include <cerrno>
#include <cstdlib>
#include <ostream>

#include "chesslib/movegen.h"
#include "chesslib/notation.h"
#include "chesslib/posui.h"
#include "nalimov/egtb.h"

namespace {

// The order here gives the case numbers of the switch in Command; the null entry ends the list for
// FindCommand.
const char* const tszCommands[] = {"?", "init", "cache", "probe", "evalmoves", "crc", "num", "mem", "close", nullptr};

}  // namespace

CNalimovUI::CNalimovUI(CConsoleUI* pParentUI, int iKind) : CConsoleUI(pParentUI, iKind) {}

void CNalimovUI::PrintName(std::ostream& out)
{
    out << "Nalimov";
}

int CNalimovUI::Command(const char* szCmd, const char* szParams, std::istream& in, std::ostream& out)
{
    switch (FindCommand(szCmd, tszCommands)) {
    case 0:  // ?
        // The parent's help is printed first, then this menu's own lines.
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "Nalimov EGTB commands\n"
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
               "\n";
        break;
    case 1:  // init
        if (Nalimov::Initialise(szParams) == 0)
            out << "No tablebases found.\n";
        break;
    case 2:  // cache
        if (*szParams) {
            // A size that does not fit is refused like any other the
            // allocation cannot meet, rather than cut to something else.
            errno = 0;
            char* pEnd;
            const long long l = std::strtoll(szParams, &pEnd, 10);
            // Example: "abc" leaves pEnd at szParams and a number beyond long long sets ERANGE;
            // both pass -1 to SetCache, and the size then printed is whatever CacheSize reports.
            Nalimov::SetCache(errno == ERANGE || pEnd == szParams ? -1 : static_cast<long>(l));
        }
        out << Nalimov::CacheSize() << "\n";
        break;
    case 3:  // probe
        out << Nalimov::Probe(PositionClipboard()) << "\n";
        break;
    case 4: {  // evalmoves
        const CPosition& pos = PositionClipboard();
        CMoveGenerator gen(pos);
        char sz[MoveTextSize];
        // Each legal move is played on a copy and the child is probed, so the number printed is
        // from the view of the opponent, the side to move after it.
        for (CMoveNode* p = gen.GenerateAnnotated(); p; p = p->pNext) {
            CPosition child = pos;
            child.Play(p->mv);
            MoveToText(p->mv, StyleSAN, sz);
            out << sz << " " << Nalimov::Probe(child) << "\n";
        }
        break;
    }
    case 5:  // crc
        if (*szParams) Nalimov::CrcFlag() = ReadDecimal(szParams);
        out << Nalimov::CrcFlag() << "\n";
        break;
    case 6:  // num
        out << Nalimov::MaxPieces() << "\n";
        break;
    case 7:  // mem
        out << Nalimov::MemoryUsed() << "\n";
        break;
    case 8:  // close
        Nalimov::Close();
        break;
    default:
        // Unknown names fall through to the base interface, whose result is returned unchanged.
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
    return Continue;
}
