// Lists written as a receiver writes them, on the progress runner's worker, and as Save
// writes them, on the user-interface thread: the status bar's progress is made, moved and
// removed on the user-interface thread in both.

#include "GPXSaveSupport.h"
#include "afx/AfxConv.h"
#include "controls/ProgressRunner.h"
#include "fileformats/GPXSaveProgress.h"
#include "foundation/MathConstants.h"
#include "objects/Waypoint.h"

#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace gpxsave;

// One call on the display, with the thread it came from.
struct ProgressCall
{
    int nPos; // -1 made, -2 removed
    std::thread::id thread;
};

// The lock keeps the list whole even if a call comes from the worker, so that such a mistake shows
// as a failed comparison and not as damaged data.
std::mutex g_callsMutex;
std::vector<ProgressCall> g_calls;

void Record(int nPos)
{
    const std::lock_guard<std::mutex> lock(g_callsMutex);
    g_calls.push_back({nPos, std::this_thread::get_id()});
}

// Construction and destruction are recorded as well, so the whole life of the display can be read
// from the list in order.
class CRecordingDisplay : public CSaveProgressDisplay
{
public:
    CRecordingDisplay() { Record(-1); }
    ~CRecordingDisplay() override { Record(-2); }
    void SetPos(int nPos) override { Record(nPos); }
};

// The factory is a plain function and cannot carry a pointer to the test, which is why the calls
// are kept in globals.
std::unique_ptr<CSaveProgressDisplay> MakeRecordingDisplay(const CString&)
{
    return std::make_unique<CRecordingDisplay>();
}

struct ListWrite
{
    CTerraDoc* pDoc = nullptr;
    CString strPath;
    CWaypointList* pWaypoints = nullptr;
    bool bResult = false;
    CString strError;
    std::thread::id writer;
};

// The progress argument is not used, so the test can also call this directly with null.
int WriteLists(void* pData, CDlgProgress*)
{
    auto* pWrite = static_cast<ListWrite*>(pData);
    pWrite->writer = std::this_thread::get_id();
    pWrite->bResult = pWrite->pDoc->WriteGPXLists(true, pWrite->strPath, pWrite->pWaypoints, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, pWrite->strError);
    return 0;
}

class WorkerWrite : public SaveTest
{
protected:
    void SetUp() override
    {
        SaveTest::SetUp();
        // The list is global and would otherwise keep the calls of an earlier test.
        g_calls.clear();
        m_previous = SetSaveProgressDisplayFactory(&MakeRecordingDisplay);
        // The latitudes are 47, 48 and 49; the test looks for the last of them in the file.
        for (int i = 0; i < 3; ++i)
            waypoints.AddTail(new CWaypoint(47.0 + i, 8.0, 400.0f, kNoValue, -1, CString(), _T("Hut"), CString(),
                                            _T("HUT"), CString()));
    }
    void TearDown() override
    {
        SetSaveProgressDisplayFactory(m_previous);
        // The waypoints belong to the fixture: each is taken off the list and deleted here, before
        // the list goes.
        while (!waypoints.IsEmpty())
            delete waypoints.RemoveHead();
        SaveTest::TearDown();
    }

    CTerraDoc doc;
    CWaypointList waypoints;

private:
    SaveProgressDisplayFactory m_previous = nullptr;
};

TEST_F(WorkerWrite, TheProgressMovesOnTheUserInterfaceThreadWhicheverThreadWrites)
{
    for (const bool bOnWorker : {true, false}) {
        SCOPED_TRACE(bOnWorker ? "on the worker" : "on the user-interface thread");
        // Each round is compared with a complete list, so the calls of the first must not remain.
        g_calls.clear();
        ListWrite write;
        write.pDoc = &doc;
        write.strPath = Wide(Path(bOnWorker ? "worker.gpx" : "ui.gpx"));
        write.pWaypoints = &waypoints;
        if (bOnWorker)
            RunWithProgress(&WriteLists, 2246, &write, 0, CString(), 0, nullptr);
        else
            WriteLists(&write, nullptr);

        ASSERT_TRUE(write.bResult) << AfxStringToUtf8(write.strError);
        const std::thread::id ui = std::this_thread::get_id();
        // Makes sure that the worker round really wrote on another thread; otherwise the thread
        // checks below would prove nothing.
        EXPECT_EQ(bOnWorker, write.writer != ui);
        EXPECT_NE(AfxTestReadFile(Path(bOnWorker ? "worker.gpx" : "ui.gpx")).find("<wpt lat=\"49.00000000\""),
                  std::string::npos);
        std::vector<int> positions;
        // No lock is taken here, because the writing is over by now.
        for (const ProgressCall& call : g_calls) {
            positions.push_back(call.nPos);
            EXPECT_EQ(call.thread, ui) << "progress call " << call.nPos;
        }
        // Three waypoints give the positions 1, 2 and 3, counted from one, between the making and
        // the removal.
        EXPECT_EQ(positions, (std::vector<int>{-1, 1, 2, 3, -2})) << "made, one step per waypoint, removed";
    }
}

} // namespace
