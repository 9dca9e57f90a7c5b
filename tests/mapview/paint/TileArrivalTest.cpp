// The program as main starts it: a tile's arrival, posted to the main frame from any thread,
// reaches the maps of every open document, and each repaints once its refresh timer runs out.
#include "afx/afxwin.h"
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

class CTileArrivalTestApp : public CQuorvelApp
{
public:
    INT_PTR DoServiceDialog(CDialog&) override { return IDOK; }
};

class TileArrivalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = SetErrorReportPresenter([this](const CString& strMessage, const CString&) {
            reports.push_back(AfxStringToUtf8(strMessage));
            return false;
        });
        app = std::make_unique<CTileArrivalTestApp>();
        ASSERT_TRUE(app->InitInstance());
        frame = DYNAMIC_DOWNCAST(CSolvantricMDIFrameWnd, app->m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        frame->ShowWindow(SW_SHOWNORMAL);
        frame->MoveWindow(0, 0, 1000, 700);
        AfxTestProcessEvents();
    }
    void TearDown() override
    {
        if (app) {
            app->CloseAllDocuments(FALSE);
            if (app->m_pMainWnd)
                app->m_pMainWnd->SendMessage(WM_CLOSE);
            AfxTestProcessEvents();
            app->ExitInstance();
            app.reset();
        }
        SetErrorReportPresenter(m_previous);
    }
    std::vector<CMapView*> Maps() const
    {
        std::vector<CMapView*> maps;
        POSITION posTemplate = app->GetFirstDocTemplatePosition();
        CDocTemplate* pTemplate = app->GetNextDocTemplate(posTemplate);
        for (POSITION posDoc = pTemplate->GetFirstDocPosition(); posDoc;) {
            CDocument* pDoc = pTemplate->GetNextDoc(posDoc);
            for (POSITION posView = pDoc->GetFirstViewPosition(); posView;)
                if (auto* pMap = DYNAMIC_DOWNCAST(CMapView, pDoc->GetNextView(posView)))
                    maps.push_back(pMap);
        }
        return maps;
    }

    std::unique_ptr<CTileArrivalTestApp> app;
    CSolvantricMDIFrameWnd* frame = nullptr;
    std::vector<std::string> reports;

private:
    ErrorReportPresenter m_previous;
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
