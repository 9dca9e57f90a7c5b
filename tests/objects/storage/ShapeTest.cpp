/*
 * Checks the data of a shape: its columns, its setters, the appending of points and the figures
 * derived from them. AddSegments fills the shapes, and expected values come from GeographicLib,
 * the formatting functions or plain sums. Derived figures stay stale until they are asked for,
 * marked by 1e25 for length and area and kClosedUnknown for the closed state, so a stale mark has
 * to be checked before the call that replaces it. A change under a command's token needs an undo
 * point first, and NextCommand ends the command before the view's hints are read.
 */
#include "ShapeTestSupport.h"
#include "common/TestSupport.h"

#include "geodesy/Geodesic.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/ValueTexts.h"
#include "objects/Segment.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>

namespace {
// The radius in metres that turns lengths into radians: a leg of 6366.707019 m is 0.001.
constexpr double kDistanceSphere = 6366707.019;

// The distance in radians of the distance sphere, measured by GeographicLib.
double ReferenceDistance(const ShapeVertex& a, const ShapeVertex& b)
{
    double dMeters = 0;
    GeographicLib::Geodesic::WGS84().Inverse(a.dLat, a.dLon, b.dLat, b.dLon, dMeters);
    return dMeters / kDistanceSphere;
}

CString Column(CShape& shape, CTerraDoc* pDoc, int nColumn, bool bWithUnits = true)
{
    CString strText;
    shape.GetStr(pDoc, nColumn, strText, bWithUnits);
    return strText;
}

// The ends do not meet, and the second vertex has no elevation.
const std::vector<ShapeVertex> kOpenLine = {
    {45.0, 7.0, 100}, {45.01, 7.0, 1e25}, {45.01, 7.02, 110}, {45.0, 7.03, 105}};
} // namespace

TEST_F(ShapeTest, NewShapeHasStaleStatisticsAndTheGivenValues)
{
    CShape shape(_T("Trail"), _T("North loop"), _T("Along the ridge"), 0x00FF8000);
    EXPECT_EQ(U8(Column(shape, &doc, COLUMN_LABEL)), "North loop");
    EXPECT_EQ(U8(Column(shape, &doc, COLUMN_TYPE)), "Trail");
    EXPECT_EQ(U8(Column(shape, &doc, COLUMN_DESCRIPTION)), "Along the ridge");
    // The stale marks are read before IsClosed, GetArea and GetLength, because those calls store
    // their results.
    EXPECT_EQ(shape.GetCachedLength(), 1e25);
    EXPECT_EQ(shape.m_dArea, 1e25);
    EXPECT_EQ(shape.m_dMinElevation, kNoMinElevation);
    EXPECT_EQ(shape.m_dMaxElevation, kNoMaxElevation);
    EXPECT_EQ(shape.m_nClosed, kClosedUnknown);
    EXPECT_EQ(shape.GetImportance(), 3);
    EXPECT_EQ(shape.GetUndoMark(), 0);
    EXPECT_EQ(shape.GetPointCount(), 0);
    // No segment at all: closed, no area, no length.
    EXPECT_TRUE(shape.IsClosed());
    EXPECT_EQ(shape.GetArea(), 0.0);
    EXPECT_EQ(shape.GetLength(), 0.0);
}

