/*
 * A console interface on one position's move generator: it lists the pseudo-legal or legal moves,
 * reports the game result and times generation. The shared generator keeps its cached stages
 * between commands, while the plml listing and the timing loops each build fresh generators on the
 * same position.
 */
#include "chesslib/movegenui.h"

#include <ostream>

#include "chesslib/notation.h"
#include "util/clock.h"

namespace {

const char* const tszCommands[] = {"?", "plml", "lml", "result", "pseudoperf", "perf", nullptr};

// Keeps the timing loops from being optimised away.
volatile int nSink;

}  // namespace

CMoveGeneratorUI::CMoveGeneratorUI(CConsoleUI* pParentUI, int iKind, const CPosition& pos)
    : CConsoleUI(pParentUI, iKind), gen(pos)
{
}

void CMoveGeneratorUI::PrintName(std::ostream& out)
{
    out << "MoveGenerator";
}

int CMoveGeneratorUI::Command(const char* szCmd, const char* szParams, std::istream& in,
                              std::ostream& out)
{
    char sz[MoveTextSize];
    const int iCommand = FindCommand(szCmd, tszCommands);
    switch (iCommand) {
    case 0:  // ?
        CConsoleUI::Command(szCmd, szParams, in, out);
        out << "Move Generator commands\n"
               "~~~~~~~~~~~~~~~~~~~~~~~\n"
               "plml ........... to display pseudo-legal moves\n"
               "lml ............ to display legal moves\n"
               "result ......... to display the result of the game\n"
               "\n"
               "pseudoperf <n> . to test performance of pseudo-legal move gen.\n"
               "perf <n> ....... to test performance of legal move generation\n"
               "\n";
        break;
    case 1: {  // plml
        // A generator of its own: the shared one may already be filtered.
        CMoveGenerator pseudo(gen.GetPosition());
        for (CMoveNode* p = pseudo.GeneratePseudoLegal(); p; p = p->pNext) {
            MoveToText(p->mv, StyleBasic, sz);
            out << sz << '\t';
        }
        out << '\n';
        break;
    }
    case 2:  // lml
        // The shared generator's sorted list stays cached, so later commands reuse it without
        // regenerating.
        for (CMoveNode* p = gen.GenerateSorted(); p; p = p->pNext) {
            MoveToText(p->mv, StyleSAN, sz);
            out << sz << '\t';
        }
        out << '\n';
        break;
    case 3:  // result
        switch (gen.GetResult()) {
        case CMoveGenerator::Mate: out << "Mate\n"; break;
        case CMoveGenerator::Stalemate: out << "Stalemate\n"; break;
        default: out << "Game not terminated\n"; break;
        }
        break;
    case 4:    // pseudoperf
    case 5: {  // perf
        // A missing or non-positive count prints nothing.
        const int n = ReadDecimal(szParams);
        if (n <= 0)
            break;
        const uint32_t start = Now();
        // The loop starts at 1, so n = 1 times nothing and n = 100 times 99 generations.
        for (int i = 1; i < n; i++) {
            // A fresh generator on every pass, so each timing includes building the generator as
            // well as generating the moves.
            CMoveGenerator timed(gen.GetPosition());
            CMoveNode* pFirst = iCommand == 4 ? timed.GeneratePseudoLegal() : timed.GenerateLegal();
            nSink = nSink + (pFirst ? 1 : 0);
        }
        // Prints the elapsed Now() difference divided by 10.
        out << (Now() - start) / 10 << '\n';
        break;
    }
    default:
        return CConsoleUI::Command(szCmd, szParams, in, out);
    }
    return Continue;
}
