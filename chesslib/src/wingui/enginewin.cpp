/*
 * Shows one engine's state in a sub-window and lets the user drive it: radio buttons set the
 * engine's gear, one button forces a move and another closes the window. As an engine listener it
 * receives the engine's events. InfoPV and InfoDepth write into three output fields, and the other
 * events and general info lines go through AddLog into a text buffer. The window owns that buffer,
 * and the buffer outlives any one set of widgets. CreateChild builds the widgets when Create makes
 * the window. The text accessors check their widget pointers, so queries before Create return
 * empty strings and logging still works.
 */
#include "wingui/enginewin.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include <cstdlib>
#include <sstream>

#include "chesslib/game.h"
#include "chesslib/notation.h"
#include "chesslib/pgn.h"
#include "util/events.h"

namespace {

// CreateChild places its widgets at fixed offsets that assume roughly this client size. The log
// view is the group's resizable widget, so only it absorbs a change.
constexpr int ClientW = 420;
constexpr int ClientH = 440;
// The log keeps its last lines; a long session would otherwise grow it without end.
constexpr int MaxLogBytes = 64 * 1024;
// Scores whose magnitude exceeds MateBase - MateRange, that is 31759, are treated as mate scores.
// FormatEval reads MateBase minus the magnitude as a distance in plies.
constexpr int MateBase = 32759;
constexpr int MateRange = 1000;

// The label and gear code for one radio button. In an FLTK label, the & marks the letter that is
// underlined as the shortcut.
struct CGearButton {
    const char* szLabel;
    int         gear;
};
// Buttons are stacked in this order. Each gear value indexes tClicks and tpGear, so it must be
// below GearCount.
const CGearButton tGearButtons[] = {
    {"&Neutral", Neutral}, {"&Infinite", Infinite}, {"&Active", Active}, {"&Ponder", Ponder}, {"&Multiple", Multiple}};

}  // namespace

CEngineWin::CEngineWin(CEngine* pEngineWatched) : CEngineListener(pEngineWatched)
{
}

CEngineWin::~CEngineWin()
{
    // The display goes with the window; the buffer is ours.
    if (pLogView)
        pLogView->buffer(nullptr);
    delete pLogText;
}

void CEngineWin::Create()
{
    // The old display is detached before the base class builds new widgets, and CreateChild reuses
    // pLogText, so earlier log lines survive a re-creation. ShowGear then marks the engine's
    // current gear instead of leaving every button off.
    if (pLogView)
        pLogView->buffer(nullptr);
    CSubWindow::Create("Engine", ClientW, ClientH);
    if (pEngine)
        ShowGear(pEngine->GetGear());
}

Fl_Widget* CEngineWin::CreateChild(int x, int y, int w, int h)
{
    auto* pGroup = new Fl_Group(x, y, w, h);

    // The box fits five buttons 26 pixels apart plus a margin: 5 * 26 + 10 = 140 pixels tall.
    auto* pGears = new Fl_Group(x + 10, y + 25, 150, 5 * 26 + 10, "Gear box");
    pGears->box(FL_ENGRAVED_BOX);
    pGears->align(FL_ALIGN_TOP_LEFT);
    int k = 0;
    for (const CGearButton& g : tGearButtons) {
        auto* pButton = new Fl_Round_Button(x + 20, y + 30 + 26 * k, 130, 24, g.szLabel);
        pButton->type(FL_RADIO_BUTTON);
        // The callback's user data points into tClicks, a member array, so it stays valid for as
        // long as this window object exists. It carries both the window and the gear into
        // SetGearFromButton.
        tClicks[g.gear] = CGearClick{this, g.gear};
        pButton->callback(
            [](Fl_Widget*, void* p) {
                auto* pClick = static_cast<CEngineWin::CGearClick*>(p);
                pClick->pWin->SetGearFromButton(pClick->gear);
            },
            &tClicks[g.gear]);
        tpGear[g.gear] = pButton;
        k++;
    }
    pGears->end();

    pMoveNow = new Fl_Button(x + 180, y + 25, 110, 28, "M&ove now");
    pMoveNow->callback([](Fl_Widget*, void* p) {
        auto* pWin = static_cast<CEngineWin*>(p);
        if (pWin->GetEngine())
            pWin->GetEngine()->ForceMove();
    }, this);
    pCancel = new Fl_Button(x + 180, y + 60, 110, 28, "Cancel");
    pCancel->callback([](Fl_Widget*, void* p) { static_cast<CEngineWin*>(p)->Close(); }, this);

    auto* pSearch = new Fl_Group(x + 10, y + 195, w - 20, 100, "Search");
    pSearch->box(FL_ENGRAVED_BOX);
    pSearch->align(FL_ALIGN_TOP_LEFT);
    pDepth = new Fl_Output(x + 100, y + 203, 80, 24, "Depth:");
    pEval = new Fl_Output(x + 100, y + 233, 120, 24, "Evaluation:");
    pMainLine = new Fl_Output(x + 100, y + 263, w - 120, 24, "Main line:");
    pSearch->end();

    // The buffer may already exist from an earlier window or from events logged before any window,
    // so it is only made when missing.
    if (!pLogText)
        pLogText = new Fl_Text_Buffer();
    pLogView = new Fl_Text_Display(x + 10, y + 320, w - 20, h - 330, "Engine log");
    pLogView->align(FL_ALIGN_TOP_LEFT);
    pLogView->buffer(pLogText);
    pLogView->textsize(12);

    // Only the log grows or shrinks with the window; every other widget keeps its place.
    pGroup->resizable(pLogView);
    pGroup->end();
    return pGroup;
}

