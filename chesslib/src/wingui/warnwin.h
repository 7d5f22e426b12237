// "Warning": a lamp of two colours, reset and triggered. Space switches it;
// the engine triggers it when it reports a bug, offers or claims a draw, or
// resigns, so that a person at the console does not miss it.
#pragma once

#include <FL/Fl_Menu_Item.H>

#include <cstdint>

#include "chesslib/engine.h"
#include "wingui/subwin.h"

class CWarningWin : public CSubWindow, public CEngineListener {
public:
    explicit CWarningWin(CEngine* pEngine);

    // Creates the window (hidden).
    void Create();

    void ChangeState();
    void SetTriggered(int fOn);
    int  IsTriggered() const { return fTriggered; }
    void ChooseResetColor();
    void ChooseTriggeredColor();
    void SetColors(uint32_t rgbWhenReset, uint32_t rgbWhenTriggered);
    uint32_t CurrentRGB() const { return fTriggered ? rgbTriggered : rgbReset; }

    // Engine events that trigger the lamp
    void OnBug(const char*) override { SetTriggered(1); }
    void OnProposeDraw(int) override { SetTriggered(1); }
    void OnResign() override { SetTriggered(1); }

protected:
    void Paint(int x, int y, int w, int h) override;
    int  Handle(int event) override;

private:
    void ChooseColor(uint32_t& rgb, const char* szTitle);

    Fl_Menu_Item tItems[6];
    uint32_t rgbReset = 0x30A040;
    uint32_t rgbTriggered = 0xE03020;
    int fTriggered = 0;
};
