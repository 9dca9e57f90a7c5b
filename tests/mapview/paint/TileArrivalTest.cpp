// The program as main starts it: a tile's arrival, posted to the main frame from any thread,
// reaches the maps of every open document, and each repaints once its refresh timer runs out.
#include "afx/afxwin.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "foundation/DlgReportError.h"
#include "foundation/Errors.h"
#include "mapview/MapView.h"
#include "shell/QuorvelApp.h"
#include "shell/QuorvelMDIChildWnd.h"
#include "shell/SolvantricMDIFrameWnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class TileArrivalTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram(1000, 700);
    }
    std::vector<CMapView*> Maps() const
    {
        std::vector<CMapView*> maps;
        for (CDocument* pDoc : Documents())
            for (POSITION posView = pDoc->GetFirstViewPosition(); posView;)
                if (auto* pMap = DYNAMIC_DOWNCAST(CMapView, pDoc->GetNextView(posView)))
                    maps.push_back(pMap);
        return maps;
    }
};

} // namespace

TEST_F(TileArrivalTest, EveryOpenDocumentsMapWaitsForItsRefreshTimer)
{
    frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    AfxTestProcessEvents();
    const std::vector<CMapView*> maps = Maps();
    ASSERT_EQ(maps.size(), 2u);
    for (CMapView* pMap : maps) {
        // As though each map's last timer had run out with nothing to show.
        pMap->OnTimer(1020);
        pMap->m_bRefreshPending = 0;
        ASSERT_FALSE(pMap->m_bRefreshTimerRunning);
    }
    AfxTestProcessEvents();
    std::vector<ULONGLONG> lastPaints;
    for (CMapView* pMap : maps)
        lastPaints.push_back(pMap->m_nLastDrawTick);

    // The download threads post the notice with the tile, which may be gone when it is read.
    const HWND hMain = frame->GetSafeHwnd();
    std::thread worker([hMain] { ::PostMessage(hMain, 0x8001, 81, static_cast<LPARAM>(0xDEAD0000)); });
    worker.join();
    AfxTestProcessEvents();
    // Each map waits for its timer, or, on a slow run, has already repainted when it ran out.
    for (size_t i = 0; i < maps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE((maps[i]->m_bRefreshPending && maps[i]->m_bRefreshTimerRunning) ||
                    maps[i]->m_nLastDrawTick != lastPaints[i]);
    }
    EXPECT_TRUE(reports.empty());
}
