// The waypoint list of a document window over 1,000,000 waypoints: showing the list with its
// first paint, a page of scrolling, re-sorting by label and by distance to an active point,
// and Select All with its status text and one idle pass of the command enablers. Run by hand:
//
//     build/bench/bench_listviewbench [WAYPOINTS]
//
// It starts the program's own application object on a private home (offscreen unless
// QT_QPA_PLATFORM says otherwise) and prints each step's time beside its target.
#include "BenchEvents.h"
#include "afx/AfxWinApp.h"
#include "afx/afxwin.h"
#include "columns/Column.h"
#include "document/TerraDoc.h"
#include "lists/BaseListView.h"
#include "objects/Waypoint.h"
#include "shell/QuorvelApp.h"
#include "shell/QuorvelMDIChildWnd.h"
#include "shell/SolvantricMDIFrameWnd.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using bench::PrivateHome;
using bench::ProcessEvents;

constexpr int kCommandAddWaypoints = 5971;

class CBenchApp : public CQuorvelApp
{
public:
    int DoMessageBox(LPCTSTR, UINT, UINT) override { return IDOK; }
};

template <class Step>
double Milliseconds(Step step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* pszStep, double dMs, double dTargetMs)
{
    std::printf("%-58s %10.1f ms   target %6.0f ms   %s\n", pszStep, dMs, dTargetMs,
                dTargetMs <= 0 ? "" : (dMs <= dTargetMs ? "met" : "MISSED"));
}

void Paint(CWnd& wnd)
{
    wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ProcessEvents();
}

} // namespace

int main(int argc, char* argv[])
{
    const int nWaypoints = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::string home = PrivateHome();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    CBenchApp app;
    if (!app.InitInstance())
        return 1;
    auto* pFrame = DYNAMIC_DOWNCAST(CSolvantricMDIFrameWnd, app.m_pMainWnd);
    pFrame->ShowWindow(SW_SHOWNORMAL);
    pFrame->MoveWindow(0, 0, 1280, 800);
    app.OnFileNew();
    ProcessEvents();
    CTerraDoc* pDoc = pFrame->GetActiveTerraDoc();
    auto* pChild = dynamic_cast<CQuorvelMDIChildWnd*>(pFrame->MDIGetActive());
    CBaseListView* pView = pChild ? pChild->GetBaseListView() : nullptr;
    if (!pDoc || !pView)
        return 1;
    // The route list shows while the document fills, so that the fill is not what is measured.
    pView->SetListType(2);
    ProcessEvents();

    const double dFill = Milliseconds([&] {
        CCommandTransaction command(pDoc, kCommandAddWaypoints);
        for (int i = 0; i < nWaypoints; ++i) {
            CString strName;
            strName.Format(_T("WP%07d"), (i * 7919) % nWaypoints);
            auto* pWaypoint = new CWaypoint(40.0 + (i % 1000) * 0.001, 8.0 + (i / 1000) * 0.001, 500.0f, 1e25, -1,
                                            CString(), strName, CString(), strName, CString());
            pDoc->WaypointAdd(__LINE__, pWaypoint, command.GetToken());
        }
    });
    ProcessEvents();
    std::printf("%d waypoints in one command: %.0f ms (not a target)\n\n", pDoc->WaypointGetFilteredCount(), dFill);

    CQuickList& list = pView->GetList();
    Report("open the waypoint list and paint it", Milliseconds([&] {
               pView->SetListType(1);
               Paint(*pView);
           }),
           200);
    Report("scroll one page and paint", Milliseconds([&] {
               list.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
               Paint(list);
           }),
           16);

    auto sortBy = [&](int nColumn) {
        NMLISTVIEW nm{};
        nm.hdr.code = LVN_COLUMNCLICK;
        nm.hdr.hwndFrom = list.GetSafeHwnd();
        nm.hdr.idFrom = CBaseListView::kListId;
        nm.iSubItem = pView->GetColumnSet()->GetVisibleColumnIndex(nColumn);
        if (nm.iSubItem >= 0)
            pView->SendMessage(WM_NOTIFY, CBaseListView::kListId, reinterpret_cast<LPARAM>(&nm));
        else {
            pDoc->WaypointSetSortColumn(nColumn);
            pView->InvalidateList();
        }
        Paint(list);
    };
    Report("re-sort by label (a header click) and paint", Milliseconds([&] { sortBy(COLUMN_LABEL); }), 1000);
    CWaypoint* pMiddle = pDoc->WaypointGetInFilteredArray(nWaypoints / 2);
    pDoc->SetActivePoint(pMiddle->GetLatitude(), pMiddle->GetLongitude(), 0, __FILE__, __LINE__);
    ProcessEvents();
    Report("re-sort by distance to the active point and paint",
           Milliseconds([&] { sortBy(COLUMN_DISTANCE_TO_ACTIVE_POINT); }), 1000);

    // The status text follows the selection only while the list has the focus.
    list.SetFocus();
    ProcessEvents();
    Report("Select All with its status text", Milliseconds([&] {
               pView->DoSelectAll();
               pView->UpdateSelectionStatus();
           }),
           100);
    Report("one idle pass of the command enablers", Milliseconds([&] {
               pFrame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
               app.OnIdle(0);
           }),
           100);
    const CString strStatus = pView->GetStatusText();
    std::printf("\n%s\n", AfxStringToUtf8(strStatus).c_str());
    const bool bStatusShown = !strStatus.IsEmpty();
    if (!bStatusShown)
        std::printf("no status text: Select All was measured without it\n");

    app.CloseAllDocuments(TRUE);
    pFrame->SendMessage(WM_CLOSE);
    ProcessEvents();
    app.ExitInstance();
    std::filesystem::remove_all(home);
    return bStatusShown ? 0 : 1;
}
