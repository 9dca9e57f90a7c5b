// The map of a file of 100,000 labelled waypoints as its window opens: from the end of the
// file's read to the window's first paint with its map drawn. Run by hand:
//
//     build/bench/bench_mapafterread [RUNS]
//
// It starts the program's own application object on a private home (offscreen unless
// QT_QPA_PLATFORM says otherwise) in a 1600 x 1000 main window and opens the file RUNS times
// (5 by default) through the document template's steps, timing the read apart from what comes
// after it: the frame's initial update, its panes' layout and the paint of the whole window.
// It prints the first run and the medians, and the map's centre and scale, so that two builds
// can be compared.
#include "BenchEvents.h"
#include "afx/AfxConv.h"
#include "afx/AfxDocTemplate.h"
#include "afx/AfxWinApp.h"
#include "afx/afxwin.h"
#include "document/TerraDoc.h"
#include "mapview/MapView.h"
#include "shell/QuorvelApp.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "shell/SolvantricSplitterMDIChildWnd.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using bench::PrivateHome;
using bench::ProcessEvents;

constexpr int kWaypoints = 100000;

class CBenchApp : public CQuorvelApp
{
public:
    int DoMessageBox(LPCTSTR, UINT, UINT) override { return IDOK; }
};

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Names of a few words spread over a county, as a list of geocaches or survey marks.
void WriteWaypoints(const std::string& path)
{
    static const char* const kWords[] = {"Orchard", "Summit", "Cairn", "Mill", "Ford", "Lookout", "Harbour", "Bench"};
    std::mt19937 random(54);
    std::uniform_real_distribution<double> lat(38.0, 39.0), lon(-121.0, -119.5);
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        std::exit(2);
    std::fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n");
    for (int i = 0; i < kWaypoints; ++i) {
        const char* pszFirst = kWords[random() % 8];
        const char* pszSecond = kWords[random() % 8];
        const double dLat = lat(random), dLon = lon(random);
        std::fprintf(f, "<wpt lat=\"%.7f\" lon=\"%.7f\"><ele>100.0</ele><name>%s %s %d</name></wpt>\n", dLat, dLon,
                     pszFirst, pszSecond, i);
    }
    std::fprintf(f, "</gpx>\n");
    std::fclose(f);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    const int nRuns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string home = PrivateHome();
    const std::string file = home + "/waypoints.gpx";
    WriteWaypoints(file);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    CBenchApp app;
    if (!app.InitInstance())
        return 1;
    auto* pFrame = DYNAMIC_DOWNCAST(CSolvantricMDIFrameWnd, app.m_pMainWnd);
    pFrame->ShowWindow(SW_SHOWNORMAL);
    pFrame->MoveWindow(0, 0, 1600, 1000);
    ProcessEvents();
    POSITION pos = app.GetFirstDocTemplatePosition();
    CDocTemplate* pTemplate = pos ? app.GetNextDocTemplate(pos) : nullptr;
    if (!pTemplate)
        return 1;

    const CString strPath = AfxUtf8ToString(file);
    std::vector<double> reads, afters;
    bool bDrawn = true;
    for (int nRun = 0; nRun < nRuns; ++nRun) {
        // The template's open, step by step, so that the read is timed apart.
        CDocument* pDoc = pTemplate->CreateNewDocument();
        const BOOL bAutoDelete = pDoc->m_bAutoDelete;
        pDoc->m_bAutoDelete = FALSE;
        CFrameWnd* pChild = pTemplate->CreateNewFrame(pDoc, nullptr);
        pDoc->m_bAutoDelete = bAutoDelete;
        if (!pChild)
            return 1;
        auto start = Clock::now();
        if (!pDoc->OnOpenDocument(strPath))
            return 1;
        reads.push_back(MsSince(start));
        start = Clock::now();
        pDoc->SetPathName(strPath, FALSE);
        pTemplate->InitialUpdateFrame(pChild, pDoc, TRUE);
        auto* pSplitter = DYNAMIC_DOWNCAST(CSolvantricSplitterMDIChildWnd, pChild);
        if (pSplitter) {
            pSplitter->DoInitialListView(pDoc);
            pSplitter->DoInitialMapView(pDoc);
        }
        ProcessEvents();
        pFrame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        ProcessEvents();
        afters.push_back(MsSince(start));
        auto* pMap = pSplitter ? dynamic_cast<CMapView*>(pSplitter->GetMapView()) : nullptr;
        if (!pMap || static_cast<CTerraDoc*>(pDoc)->WaypointGetCount() != kWaypoints)
            bDrawn = false;
        else if (nRun == 0) {
            double dLat = 0, dLon = 0;
            pMap->GetCenter(dLat, dLon);
            CRect rc;
            pMap->GetClientRect(&rc);
            std::printf("map %d x %d: centre %.12f, %.12f, scale %.12g\n", rc.Width(), rc.Height(), dLat, dLon,
                        pMap->GetScale());
        }
        app.CloseAllDocuments(TRUE);
        ProcessEvents();
    }
    std::printf("read of %d waypoints: first %.1f ms, median %.1f ms (not a target)\n", kWaypoints, reads.front(),
                Median(reads));
    std::printf("map drawn after the read: first %.1f ms, median %.1f ms of %d   target 300 ms\n", afters.front(),
                Median(afters), nRuns);

    pFrame->SendMessage(WM_CLOSE);
    ProcessEvents();
    app.ExitInstance();
    std::filesystem::remove_all(home);
    return bDrawn ? 0 : 1;
}
