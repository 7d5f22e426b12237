// Records the tree a search explores as a game tree, one game per finished
// iteration, for the game tools to inspect afterwards. Its node counter is
// the engine's node count.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CGame;
class CGameCursor;
class CPosition;
struct CMove;

class CTreeRecorder {
public:
    CTreeRecorder();
    CTreeRecorder(const CTreeRecorder&) = delete;
    CTreeRecorder& operator=(const CTreeRecorder&) = delete;
    virtual ~CTreeRecorder();

    virtual uint32_t GetNodes() { return nodes; }

    // The user's switch; switching off drops the game being recorded.
    void SetRecording(int flag);
    int  GetRecording() const { return fRecord; }
    // At the start of each search.
    void StartSearch(const CPosition& pos);
    // For every move made and unmade in the search; with recording off this
    // is one increment and one test.
    void EnterNode(const CMove& mv)
    {
        ++nodes;
        if (fRecording)
            RecordEnter(mv);
    }
    void LeaveNode()
    {
        if (fRecording)
            RecordLeave();
    }
    // After each finished iteration.
    void EndIteration();

    int          GetPlies() const { return static_cast<int>(plies.size()); }
    // Recorded game number p from 0, or nullptr outside 0 .. plies - 1.
    const CGame* GetPly(int p) const;

    uint32_t nodes = 0;
    uint32_t nodeLimit = 0;   // 0: no limit

private:
    int  UnderLimit() const { return nodeLimit == 0 || nodes <= nodeLimit; }
    void RecordEnter(const CMove& mv);
    void RecordLeave();

    std::unique_ptr<CGame>              pGame;
    std::unique_ptr<CGameCursor>        pCursor;
    std::vector<std::unique_ptr<CGame>> plies;
    int fRecord = 0;
    int fRecording = 0;
};
