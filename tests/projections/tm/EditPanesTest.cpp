/*
 * Checks which kind of entry pane each projection asks for, without opening a dialog. The fixture
 * swaps the pane factory for a function that records the request and returns null, and puts the
 * earlier factory back afterwards.
 */
#include "GridTestSupport.h"
#include "projections/ProjectionBNG.h"
#include "projections/ProjectionTM.h"
#include "projections/ProjectionUTM.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct PaneRequest
{
    EditPaneKind kind;
    double* pLatitude;
    CProjection* pProjection;
};

// Shared by the recorder and the fixture, because a plain function has no other place to keep its
// records. The latitude pointers refer to locals of KindAskedBy and must not be followed once it
// has returned.
std::vector<PaneRequest> g_requests;

CDlgEditCoordinates* RecordPaneRequest(EditPaneKind kind, double* pLatitude, double*, CProjection* pProjection)
{
    g_requests.push_back({kind, pLatitude, pProjection});
    return nullptr;
}

class EntryPanes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_requests.clear();
        // The setter hands back the factory it replaces, and TearDown needs that value so that
        // later tests do not reach the recorder.
        m_previous = SetEditPaneFactory(RecordPaneRequest);
    }
    void TearDown() override { SetEditPaneFactory(m_previous); }

    // The kind the projection asked for, or -1 when it asked for none.
    int KindAskedBy(CProjection& projection)
    {
        g_requests.clear();
        double dLat = 0, dLon = 0;
        // Clearing the list first means that a request found after this call was made by this
        // projection.
        EXPECT_EQ(projection.CreateEditDialog(&dLat, &dLon), nullptr);
        if (g_requests.empty())
            return -1;
        EXPECT_EQ(g_requests.back().pLatitude, &dLat);
        EXPECT_EQ(g_requests.back().pProjection, &projection);
        return static_cast<int>(g_requests.back().kind);
    }

    EditPaneFactory m_previous = nullptr;
};

TEST_F(EntryPanes, EachGridAsksForItsOwnPane)
{
    // The kinds are held as int so that -1 can stand for no request, as expected for a style the
    // projection does not know.
    const struct
    {
        UINT nStyle;
        int nKind;
    } styles[] = {
        {kUTMStyleMeters, static_cast<int>(EditPaneKind::UTM)},
        {kUTMStyleSurveyFeet, static_cast<int>(EditPaneKind::UTM)},
        {kUTMStyleScaledFeet, static_cast<int>(EditPaneKind::UTM)},
        {kUTMStyleFeet, static_cast<int>(EditPaneKind::UTM)},
        {kUTMStyleMGRS, static_cast<int>(EditPaneKind::MGRS)},
        {kUTMStyleUSNG, static_cast<int>(EditPaneKind::MGRS)},
        {LocationCode("xxxx"), -1},
    };
    for (const auto& style : styles) {
        CProjectionUTM projection(AfxTestDatumWGS84(), style.nStyle);
        EXPECT_EQ(KindAskedBy(projection), style.nKind) << style.nStyle;
    }
    // The grid takes its datum from the table while it is being built, so the table has to exist
    // first.
    AfxTestEnsureDatumTable();
    CProjectionBNG grid;
    EXPECT_EQ(KindAskedBy(grid), static_cast<int>(EditPaneKind::BNG));
    CProjectionTransverseMercator tm(AfxTestDatumWGS84(), 1.0, 0.0, 9.0, 500000.0, 0.0, 0.9996);
    EXPECT_EQ(KindAskedBy(tm), static_cast<int>(EditPaneKind::Grid));
}

} // namespace