TEST_F(ShapeTest, ColumnTextsAndValues)
{
    CShape shape(_T("Trail"), _T("L"), _T("D"), 0x00FF8000);
    // Capacity hint 0: three points leave a capacity of 4; the second part holds one point.
    AddSegments(shape, {{{45.0, 7.0}, {45.1, 7.0}, {45.1, 7.1}}, {{46.0, 8.0}}});
    shape.SetMarked(true);
    CString strGuid;
    strGuid.Format(_T("%08X"), static_cast<UINT>(shape.GetId()));

    struct Case
    {
        int nColumn;
        bool bWithUnits;
        std::string expected;
    };
    // In 3/4,1/1 each pair is the number of points and the capacity of one part. Without units the
    // number of points is padded to eight characters, so that texts of different lengths still
    // sort as numbers.
    const Case cases[] = {
        {COLUMN_NAME, true, ""},
        {COLUMN_COLOR, true, "00FF8000"},
        {COLUMN_GUID, true, U8(strGuid)},
        {COLUMN_MARKED, true, "Marked"},
        {COLUMN_BYTES, true, "     280"},
        {COLUMN_SEGMENTS, true, "2"},
        {COLUMN_POINTS_PER_SEGMENT, true, "3/4,1/1"},
        {COLUMN_TRACK_NUM_TRACKPOINTS, true, "4"},
        {COLUMN_TRACK_NUM_TRACKPOINTS, false, "       4"},
        {COLUMN_TRACK_MINIMUM_ELEVATION, true, ""},
        {COLUMN_TRACK_MAXIMUM_ELEVATION, true, ""},
        {COLUMN_MODIFIED, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(Column(shape, &doc, c.nColumn, c.bWithUnits)), c.expected) << "column " << c.nColumn;
    EXPECT_EQ(U8(Column(shape, &doc, COLUMN_GUID)).size(), 8u);

    EXPECT_EQ(shape.GetInt(&doc, COLUMN_COLOR), 0x00FF8000);
    EXPECT_EQ(shape.GetInt(&doc, COLUMN_SEGMENTS), 2);
    // The number for this column is the 3 of the first part, not the average of 2.
    EXPECT_EQ(shape.GetInt(&doc, COLUMN_POINTS_PER_SEGMENT), 3);
    EXPECT_EQ(shape.GetInt(&doc, COLUMN_TRACK_NUM_TRACKPOINTS), 4);
    EXPECT_EQ(shape.GetDouble(COLUMN_MODIFIED), 1e25);
    shape.SetModifiedTime(1.0e9);
    CString strTime;
    // The expected text comes from the formatter the column should match, so the test does not
    // depend on how a time is written. The check for an empty text below keeps two empty results
    // from passing as equal.
    FormatDateTime(strTime, 1.0e9, 1, false, true, -1);
    EXPECT_EQ(U8(Column(shape, &doc, COLUMN_MODIFIED)), U8(strTime));
    EXPECT_FALSE(strTime.IsEmpty());

    CString strLength;
    // The length is compared in the same way, as text with units and as a bare number.
    FormatDistance(strLength, shape.GetLength(), true, -1);
    EXPECT_EQ(U8(Column(shape, &doc, COLUMN_ROUTE_DISTANCE)), U8(strLength));
    EXPECT_EQ(shape.GetDouble(COLUMN_ROUTE_DISTANCE), shape.GetLength());
    EXPECT_TRUE(reports.messages.empty());
}

TEST_F(ShapeTest, ColourFallsBackToTheStyleThenToNothing)
{
    CShape shape(_T("Trail"), _T("L"), _T(""), kNoOwnColor);
    // No style of the type: the document's default track style.
    EXPECT_EQ(U8(Column(shape, &doc, COLUMN_COLOR)), "FF00FF00");
    // The returned reference leads to the style in use, so the colour set through it below takes
    // effect at once.
    CTestTrackStyle& trail = AddTrackStyle(_T("Trail"), 0x80123456);
    EXPECT_EQ(U8(Column(shape, &doc, COLUMN_COLOR)), "80123456");
    trail.color = kNoOwnColor;
    // When neither the shape nor its style has a colour, the text is empty and the number is
    // kNoOwnColor.
    EXPECT_EQ(U8(Column(shape, &doc, COLUMN_COLOR)), "");
    EXPECT_EQ(shape.GetInt(&doc, COLUMN_COLOR), kNoOwnColor);
}

TEST_F(ShapeTest, UnknownColumnsAreReportedAndGiveNothing)
{
    CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    // The old content shows that a refused column empties the text instead of leaving it.
    CString strText = _T("old");
    shape.GetStr(&doc, COLUMN_LATITUDE, strText, true);
    EXPECT_TRUE(strText.IsEmpty());
    // A refused number is 0 as an integer but -1 as a double.
    EXPECT_EQ(shape.GetInt(&doc, COLUMN_LABEL), 0);
    EXPECT_EQ(shape.GetDouble(COLUMN_LABEL), -1.0);
    // Three refused calls, one report each.
    EXPECT_EQ(reports.messages.size(), 3u);
    EXPECT_TRUE(reports.Contains("CShape::GetStr"));
}

TEST_F(ShapeTest, SettersTellTheDocumentAndKeepTheUndoRule)
{
    CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    // Token 0 means no command: no undo record is needed and the document is not marked as
    // changed.
    shape.SetStr(&doc, 0, COLUMN_LABEL, _T("New"));
    EXPECT_FALSE(doc.m_bShapesChanged) << "no notice outside a command";

    doc.UndoPointModifyShape(__LINE__, &shape, token);
    // A shape has no name, so this is accepted without effect. It is not reported either: the two
    // messages counted further down belong to the two refused columns.
    shape.SetStr(&doc, token, COLUMN_NAME, _T("ignored"));
    shape.SetStr(&doc, token, COLUMN_DESCRIPTION, _T("Desc"));
    shape.SetInt(&doc, token, COLUMN_COLOR, 0x112233);
    EXPECT_EQ(U8(shape.m_strDescription), "Desc");
    EXPECT_EQ(shape.m_nColor, 0x112233);
    NextCommand();
    // Several changes in one command reach the view as a single hint.
    EXPECT_EQ(std::vector<int>{HINT_SHAPES_CHANGED}, view.hints);

    // An undo point counts for one command only, so the new command needs its own.
    doc.UndoPointModifyShape(__LINE__, &shape, token);
    shape.SetStr(&doc, token, COLUMN_ROUTE_DISTANCE, _T("x"));
    shape.SetInt(&doc, token, COLUMN_SEGMENTS, 3);
    NextCommand();
    EXPECT_TRUE(view.hints.empty()) << "a refused column tells nothing";
    EXPECT_EQ(reports.messages.size(), 2u);

    // This shape was not recorded in the current command, so the setter throws before it changes
    // anything.
    CShape unrecorded(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    EXPECT_AFX_THROW(unrecorded.SetStr(&doc, token, COLUMN_LABEL, _T("x")), CInternalErrorException*);
}

TEST_F(ShapeTest, AppendingKeepsLengthDistancesAndBox)
{
    CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    // An append adds its leg to a length that is valid. Starting from 1e25 there would be nothing
    // to add to, and the cached length could not be checked below.
    shape.UpdateStatsEntireTrack(__LINE__, true); // length 0 rather than stale
    AddSegments(shape, {kOpenLine});
    double dExpected = 0;
    for (size_t i = 1; i < kOpenLine.size(); ++i) {
        dExpected += ReferenceDistance(kOpenLine[i - 1], kOpenLine[i]);
        // Each point holds the sum of the legs up to it. The tolerance of 1e-12 radians is about 6
        // micrometres.
        EXPECT_NEAR(shape.GetPoint(__LINE__, static_cast<int>(i))->GetCumulativeDistance(), dExpected, 1e-12);
    }
    EXPECT_NEAR(shape.GetCachedLength(), dExpected, 1e-12);
    double dMinLat, dMinLon, dMaxLat, dMaxLon;
    shape.GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon);
    EXPECT_EQ(dMinLat, 45.0);
    EXPECT_EQ(dMaxLat, 45.01);
    EXPECT_EQ(dMinLon, 7.0);
    EXPECT_EQ(dMaxLon, 7.03);
    // The points are chained in order.
    const CTrackpointBase* p = shape.GetFirstPoint(__LINE__);
    // The pointer follows the chain while i counts the points. After the step for i = 3 it stands
    // on the last point, which must have no successor.
    for (int i = 1; i < 4; ++i, p = p->GetNextPoint())
        EXPECT_EQ(p->GetNextPoint(), shape.GetPoint(__LINE__, i));
    EXPECT_EQ(p->GetNextPoint(), nullptr);
}

TEST_F(ShapeTest, DeferredAppendsLeaveTheLengthStaleUntilAsked)
{
    CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    // The last argument defers the statistics, so the appends leave the length stale.
    AddSegments(shape, {kOpenLine, {{46.0, 7.0}, {46.0, 7.01}}}, true);
    EXPECT_EQ(shape.GetCachedLength(), 1e25);
    double dExpected = 0;
    for (size_t i = 1; i < kOpenLine.size(); ++i)
        dExpected += ReferenceDistance(kOpenLine[i - 1], kOpenLine[i]);
    // The step into the second part counts a tenth of a millimetre.
    dExpected += 0.0001 / kDistanceSphere;
    dExpected += ReferenceDistance({46.0, 7.0}, {46.0, 7.01});
    // The small step between the parts is about 1.6e-11 radians, more than ten times the
    // tolerance, so the test would fail if it were left out.
    EXPECT_NEAR(shape.GetLength(), dExpected, 1e-12);
    EXPECT_NEAR(shape.GetCachedLength(), dExpected, 1e-12);
    // The whole-shape pass found the elevation range and numbered the points.
    EXPECT_EQ(shape.m_dMinElevation, 100.0);
    EXPECT_EQ(shape.m_dMaxElevation, 110.0);
    // Point indexes count through the whole shape, so the sixth point has index 5 while its
    // segment index is 1.
    EXPECT_EQ(shape.GetPoint(__LINE__, 5)->GetIndex(), 5);
    EXPECT_EQ(shape.GetPoint(__LINE__, 5)->GetSegmentIndex(), 1);
}

TEST_F(ShapeTest, NewSegmentWithoutPointRepeatsTheLastPoint)
{
    CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    AddSegments(shape, {kOpenLine});
    CString strError;
    // No point is given, so the new part starts with a copy of the last one at the same position.
    ASSERT_TRUE(shape.AddPoint(&doc, 0, nullptr, true, 0, false, strError));
    ASSERT_EQ(shape.GetSegmentCount(), 2);
    const CTrackpointBase* pLast = shape.GetPoint(__LINE__, 3);
    const CTrackpointBase* pStart = shape.GetPoint(__LINE__, 4);
    EXPECT_NE(pStart, pLast);
    EXPECT_EQ(pStart->GetLatitude(), pLast->GetLatitude());
    EXPECT_EQ(pStart->GetLongitude(), pLast->GetLongitude());
    EXPECT_EQ(pStart->GetSegmentIndex(), 1);
    // The chain runs on across the boundary between the parts.
    EXPECT_EQ(pLast->GetNextPoint(), pStart);

    CShape empty(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    // An empty shape has no last point to repeat. This is an exception and not a false result,
    // unlike a position that is refused.
    EXPECT_AFX_THROW(empty.AddPoint(&doc, 0, nullptr, true, 0, false, strError), CInternalErrorException*);
}

TEST_F(ShapeTest, RefusedPositionChangesNothing)
{
    CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    AddSegments(shape, {kOpenLine});
    // The constructor takes a latitude above 90 without complaint; the check is made when the
    // point is added.
    CShapepoint outside(&shape, 91.0, 7.0, 1e25);
    // With a new segment requested, the refusal must not leave an empty second part behind.
    for (bool bNewSegment : {false, true}) {
        CString strError;
        EXPECT_FALSE(shape.AddPoint(&doc, 0, &outside, bNewSegment, 0, false, strError));
        EXPECT_FALSE(strError.IsEmpty());
        EXPECT_EQ(shape.GetSegmentCount(), 1);
        EXPECT_EQ(shape.GetPointCount(), 4);
    }
}

TEST_F(ShapeTest, ClosedRule)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<ShapeVertex>> segments;
        bool bClosed;
    };
    const std::vector<ShapeVertex> ring = {{1, 1}, {1, 2}, {2, 2}, {1, 1}};
    // Every part has to be a ring, and two coinciding points do not make one. The comparison is
    // exact: 1.0000000000000002 is the next double above 1, and even that leaves the shape open.
    const Case cases[] = {
        {"one closed ring", {ring}, true},
        {"two closed rings", {ring, {{5, 5}, {5, 6}, {6, 6}, {5, 5}}}, true},
        {"two points that coincide", {{{1, 1}, {1, 1}}}, false},
        {"last point off in the last decimal", {{{1, 1}, {1, 2}, {2, 2}, {1, 1.0000000000000002}}}, false},
        {"a closed ring and an open part", {ring, {{5, 5}, {5, 6}, {6, 6}}}, false},
    };
    for (const Case& c : cases) {
        CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
        AddSegments(shape, c.segments);
        EXPECT_EQ(shape.IsClosed(), c.bClosed) << c.name;
        // IsClosed has stored its answer, so the field is no longer unknown here.
        EXPECT_EQ(shape.m_nClosed, c.bClosed ? kClosedYes : kClosedNo) << c.name;
    }
}

