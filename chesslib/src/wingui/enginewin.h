// "Engine": the gear box, Move now, the search as the engine reports it
// (depth, evaluation, main line) and a log of the engine's events.
#pragma once

#include <string>

#include "chesslib/engine.h"
#include "wingui/subwin.h"

class Fl_Button;
class Fl_Output;
class Fl_Round_Button;
class Fl_Text_Buffer;
class Fl_Text_Display;

class CEngineWin : public CSubWindow, public CEngineListener {
public:
    explicit CEngineWin(CEngine* pEngine);
    ~CEngineWin() override;

    // Creates the window (hidden).
    void Create();

    // What the window shows, for the console and the tests
    std::string Depth() const;
    std::string Evaluation() const;
    std::string MainLine() const;
    std::string Log() const;
    // The gear whose button is on (-1: none)
    int CheckedGear() const;

    // The controls, for the tests' synthetic clicks
    Fl_Round_Button* GearButton(int gear) const;
    Fl_Button*       MoveNowButton() const { return pMoveNow; }
    Fl_Button*       CancelButton() const { return pCancel; }

    // The evaluation as shown: pawns with two decimals, or a mate distance.
    static std::string FormatEval(int eval);

    // Engine events
    void OnMoveMade(const CMove& mv) override;
    void OnPositionSet() override;
    void OnProposeMove(const CMove& mv) override;
    void OnGearShift(int gear) override;
    void OnBug(const char* szText) override;
    void OnProposeDraw(int fClaim) override;
    void OnResign() override;
    void InfoPV(const CGame& pv, int eval) override;
    void InfoDepth(int depth) override;
    void InfoGeneral(const char* szText) override;

    // What a gear button's callback gets
    struct CGearClick {
        CEngineWin* pWin;
        int         gear;
    };

protected:
    Fl_Widget* CreateChild(int x, int y, int w, int h) override;

private:
    void SetGearFromButton(int gear);
    void AddLog(const std::string& szLine);
    void ShowGear(int gear);

    CGearClick       tClicks[GearCount] = {};
    Fl_Round_Button* tpGear[GearCount] = {};
    Fl_Button*       pMoveNow = nullptr;
    Fl_Button*       pCancel = nullptr;
    Fl_Output*       pDepth = nullptr;
    Fl_Output*       pEval = nullptr;
    Fl_Output*       pMainLine = nullptr;
    Fl_Text_Display* pLogView = nullptr;
    Fl_Text_Buffer*  pLogText = nullptr;
};