Fl_Round_Button* CEngineWin::GearButton(int gear) const
{
    // Out-of-range gears give null. In-range gears also give null before Create, because tpGear
    // starts zeroed.
    return gear >= 0 && gear < GearCount ? tpGear[gear] : nullptr;
}

void CEngineWin::SetGearFromButton(int gear)
{
    if (!pEngine)
        return;
    pEngine->SetGear(gear);
    // The engine's loop must see the new gear now: the console command that
    // shows this window returns (the window stays up) and a console waiting
    // for its line gives way.
    if (gear != Neutral)
        fRunning = 0;
    events::BreakWait();
}

int CEngineWin::CheckedGear() const
{
    // Returns the first button that is on. Radio behaviour and ShowGear keep at most one on.
    for (int g = 0; g < GearCount; g++)
        if (tpGear[g] && tpGear[g]->value())
            return g;
    return -1;
}

void CEngineWin::ShowGear(int gear)
{
    // Setting value() directly does not run the button callbacks, so showing the engine's gear
    // never sends it back to the engine.
    for (int g = 0; g < GearCount; g++)
        if (tpGear[g])
            tpGear[g]->value(g == gear ? 1 : 0);
}

std::string CEngineWin::Depth() const
{
    return pDepth ? pDepth->value() : "";
}

std::string CEngineWin::Evaluation() const
{
    return pEval ? pEval->value() : "";
}

std::string CEngineWin::MainLine() const
{
    return pMainLine ? pMainLine->value() : "";
}

std::string CEngineWin::Log() const
{
    if (!pLogText)
        return "";
    // Fl_Text_Buffer::text returns a malloc'd copy, hence the free after the copy into s.
    char* sz = pLogText->text();
    std::string s = sz;
    std::free(sz);
    return s;
}

std::string CEngineWin::FormatEval(int eval)
{
    // Example: 32758 gives plies 1 and "mate in 1"; -32755 gives plies 4 and "mated in 2". 31759
    // sits exactly at the threshold, so it prints as "+317.59". 150 prints as "+1.50" and 0 as
    // "+0.00".
    if (eval > MateBase - MateRange || eval < -(MateBase - MateRange)) {
        int plies = MateBase - std::abs(eval);
        std::ostringstream s;
        s << (eval > 0 ? "mate in " : "mated in ") << (plies + 1) / 2;
        return s.str();
    }
    char sz[32];
    std::snprintf(sz, sizeof sz, "%+.2f", eval / 100.0);
    return sz;
}

void CEngineWin::AddLog(const std::string& szLine)
{
    if (!pLogText)
        pLogText = new Fl_Text_Buffer();
    // Once the log passes 64 KiB, it is cut at the end of the line holding the midpoint, newline
    // included. The remaining text therefore starts on a whole line and is about half as long.
    if (pLogText->length() > MaxLogBytes) {
        int cut = pLogText->line_end(pLogText->length() / 2);
        pLogText->remove(0, cut + 1);
    }
    pLogText->append(szLine.c_str());
    // A line without a trailing newline gets one. An empty string appends nothing at all.
    if (!szLine.empty() && szLine.back() != '\n')
        pLogText->append("\n");
    if (pLogView) {
        // Moving the cursor to the end and showing it keeps the newest line in view.
        pLogView->insert_position(pLogText->length());
        pLogView->show_insert_position();
    }
}

void CEngineWin::OnMoveMade(const CMove& mv)
{
    // Each engine event becomes one log line, with moves written by MoveToCoordinates.
    AddLog("Move made: " + MoveToCoordinates(mv));
}

void CEngineWin::OnPositionSet()
{
    AddLog("Position set");
}

void CEngineWin::OnProposeMove(const CMove& mv)
{
    AddLog("Move proposed: " + MoveToCoordinates(mv));
}

void CEngineWin::OnGearShift(int gear)
{
    // The buttons are updated too, so a gear change made elsewhere shows here.
    ShowGear(gear);
    AddLog(std::string("Gear: ") + GearName(gear));
}

void CEngineWin::OnBug(const char* szText)
{
    AddLog(std::string("Bug: ") + (szText ? szText : ""));
}

void CEngineWin::OnProposeDraw(int fClaim)
{
    AddLog(fClaim ? "Draw claimed" : "Draw offered");
}

void CEngineWin::OnResign()
{
    AddLog("Resigns");
}

void CEngineWin::InfoPV(const CGame& pv, int eval)
{
    std::ostringstream s;
    CWrapWriter writer(s, 1 << 20);
    WriteMovetext(writer, pv, 0, 0);
    // Flush runs before s.str() is read, so the movetext reaches the stream first.
    writer.Flush();
    if (pEval)
        pEval->value(FormatEval(eval).c_str());
    if (pMainLine)
        pMainLine->value(s.str().c_str());
}

void CEngineWin::InfoDepth(int depth)
{
    if (pDepth)
        pDepth->value(std::to_string(depth).c_str());
}

void CEngineWin::InfoGeneral(const char* szText)
{
    // Null and empty texts are not logged.
    if (szText && *szText)
        AddLog(szText);
}
