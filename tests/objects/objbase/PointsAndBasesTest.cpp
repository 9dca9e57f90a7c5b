/*
 * Checks point distances and bearings, object identity and copying, importance, and the text
 * columns that points share. Expected distances and bearings come from GeographicLib's WGS84
 * geodesic, scaled from metres to radians. CPlainPoint records its modification notices, so a test
 * can tell whether a setter got as far as announcing a change. Fixtures derived from ObjectTest
 * supply the application object and collect error reports, which the throwing cases count.
 */
#include "ObjectDoubles.h"
#include "common/TestSupport.h"

#include "foundation/Preferences.h"
#include "geodesy/Datum.h"
#include "geodesy/Geodesic.h"
#include "geodesy/Units.h"
#include "objects/GeoPointObject.h"
#include "objects/TrackpointBase.h"
#include "projections/ProjectionEquirectangular.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <set>

namespace {
// Radius in metres that turns geodesic metres into the radians the point methods return, so
// 6366.707019 m becomes 0.001. The tolerance of 1e-10 used below is then about 0.6 mm on the
// ground.
constexpr double kSphere = 6366707.019;

double ReferenceDistance(double lat1, double lon1, double lat2, double lon2)
{
    double s12 = 0;
    GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, s12);
    return s12 / kSphere;
}

// Inverse gives the azimuth at the first point in degrees, negative towards the west. Adding a
// full turn brings it into the range from 0 to 2 pi, so -90 degrees becomes 3 pi / 2.
double ReferenceBearing(double lat1, double lon1, double lat2, double lon2)
{
    double s12 = 0, azi1 = 0, azi2 = 0;
    GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, s12, azi1, azi2);
    const double a = azi1 * M_PI / 180.0;
    return a < 0 ? a + 2 * M_PI : a;
}

// A point object of the tests: the common columns only.
class CPlainPoint : public CGeoPointObject
{
public:
    // The default elevation is the no-value number narrowed to float, which stays finite but is
    // rounded.
    CPlainPoint(double dLat, double dLon, float fEle = static_cast<float>(kNoValue)) : CGeoPointObject(dLat, dLon, fEle)
    {}
    // The document pointer is only stored, never followed, so tests may pass null.
    void SetModified(CTerraDoc* pDoc, int nHint) override { notices.push_back({pDoc, nHint}); }
    // Writes the inherited field directly, so setting up a label adds no notice and needs no undo
    // mark.
    void SetLabel(const CString& s) { m_strLabel = s; }
    void SetTypeText(const CString& s) { m_strType = s; }
    std::vector<std::pair<CTerraDoc*, int>> notices;
};

} // namespace

// ---- Positions and points ---------------------------------------------------------------

TEST(GeoPoint, DistanceAndBearingFromAReference)
{
    // The second pair has a westward azimuth and so needs the shift by a full turn. The last one
    // crosses the 180th meridian, where the short way from 170 to -170 is 20 degrees eastwards.
    struct Case
    {
        double refLat, refLon;
        double lat, lon;
    } cases[] = {
        {47.0, 8.0, 47.5, 8.5},
        {-33.9, 18.4, 51.5, -0.1},
        {0.0, 1e-9, 1.0, 1.0}, // next to 0, 0 is a real reference
        {10.0, 170.0, 11.0, -170.0},
    };
    for (const Case& c : cases) {
        CGeoPoint3d point(c.lat, c.lon, 0.0f);
        EXPECT_NEAR(ReferenceDistance(c.refLat, c.refLon, c.lat, c.lon), point.GetDistanceFrom(c.refLat, c.refLon),
                    1e-10)
            << c.refLat << "," << c.refLon;
        EXPECT_NEAR(ReferenceBearing(c.refLat, c.refLon, c.lat, c.lon), point.GetBearingFrom(c.refLat, c.refLon), 1e-8)
            << c.refLat << "," << c.refLon;
    }
}