TEST_F(ShapeTest, FilledOnlyWhenClosedAndTheStyleFills)
{
    CShape closed(_T("Lake"), _T("L"), _T("D"), kNoOwnColor);
    AddSegments(closed, {{{1, 1}, {1, 2}, {2, 2}, {1, 1}}});
    CShape open(_T("Lake"), _T("L"), _T("D"), kNoOwnColor);
    AddSegments(open, {{{1, 1}, {1, 2}, {2, 2}}});
    CTestTrackStyle& lake = AddTrackStyle(_T("Lake"), 0xFF0000FF, 0);
    EXPECT_FALSE(closed.IsFilled(&doc));
    // The style is changed without telling the shape, so the fill has to be looked up on each
    // call.
    lake.fill = 3;
    EXPECT_TRUE(closed.IsFilled(&doc));
    EXPECT_FALSE(open.IsFilled(&doc));
}

TEST_F(ShapeTest, ElevationStatsWithinSegmentsOnly)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<ShapeVertex>> segments;
        double dAscent, dDescent;
    };
    // In the first case the steps to and from the unset value are dropped, so the rise from 100 to
    // 110 does not count and only 110 to 105 remains. In the second the drop from 120 to 100 lies
    // between two parts. In the third 5 and 8 make an ascent of 13, and 3 is the descent.
    const Case cases[] = {
        {"unset elevations are skipped", {{{1, 1, 100}, {1, 2, 1e25}, {1, 3, 110}, {1, 4, 105}}}, 0, 5},
        {"no step between parts", {{{1, 1, 100}, {1, 2, 120}}, {{2, 1, 100}, {2, 2, 90}}}, 20, 10},
        {"rises and falls", {{{1, 1, 10}, {1, 2, 15}, {1, 3, 12}, {1, 4, 20}}}, 13, 3},
    };
    for (const Case& c : cases) {
        CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
        AddSegments(shape, c.segments);
        double dTotal = -1, dAscent = -1, dDescent = -1;
        shape.GetElevationStats(dTotal, dAscent, dDescent);
        EXPECT_DOUBLE_EQ(dAscent, c.dAscent) << c.name;
        EXPECT_DOUBLE_EQ(dDescent, c.dDescent) << c.name;
        EXPECT_DOUBLE_EQ(dTotal, c.dAscent + c.dDescent) << c.name;
        EXPECT_DOUBLE_EQ(shape.GetDouble(COLUMN_TRACK_ASCENT), c.dAscent) << c.name;
        EXPECT_DOUBLE_EQ(shape.GetDouble(COLUMN_TRACK_DESCENT), c.dDescent) << c.name;
        // The bare forms (export and sort) are the ascent and the descent too, not the total.
        CString strBareAscent, strBareDescent, strDescent;
        // In the first case the descent equals the total, so only the other two cases can tell
        // them apart.
        FormatElevation(strBareAscent, c.dAscent, false, -1);
        FormatElevation(strBareDescent, c.dDescent, false, -1);
        FormatElevation(strDescent, c.dDescent, true, -1);
        EXPECT_EQ(U8(Column(shape, &doc, COLUMN_TRACK_ASCENT, false)), U8(strBareAscent)) << c.name;
        EXPECT_EQ(U8(Column(shape, &doc, COLUMN_TRACK_DESCENT, false)), U8(strBareDescent)) << c.name;
        EXPECT_EQ(U8(Column(shape, &doc, COLUMN_TRACK_DESCENT, true)), U8(strDescent)) << c.name;
    }
}

