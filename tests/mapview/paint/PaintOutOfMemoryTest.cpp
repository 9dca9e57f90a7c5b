// A map whose lines do not fit into memory: what is left out is told once, as a shortage of
// memory and not as a program error, and told again only after a paint that had what it needed.
#include "common/TestSupport.h"
#include "document/DocumentTestSupport.h"
#include "mapview/MapView.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "win/WinLargeMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

class PaintOutOfMemoryTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(frame.CreateEx(0, nullptr, _T("Frame"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                   nullptr, nullptr));
        map = new CMapView;
        doc.AddView(map);
        ASSERT_TRUE(map->Create(nullptr, _T("Map"), WS_VISIBLE, CRect(0, 0, 300, 200), &frame, 1, nullptr));
        map->SetScreenCenter(150, 100);
        CString strError;
        ASSERT_TRUE(map->SetCenter(0, 0, strError, __FILE__, __LINE__));
        map->SetScale(0.01);
        frame.ShowWindow(SW_SHOWNORMAL);
        AfxTestProcessEvents();
        pTrack = new CTrack(_T("Long"), CString(), CString(), _T("Long"), 0xF1F0F1);
        AddPoints(20000);
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        doc.TrackAdd(__LINE__, pTrack, command.GetToken(), FALSE);
    }
    void TearDown() override
    {
        AfxFailLargeAllocationsAfter(-1);
        AfxFailBitmapsAfter(-1);
        doc.RemoveView(map);
        // The window's end deletes the view.
        if (map->GetSafeHwnd())
            map->DestroyWindow();
        frame.DestroyWindow();
        DocumentTest::TearDown();
    }
    // Points along the equator across the window, more than any paint had room for.
    void AddPoints(int nPoints)
    {
        CString strError;
        for (int i = 0; i < nPoints; ++i)
            ASSERT_TRUE(pTrack->AddPoint(
                nullptr, 0,
                new CTrackpoint(pTrack, 0.1 * (i % 2), -1.0 + 2.0 * i / nPoints, 1e25, 1e25, 1e25, 1e25, 0, 0), false,
                0, false, strError));
    }
    void Repaint()
    {
        map->Invalidate(TRUE);
        AfxTestProcessEvents();
    }
    long MemoryReports() const
    {
        return std::count_if(reports.begin(), reports.end(), [](const std::string& strReport) {
            return strReport.find("There is not enough memory") != std::string::npos;
        });
    }

    CWnd frame;
    CMapView* map = nullptr;
    CTrack* pTrack = nullptr;
};

TEST_F(PaintOutOfMemoryTest, LinesThatDoNotFitAreToldOnceAsAShortageOfMemory)
{
    AfxFailLargeAllocationsAfter(0);
    for (int i = 0; i < 3; ++i)
        Repaint();
    AfxFailLargeAllocationsAfter(-1);
    ASSERT_EQ(reports.size(), 1u) << "once, not at every paint nor for each of the line's passes";
    EXPECT_EQ(MemoryReports(), 1);
    EXPECT_NE(reports[0].find("map"), std::string::npos) << reports[0];
    EXPECT_EQ(reports[0].find("program error"), std::string::npos) << reports[0];

    // With the memory back the map draws the line, and says nothing.
    Repaint();
    EXPECT_EQ(map->m_nLinePointsKept > 0, true);
    EXPECT_EQ(reports.size(), 1u);

    // Memory that runs out again, later, is told again.
    AddPoints(60000);
    doc.UpdateAllViews(nullptr);
    AfxFailLargeAllocationsAfter(0);
    Repaint();
    Repaint();
    AfxFailLargeAllocationsAfter(-1);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(MemoryReports(), 2);
}

// The window's picture itself cannot be had: the paint says so once, and draws once it can.
TEST_F(PaintOutOfMemoryTest, APictureThatCannotBeHadIsToldOnceAndTheNextPaintDraws)
{
    Repaint();
    ASSERT_TRUE(reports.empty());
    // A picture of another size is asked for.
    map->SetWindowPos(nullptr, 0, 0, 320, 220, SWP_NOZORDER | SWP_NOMOVE);
    map->m_nLinePointsKept = 0;
    AfxFailBitmapsAfter(0);
    for (int i = 0; i < 3; ++i)
        Repaint();
    AfxFailBitmapsAfter(-1);
    ASSERT_EQ(reports.size(), 1u) << "once, not at every paint";
    EXPECT_EQ(MemoryReports(), 1);
    EXPECT_EQ(reports[0].find("program error"), std::string::npos) << reports[0];
    EXPECT_EQ(map->m_nLinePointsKept, 0) << "nothing is drawn without the picture";

    Repaint();
    EXPECT_GT(map->m_nLinePointsKept, 0);
    EXPECT_EQ(reports.size(), 1u);
}

} // namespace