TEST(GeoPoint, NoReferenceAndThePointItself)
{
    CGeoPoint3d origin(0.0, 0.0, 0.0f);
    CGeoPoint3d point(12.5, -3.25, 0.0f);
    // Real distances and bearings are not negative, so -1 can stand for "no reference" without
    // being mistaken for a result.
    EXPECT_EQ(-1.0, point.GetDistanceFrom(0.0, 0.0));
    EXPECT_EQ(-1.0, point.GetBearingFrom(0.0, 0.0));
    // 0, 0 is a valid place for the point itself; only as a reference it means none.
    EXPECT_GT(origin.GetDistanceFrom(12.5, -3.25), 0.0);
    EXPECT_EQ(0.0, point.GetBearingFrom(12.5, -3.25));
    EXPECT_EQ(0.0, point.GetDistanceFrom(12.5, -3.25));
}

TEST(GeoPoint, TheFloatElevationKeepsNoValue)
{
    CGeoPoint3d point(1.0, 2.0);
    // 1e25 has no exact float form, so the widened elevation differs from the double constant and
    // a plain comparison would miss it. IsNoValue has to allow for that rounding, yet still accept
    // 9.9e24 as a real number.
    EXPECT_NE(1e25, static_cast<double>(point.GetElevation()));
    EXPECT_TRUE(IsNoValue(point.GetElevation()));
    EXPECT_FALSE(IsNoValue(9.9e24));
}

TEST(GeoBase, TheBaseAnswersNoValueForEveryColumn)
{
    CGeoPoint3d point(1.0, 2.0, 3.0f);
    const CGeoBase& base = point;
    for (int nColumn : {-5, 0, 7, 24, 171, 172, 999})
        EXPECT_EQ(1e25, base.GetDouble(nColumn)) << nColumn;
    // The old text makes the clearing visible: a caller that reuses one string must not be left
    // with the previous column's text.
    CString strText(_T("old"));
    base.GetStr(nullptr, 0, strText, 1.0, 1.0, true);
    EXPECT_TRUE(strText.IsEmpty());
}

TEST(TrackpointBase, StepsToTheNextPoint)
{
    CTrackpointBase a(45.0, 7.0, 100.0f), b(45.01, 7.0, 130.0f), c(45.02, 7.01, 90.0f);
    a.m_pNext = &b;
    b.m_pNext = &c;
    a.m_nSegmentIndex = b.m_nSegmentIndex = 0;
    // b and c are over a kilometre apart but lie in different segments, so the step between them
    // counts as a token 0.0001 m. That is not zero, which keeps a break distinct from the end of
    // the line.
    c.m_nSegmentIndex = 1;
    EXPECT_NEAR(ReferenceDistance(45.0, 7.0, 45.01, 7.0), a.GetDistanceToNext(), 1e-11);
    EXPECT_DOUBLE_EQ(0.0001 / kSphere, b.GetDistanceToNext()); // a segment break
    EXPECT_EQ(0.0, c.GetDistanceToNext());                     // the last point
}

TEST(TrackpointBase, ACopyKeepsTheLinePartUntilRelinked)
{
    CTrackpointBase a(1.0, 2.0, 3.0f), b(4.0, 5.0, 6.0f);
    a.m_pNext = &b;
    a.m_dCumulativeDistance = 0.25;
    a.m_nIndex = 7;
    a.m_nSegmentIndex = 2;
    // The copy still points to a's neighbour and carries a's index and cumulative distance,
    // although b knows nothing of it. Whoever puts the copy into another line has to set these
    // fields anew.
    CTrackpointBase copy(a);
    EXPECT_EQ(1.0, copy.GetLatitude());
    EXPECT_EQ(&b, copy.GetNextPoint());
    EXPECT_EQ(0.25, copy.GetCumulativeDistance());
    EXPECT_EQ(7, copy.GetIndex());
    EXPECT_EQ(2, copy.GetSegmentIndex());
    // Copying a point onto itself must not clear the link first and then read it back empty.
    copy.CopyFrom(copy);
    EXPECT_EQ(&b, copy.GetNextPoint());
}

// ---- Identity and copies ----------------------------------------------------------------

