// In-process fixture for the front ends: a small engine that does not think,
// the engine cursor, and one front end reading string streams. Events the
// search would send are sent by hand, so every answer is deterministic.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "chesslib/enginecursor.h"
#include "chesslib/game.h"
#include "chesslib/movegen.h"
#include "chesslib/notation.h"
#include "chesslib/test_engine_fake.h"
#include "cui/consoleui.h"
#include "util/clock.h"

// The fake engine, with the calls a front end makes counted.
class CCountingEngine : public CTestEngine {
public:
    using CTestEngine::CTestEngine;
    void ForceMove() override { nForced++; }
    void PlayOwnMove() override { nOwnMoves++; }
    int nForced = 0;
    int nOwnMoves = 0;
};

template <class TFrontEnd>
class CFrontEndTest : public testing::Test {
protected:
    CFrontEndTest()
    {
        cursor.Attach();
        ui.SetInput(&in);
        ui.SetOutput(&out);
        ui.fPrompt = 0;
        ui.Attach();
    }

    // Runs the lines one at a time, as the engine's normal event does, and
    // returns what they wrote.
    std::string Lines(const std::string& text)
    {
        in.str(text);
        in.clear();
        out.str("");
        while (in.peek() != std::char_traits<char>::eof())
            ui.ProcessPendingLine();
        return out.str();
    }

    // The move of the engine's position written in coordinates.
    CMove Legal(const char* sz)
    {
        CMove mv;
        EXPECT_EQ(ParseSAN(engine.position, sz, mv), 0) << sz;
        CMoveGenerator gen(engine.position);
        EXPECT_EQ(gen.FindMove(mv), 0) << sz;
        return mv;
    }

    void SetFEN(const char* szFEN)
    {
        CPosition pos;
        ASSERT_EQ(pos.SetFEN(szFEN, 0), 0);
        engine.SetPosition(pos);
    }

    // The clocks stand still, so times in the output are the ones set.
    void StopClocks(uint32_t white, uint32_t black)
    {
        engine.clocks.SetStopped(1);
        engine.clocks.clock[0] = white;
        engine.clocks.clock[1] = black;
    }

    std::string Moves() const
    {
        std::string s;
        for (const CGameNode* p = cursor.game.Root; p; p = p->Child)
            s += MoveToCoordinates(p->Move) + " ";
        return s;
    }

    CChrono            chrono;
    CCountingEngine    engine{&chrono};
    CEngineCursor      cursor{&engine};
    std::istringstream in;
    std::ostringstream out;
    TFrontEnd          ui{&cursor, nullptr, CConsoleUI::Permanent};
};

// Collects standard error while it lives.
class CCaptureStderr {
public:
    CCaptureStderr() : pSaved(std::cerr.rdbuf(text.rdbuf())) {}
    ~CCaptureStderr() { std::cerr.rdbuf(pSaved); }
    std::string Text() const { return text.str(); }

private:
    std::ostringstream text;
    std::streambuf*    pSaved;
};

// A fresh directory under /tmp, removed with the object.
class CScratch {
public:
    CScratch()
    {
        char szTemplate[] = "/tmp/quarn-frontends-XXXXXX";
        if (!mkdtemp(szTemplate))
            std::abort();
        szDir = szTemplate;
    }
    ~CScratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(szDir, ec);
    }
    std::string Path(const std::string& name) const { return szDir + "/" + name; }
    std::string Read(const std::string& name) const
    {
        std::ifstream f(Path(name), std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }

private:
    std::string szDir;
};
