/*
 * Builds the engine, its cursor and the root interface in dependency order, runs the command-line
 * script, then gives control to the engine's loop until it returns. The root is CWindowsUI in a
 * windowed build unless QUARN_WINDOWS is "0", otherwise CEngineControl; either one borrows the
 * engine-specific interface through pSpecial. Teardown runs in reverse order of creation, so no
 * object outlives what it points to.
 */
#include "app/startup.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "app/enginecontrol.h"
#ifdef QUARN_WINDOWS
#include "app/windowsui.h"
#endif
#include "chesslib/enginecursor.h"
#include "search/quarneng.h"
#include "search/quarnui.h"
#include "nalimov/egtb.h"
#include "search/version.h"
#include "util/clock.h"

const char kszBanner[] =
    "Quarn is free software: you can redistribute it and/or modify it under the\n"
    "terms of the GNU General Public License as published by the Free Software\n"
    "Foundation, either version 3 of the License, or (at your option) any later\n"
    "version. It comes WITHOUT ANY WARRANTY; without even the implied warranty of\n"
    "MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. See the GNU General\n"
    "Public License (GPL-3.0-or-later) for details.\n"
    "The Auto232 autoplayer convention is credited to its respective authors.\n"
    "\n";

int QuarnMain(int argc, char** argv)
{
    CChrono chrono;
    auto pEngine = std::make_unique<CSearchEngine>(&chrono);
    auto pCursor = std::make_unique<CEngineCursor>(pEngine.get());
    pCursor->Attach();
        std::unique_ptr<CEngineControl> pRoot;
#ifdef QUARN_WINDOWS
    // QUARN_WINDOWS=0 keeps the plain console root in the windowed build.
    const char* szWindows = std::getenv("QUARN_WINDOWS");
    // Unset, or any value other than exactly "0", picks the windowed root.
    if (!szWindows || std::strcmp(szWindows, "0") != 0)
        pRoot = std::make_unique<CWindowsUI>(pEngine.get(), pCursor.get());
    else
#endif
        pRoot = std::make_unique<CEngineControl>(pEngine.get(), pCursor.get());
    // The special interface is owned here and only lent to the root.
    auto pSpecial = CreateSpecialUI(pRoot.get(), *pEngine);
    pRoot->pSpecial = pSpecial.get();
    pRoot->Attach();

    // The version and banner appear only when RunScript reports that no script ran.
    if (!pRoot->RunScript(argc, argv)) {
        std::cout << "version " << kszVersion << ".\n" << kszBanner << Nalimov::CreditText() << "\n\n";
        std::cout.flush();
    }
    // A script may leave the engine searching; forcing the move and selecting Neutral makes the
    // loop start idle, where the root reads commands.
    if (pEngine->GetGear() != Neutral) {
        pEngine->ForceMove();
        pEngine->SetGear(Neutral);
    }
    pEngine->Loop();

    // The borrowed pointer is cleared before its object is freed, so the root never holds a
    // dangling pointer during its own destruction.
    pRoot->pSpecial = nullptr;
    pSpecial.reset();
    pRoot.reset();
    pCursor.reset();
    pEngine.reset();
    return 0;
}