TEST(GeoObject, NewObjectsTakeConsecutiveIdsAndCopiesNeverCollide)
{
    // Peeking does not use up an id: the next object built gets exactly this number.
    const int64_t nFirst = CGeoObject::PeekNextId();
    CPlainPoint a(1, 1), b(2, 2);
    EXPECT_EQ(nFirst, a.GetId());
    EXPECT_EQ(nFirst + 1, b.GetId());

    std::set<int64_t> ids{a.GetId(), b.GetId()};
    // An index other than -1 shows that the copy constructor resets it, while CopyFrom with true
    // below carries the 4 over.
    a.SetIndex(4);
    std::vector<std::unique_ptr<CPlainPoint>> copies;
    for (int i = 0; i < 50; ++i) {
        copies.push_back(std::make_unique<CPlainPoint>(a));
        EXPECT_EQ(-1, copies.back()->GetIndex());
        // insert reports false in second when the id is already in the set, so each copy is
        // checked against both originals and all earlier copies.
        EXPECT_TRUE(ids.insert(copies.back()->GetId()).second) << "id used twice";
    }
    CPlainPoint kept(0, 0);
    // With true the target gives up its own id and takes the source's, so two live objects now
    // share one id.
    kept.CopyFrom(&a, true);
    EXPECT_EQ(a.GetId(), kept.GetId());
    EXPECT_EQ(4, kept.GetIndex());
    EXPECT_EQ(1.0, kept.GetLatitude());
}

TEST(GeoObject, CopyingTakesTheStateButNotTheDrawnBits)
{
    CPlainPoint source(1, 2, 30.0f);
    source.SetLabel(_T("Summit"));
    source.SetTypeText(_T("Peak"));
    source.SetModifiedTime(1000.0);
    source.SetMarked(true);
    source.SetUndoMark(kUndoMarkRecorded);
    // Two bits are set in the source, so the 0 found in the copy is not just what the source held.
    source.SetDrawn(kDrawnSymbol | kDrawnLabel);
    CPlainPoint copy(source);
    EXPECT_EQ("Summit", U8(copy.GetLabel()));
    EXPECT_EQ("Peak", U8(copy.GetType()));
    EXPECT_EQ(1000.0, copy.GetModifiedTime());
    EXPECT_TRUE(copy.IsMarked());
    EXPECT_EQ(kUndoMarkRecorded, copy.GetUndoMark());
    EXPECT_EQ(0, copy.IsDrawn());
    EXPECT_EQ(30.0f, copy.GetElevation());

    // The qualified call picks the base version. A null source gives null back, and copying from
    // itself returns the object.
    EXPECT_EQ(nullptr, copy.CGeoObject::CopyFrom(nullptr, true));
    EXPECT_EQ(&copy, copy.CGeoObject::CopyFrom(&copy, false));
}

class ImportanceTest : public ObjectTest
{};

TEST_F(ImportanceTest, OutOfRangeBecomesZero)
{
    struct Case
    {
        // The ends of int8_t are included; only 0 to 9 are kept, and 10 becomes 0, not 9.
        int8_t in, stored;
    } cases[] = {{10, 0}, {127, 0}, {-1, 0}, {-128, 0}, {9, 9}, {0, 0}, {5, 5}};
    for (const Case& c : cases) {
        CPlainPoint point(1, 1);
        point.SetImportance(nullptr, 0, c.in);
        EXPECT_EQ(c.stored, point.GetImportance()) << int(c.in);
        // One notice is sent per call, even when the value was replaced by 0.
        ASSERT_EQ(1u, point.notices.size());
    }
}

TEST_F(ImportanceTest, AChangeInsideACommandMustHaveBeenRecorded)
{
    CTerraDoc doc;
    CPlainPoint point(1, 1);
    // The point has no undo mark yet, so the change is refused before any notice goes out, and one
    // report is filed.
    EXPECT_AFX_THROW(point.SetImportance(&doc, 12, 4), CInternalErrorException*);
    EXPECT_EQ(1u, reports.size());
    EXPECT_TRUE(point.notices.empty());

    // The same call passes once the mark is set, and the notice carries the command's number 12.
    point.SetUndoMark(kUndoMarkRecorded);
    point.SetImportance(&doc, 12, 4);
    ASSERT_EQ(1u, point.notices.size());
    EXPECT_EQ(12, point.notices[0].second);
    EXPECT_EQ(1u, reports.size());
}

// ---- Common point columns ---------------------------------------------------------------

namespace {
// Records which coordinate part the columns ask for.
class CRecordingProjection : public CProjectionEquirectangular
{
public:
    CRecordingProjection() : CProjectionEquirectangular(GetDatumWGS84(), kLatLonStyleDD) {}
    bool FormatXY(CString& strText, double, double, bool bForDisplay, int) override
    {
        // The plus sign shows that the display flag reached the projection.
        strText = bForDisplay ? _T("xy+") : _T("xy");
        return true;
    }
    void FormatXYEx(CString& strText, double, double, bool, int nColumn, int) override
    {
        strText.Format(_T("part %d"), nColumn);
    }
};

// The projection source is a plain function without state, so it reaches the test's local
// projection through this pointer.
CRecordingProjection* g_pRecordingProjection = nullptr;
CProjection* RecordingSource()
{
    return g_pRecordingProjection;
}
} // namespace