TEST_F(ShapeTest, AreaOfRingsWithHoles)
{
    // The rings do not repeat their first corner; the area is computed as if they were closed.
    const std::vector<ShapeVertex> outer = {{40.0, -80.0}, {40.0, -79.9}, {40.1, -79.9}, {40.1, -80.0}};
    const std::vector<ShapeVertex> inner = {{40.02, -79.98}, {40.02, -79.95}, {40.05, -79.95}, {40.05, -79.98}};
    const std::vector<ShapeVertex> beside = {{40.2, -80.0}, {40.2, -79.95}, {40.25, -79.95}, {40.25, -80.0}};
    const std::vector<ShapeVertex> reaching = {{40.05, -79.95}, {40.05, -79.85}, {40.08, -79.85}, {40.08, -79.95}};
    // Measures one ring through its segment, so the expected figures do not depend on how the
    // shape combines its rings.
    const auto ringArea = [&](const std::vector<ShapeVertex>& ring) {
        CShape one(_T("T"), _T("L"), _T("D"), kNoOwnColor);
        AddSegments(one, {ring});
        return one.GetSegment(0)->GetArea(true);
    };
    const double a = ringArea(outer), b = ringArea(inner), c = ringArea(beside), d = ringArea(reaching);
    // A hole without area would make the case with the hole pass even if nothing were subtracted.
    ASSERT_GT(b, 0.0);

    struct Case
    {
        const char* name;
        std::vector<std::vector<ShapeVertex>> segments;
        double dExpected;
    };
    // A later ring is subtracted if it lies within the first one. In reverse order the same two
    // rings are added, as the large one does not fit into the small one. The last ring overlaps
    // the first but reaches to -79.85, past its edge at -79.9, so it is added in full.
    const Case cases[] = {
        {"a hole", {outer, inner}, a - b},
        {"side by side", {outer, beside}, a + c},
        {"a ring whose box is not inside", {inner, outer}, b + a},
        {"a ring reaching beyond the first one's box", {outer, reaching}, a + d},
    };
    for (const Case& k : cases) {
        CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
        AddSegments(shape, k.segments);
        EXPECT_NEAR(shape.GetArea(), k.dExpected, 1e-6) << k.name;
        // The result is kept in the field.
        EXPECT_NEAR(shape.m_dArea, k.dExpected, 1e-6) << k.name;
    }
    CShape notch(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    // A ring that crosses a concave first ring: its box lies inside the first ring's box,
    // one of its corners in the notch.
    AddSegments(notch, {{{40.0, -80.0}, {40.0, -79.9}, {40.1, -79.9}, {40.05, -79.95}, {40.1, -80.0}},
                        {{40.02, -79.98}, {40.02, -79.92}, {40.09, -79.95}}});
    // The top edge dips to 40.05 at longitude -79.95, so the corner at 40.09 is outside the first
    // ring although it is inside its box. Such a ring is neither a hole nor a separate part, and
    // the whole shape gets area 0.
    EXPECT_EQ(notch.GetArea(), 0.0);
}

TEST_F(ShapeTest, TooManyRingsGiveNoArea)
{
    CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    std::vector<std::vector<ShapeVertex>> rings;
    // One ring more than the limit. They start 0.01 degrees apart and are 0.005 high, so they do
    // not overlap and only their number matters.
    for (int i = 0; i < kMaxAreaRings + 1; ++i)
        rings.push_back({{1.0 + 0.01 * i, 1}, {1.0 + 0.01 * i, 1.005}, {1.005 + 0.01 * i, 1.005}});
    AddSegments(shape, rings, true);
    // Beyond the limit the result is 0 and not the sum of the first rings.
    EXPECT_EQ(shape.GetArea(), 0.0);

    CShape fewer(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    // Exactly kMaxAreaRings are left, which is still accepted.
    rings.pop_back();
    AddSegments(fewer, rings, true);
    EXPECT_GT(fewer.GetArea(), 0.0);
}