class PointColumnTest : public ObjectTest
{};

TEST_F(PointColumnTest, TextsOfTheCommonColumns)
{
    CPlainPoint point(47.0, 8.0);
    point.SetLabel(_T("Big Rock"));
    point.SetTypeText(_T("Boulder"));
    CString strText;
    // The reference passed below is 0, 0, which means no active point: distance and bearing read
    // "N/A" with units and a zero-padded number without them.
    struct Case
    {
        int column;
        bool withUnits;
        const char* expected;
    } cases[] = {
        {COLUMN_LABEL, true, "Big Rock"},
        {COLUMN_TYPE, false, "Boulder"},
        {COLUMN_ELEVATION, true, ""}, // no elevation
        {COLUMN_MODIFIED, true, ""},  // never modified
        {COLUMN_DISTANCE_TO_ACTIVE_POINT, true, "N/A"},
        {COLUMN_DISTANCE_TO_ACTIVE_POINT, false, "0000.0000"},
        {COLUMN_BEARING, true, "N/A"},
        {COLUMN_BEARING, false, "0000.0000"},
    };
    for (const Case& c : cases) {
        point.GetStr(nullptr, c.column, strText, 0.0, 0.0, c.withUnits);
        EXPECT_EQ(c.expected, U8(strText)) << c.column << " " << c.withUnits;
    }
}

TEST_F(PointColumnTest, CoordinateColumnsAskTheDefaultProjectionForTheirPart)
{
    CRecordingProjection projection;
    g_pRecordingProjection = &projection;
    const DefaultProjectionSource previous = SetDefaultProjectionSource(&RecordingSource);
    CPlainPoint point(47.0, 8.0);
    CString strText;
    point.GetStr(nullptr, COLUMN_COORDINATES, strText, 0, 0, true);
    EXPECT_EQ("xy+", U8(strText));
    // The loop relies on the coordinate columns being numbered consecutively from COLUMN_LATITUDE
    // to COLUMN_Y.
    for (int nColumn = COLUMN_LATITUDE; nColumn <= COLUMN_Y; ++nColumn) {
        point.GetStr(nullptr, nColumn, strText, 0, 0, false);
        EXPECT_EQ("part " + std::to_string(nColumn), U8(strText));
    }
    // The source must be put back before the local projection goes out of scope, or later tests
    // would format through a dead object.
    SetDefaultProjectionSource(previous);
    g_pRecordingProjection = nullptr;
}

TEST_F(PointColumnTest, ColumnsNoPointAnswersThrow)
{
    CPlainPoint point(47.0, 8.0);
    CString strText;
    for (int nColumn : {2, 5, 15, 22, 31, 46, 172}) {
        try {
            point.GetStr(nullptr, nColumn, strText, 0, 0, true);
            ADD_FAILURE() << nColumn << " answered";
        } catch (CNotSupportedException* e) {
            // MFC exceptions are thrown as pointers, and the handler that ends one has to delete
            // it.
            e->Delete();
        }
    }
}

TEST_F(PointColumnTest, QuickFindMatchesWordStarts)
{
    CPlainPoint point(47.0, 8.0);
    point.SetLabel(_T("Big Rock Falls"));
    // Case is ignored, but the text must begin a word: "rock" finds "Rock", while "ock" inside it
    // does not count.
    EXPECT_TRUE(point.QuickFindMatch(nullptr, COLUMN_LABEL, _T("rock"), 0, 0));
    EXPECT_FALSE(point.QuickFindMatch(nullptr, COLUMN_LABEL, _T("ock"), 0, 0));
    EXPECT_FALSE(point.QuickFindMatch(nullptr, COLUMN_TYPE, _T("rock"), 0, 0));
    EXPECT_AFX_THROW(point.QuickFindMatch(nullptr, COLUMN_NONE, _T("rock"), 0, 0), CInternalErrorException*);
    EXPECT_EQ(1u, reports.size());
}
