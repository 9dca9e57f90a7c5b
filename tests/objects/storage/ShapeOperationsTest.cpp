/*
 * Exercises the operations on a shape as a whole: closing, interpolation, copying, updating,
 * texts, menu, editing and bearings. The fixture's doc and token take part in the changes, while
 * its shell records posts, menus and links for the checks. A length of 1e25 means stale: an
 * operation that changes the data resets it, and GetLength or UpdateStatsEntireTrack computes it
 * again. Positions along the line are compared with the end only in that pass, so the tests get a
 * valid length before they rely on one.
 */
#include "ShapeTestSupport.h"
#include "common/TestSupport.h"

#include "objects/Segment.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>

namespace {
// A leg north and a leg east whose ends do not meet. The middle vertex has 1e25, an unset
// elevation, so the tests can see how gaps are treated.
const std::vector<ShapeVertex> kTriangle = {{45.0, 7.0, 100}, {45.01, 7.0, 1e25}, {45.01, 7.02, 110}};

// Answers the edit dialogs without opening a window and records which line and template the track
// dialog was given. It registers itself when built and puts the previous presenter back when
// destroyed, so instances have to end in the reverse order of their creation.
class CEditPresenter : public CEditDialogPresenter
{
public:
    // The members are set up in the order of their declaration, so the object registers itself
    // last, when its vectors already exist.
    explicit CEditPresenter(INT_PTR nResult) : m_nResult(nResult), m_pPrevious(SetEditDialogPresenter(this)) {}
    ~CEditPresenter() override { SetEditDialogPresenter(m_pPrevious); }
    INT_PTR ShowEditWaypoint(CDlgEditWaypoint&) override { return IDCANCEL; }
    INT_PTR ShowEditTrack(CDlgEditTrack& dialog) override
    {
        lines.push_back(dialog.m_pLine);
        templates.push_back(dialog.m_nTemplateId);
        return m_nResult;
    }
    INT_PTR ShowEditLink(CDlgEditLink&) override { return IDCANCEL; }

    std::vector<CGeoLineObject*> lines;
    std::vector<UINT> templates;

private:
    INT_PTR m_nResult;
    CEditDialogPresenter* m_pPrevious;
};
} // namespace

TEST_F(ShapeTest, ClosingRepeatsTheFirstPointOnce)
{
    CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    AddSegments(shape, {kTriangle});
    // A change made under a command's token needs the shape recorded for undo first.
    doc.UndoPointModifyShape(__LINE__, &shape, token);
    CString strError;
    ASSERT_TRUE(shape.Close(&doc, token, strError));
    ASSERT_EQ(shape.GetPointCount(), 4);
    const CTrackpointBase* pFirst = shape.GetFirstPoint(__LINE__);
    const CTrackpointBase* pLast = shape.GetPoint(__LINE__, 3);
    // The closing point has to be an object of its own: the first point cannot stand at both ends
    // of the chain.
    EXPECT_NE(pFirst, pLast);
    EXPECT_EQ(pLast->GetLatitude(), pFirst->GetLatitude());
    EXPECT_EQ(pLast->GetLongitude(), pFirst->GetLongitude());
    EXPECT_TRUE(shape.IsClosed());
    // One post tells the views, with the shape's id in lParam.
    ASSERT_EQ(shell.posts.size(), 1u);
    EXPECT_EQ(shell.posts[0].nMessage, WM_ZOLX_UPDATEALLVIEWS);
    EXPECT_EQ(shell.posts[0].wParam, 127u);
    EXPECT_EQ(shell.posts[0].lParam, static_cast<LPARAM>(shape.GetId()));
    EXPECT_TRUE(doc.m_bShapesChanged);
    // The statistics are stale again and come back on demand.
    EXPECT_EQ(shape.GetCachedLength(), 1e25);
    EXPECT_GT(shape.GetLength(), 0.0);

    // Already closed: nothing changes, nothing is posted.
    ASSERT_TRUE(shape.Close(&doc, token, strError));
    EXPECT_EQ(shape.GetPointCount(), 4);
    // The count is still the one from the first call, so the second call posted nothing.
    EXPECT_EQ(shell.posts.size(), 1u);
}

TEST_F(ShapeTest, ClosingWhenTheEndsMeetButTheShapeIsNotClosed)
{
    // Two parts: the first and the last point of the shape coincide, but the first part is
    // not a ring, so the shape is not closed; no point is added, the pass still runs.
    CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    AddSegments(shape, {{{45.0, 7.0}, {45.01, 7.0}}, {{45.01, 7.02}, {45.0, 7.0}}});
    // Distances are in radians, so 1.0 is about 6367 km.
    shape.m_dMarkerDistance = 1.0; // far beyond the shape
    CString strError;
    EXPECT_TRUE(shape.Close(&doc, 0, strError));
    EXPECT_EQ(shape.GetPointCount(), 4);
    EXPECT_EQ(shell.posts.size(), 1u);
    // Only the pass drops a marker, so -1 shows that it ran. The length is stale all the same when
    // Close returns.
    EXPECT_EQ(shape.m_dMarkerDistance, -1.0);
    EXPECT_EQ(shape.GetCachedLength(), 1e25);
}

TEST_F(ShapeTest, ClosingFailsWithoutChangeWhenThePointCannotBeAppended)
{
    CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    AddSegments(shape, {kTriangle});
    // A first point that no append accepts any more.
    shape.GetFirstPoint(__LINE__)->m_dLatitude = 95.0;
    CString strError;
    EXPECT_FALSE(shape.Close(&doc, 0, strError));
    EXPECT_FALSE(strError.IsEmpty());
    EXPECT_EQ(shape.GetPointCount(), 3);
    // The views are not told of a close that failed, as the shape is what it was before.
    EXPECT_TRUE(shell.posts.empty());
}

TEST_F(ShapeTest, InterpolationByDistance)
{
    CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    AddSegments(shape, {kTriangle});
    // The points get their cumulative distances in this pass, and d1 and d2 are read from them.
    shape.UpdateStatsEntireTrack(__LINE__, true);
    const double d1 = shape.GetPoint(__LINE__, 1)->GetCumulativeDistance();
    const double d2 = shape.GetPoint(__LINE__, 2)->GetCumulativeDistance();

    // nResult is the index of the point at or before the distance. bExact tells that the result is
    // a point of the line and not a position between two.
    struct Case
    {
        double dDistance;
        int nResult;
        double dLat, dLon, dEle;
        bool bExact;
    };
    // Halfway along the first leg the latitude is 45.005 and the elevation stays 100, since there
    // is nothing to interpolate towards. Halfway along the second leg the longitude is 7.01 and
    // the elevation is the 110 of the point ahead. Twice the length is clamped to the last point
    // and counts as exact.
    const Case cases[] = {
        {0.0, 0, 45.0, 7.0, 100, true},
        {d1 / 2, 0, 45.005, 7.0, 100, false},        // the next point has no elevation
        {d1, 1, 45.01, 7.0, 110, true},              // the point itself; its own elevation is unset
        {(d1 + d2) / 2, 1, 45.01, 7.01, 110, false}, // this point has none, the next one has
        {d2, 2, 45.01, 7.02, 110, true},
        {d2 * 2, 2, 45.01, 7.02, 110, true},
    };
    for (const Case& c : cases) {
        double dLat = -1, dLon = -1, dEle = -1, dTime = -1, dSpeed = -1, dCumulative = -1, dBearing = -1, dDepth = -1;
        // The flag starts as the opposite of the expected one and the numbers start at -1, so an
        // output that is not written shows up.
        bool bExact = !c.bExact;
        EXPECT_EQ(shape.GetInterpolatedPoint(c.dDistance, &dLat, &dLon, &dEle, &dTime, &bExact, &dSpeed, &dCumulative,
                                             &dBearing, &dDepth),
                  c.nResult)
            << c.dDistance;
        // The tolerance asks for interpolation that is linear in degrees. The middle of the true
        // geodesic on the second leg would lie about 4e-7 degrees further north.
        EXPECT_NEAR(dLat, c.dLat, 1e-9) << c.dDistance;
        EXPECT_NEAR(dLon, c.dLon, 1e-9) << c.dDistance;
        EXPECT_NEAR(dEle, c.dEle, 1e-9) << c.dDistance;
        EXPECT_EQ(bExact, c.bExact) << c.dDistance;
        // Shape points have no time, speed or depth, so these come back unset. Cumulative distance
        // and bearing are 0 here even in the middle of the line.
        EXPECT_EQ(dTime, 1e25);
        EXPECT_EQ(dSpeed, 1e25);
        EXPECT_EQ(dDepth, 1e25);
        EXPECT_EQ(dCumulative, 0.0);
        EXPECT_EQ(dBearing, 0.0);
    }
    double dLat = 5, dLon = 5, dSpeed = 7;
    bool bExact = true;
    // A distance before the start gives -1, a position of 0, 0 and no exact hit. Outputs the
    // caller does not want may be null.
    EXPECT_EQ(
        shape.GetInterpolatedPoint(-0.1, &dLat, &dLon, nullptr, nullptr, &bExact, &dSpeed, nullptr, nullptr, nullptr),
        -1);
    EXPECT_EQ(dLat, 0.0);
    EXPECT_EQ(dLon, 0.0);
    EXPECT_FALSE(bExact);
    EXPECT_EQ(dSpeed, 7.0) << "the speed is left as it was";

    CShape single(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    AddSegments(single, {{{10.0, 20.0, 5}}});
    // With one point there is no leg to interpolate on, so each of these distances lands on that
    // point.
    for (double dDistance : {0.0, 0.5, 3.0}) {
        double dEle = 0;
        EXPECT_EQ(single.GetInterpolatedPoint(dDistance, &dLat, &dLon, &dEle, nullptr, &bExact, nullptr, nullptr,
                                              nullptr, nullptr),
                  0);
        EXPECT_EQ(dLat, 10.0);
        EXPECT_EQ(dLon, 20.0);
        EXPECT_EQ(dEle, 5.0);
        EXPECT_TRUE(bExact);
    }
}

TEST_F(ShapeTest, ThePassDropsLinePositionsBeyondTheEnd)
{
    CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    AddSegments(shape, {kTriangle});
    // Asking for the length runs the pass, so the positions below are set against a current value.
    const double dLength = shape.GetLength();
    shape.m_dMarkerDistance = dLength * 2;
    shape.m_nMarkerIndex = 2;
    shape.m_dLabelDistance = dLength * 1.5;
    shape.m_dSelectionStart = dLength / 2;
    shape.m_nSelectionStartIndex = 1;
    shape.m_dSelectionEnd = dLength * 3;
    shape.m_nSelectionEndIndex = 2;
    // A pass without distances returns false and keeps the positions. This call has to come first,
    // as the next one drops them for good.
    EXPECT_FALSE(shape.UpdateStatsEntireTrack(__LINE__, false)) << "without distances";
    EXPECT_EQ(shape.m_dMarkerDistance, dLength * 2) << "nothing is dropped against a stale length";
    EXPECT_TRUE(shape.UpdateStatsEntireTrack(__LINE__, true));
    EXPECT_EQ(shape.m_dMarkerDistance, -1.0);
    EXPECT_EQ(shape.m_nMarkerIndex, -1);
    EXPECT_EQ(shape.m_dLabelDistance, -1.0);
    // The two ends of the selection are judged separately. The start at half the length keeps its
    // distance and index, the end at three times the length loses both.
    EXPECT_EQ(shape.m_dSelectionStart, dLength / 2);
    EXPECT_EQ(shape.m_nSelectionStartIndex, 1);
    EXPECT_EQ(shape.m_dSelectionEnd, -1.0);
    EXPECT_EQ(shape.m_nSelectionEndIndex, -1);
}

TEST_F(ShapeTest, CopiesTakeTheDataAndThePointsApart)
{
    CShape source(_T("Trail"), _T("L"), _T("D"), 0x123456);
    source.m_attributes.SetAt(_T("website"), _T("http://example.org"));
    // About 640 m, well within the first leg of some 1100 m, so the marker survives the pass that
    // GetLength runs.
    source.m_dMarkerDistance = 0.0001;
    AddSegments(source, {kTriangle, {{46.0, 8.0, 1}, {46.1, 8.0, 2}}});
    const double dLength = source.GetLength();

    // With both flags false the copy gets an id of its own and no marker; with both true it keeps
    // the id and the marker of its source.
    CShape copy(source, false, false);
    EXPECT_NE(copy.GetId(), source.GetId());
    EXPECT_EQ(copy.GetIndex(), -1);
    EXPECT_EQ(copy.GetPointCount(), 0) << "points come with CopyPoints";
    EXPECT_EQ(copy.m_nColor, 0x123456);
    EXPECT_EQ(U8(copy.m_strDescription), "D");
    EXPECT_EQ(copy.m_dMarkerDistance, -1.0) << "no line state";
    CString strValue;
    EXPECT_TRUE(copy.m_attributes.Lookup(_T("website"), strValue));

    CShape withState(source, true, true);
    EXPECT_EQ(withState.GetId(), source.GetId());
    EXPECT_EQ(withState.m_dMarkerDistance, 0.0001);

    CString strError;
    // The index changes after the copy was made, so the 12 found below can only come from
    // CopyPoints.
    source.SetIndex(12);
    ASSERT_TRUE(copy.CopyPoints(&source, strError)) << U8(strError);
    // CopyPoints takes over the id and the index along with the points, so from here on the two
    // shapes cannot be told apart by id.
    EXPECT_EQ(copy.GetId(), source.GetId());
    EXPECT_EQ(copy.GetIndex(), 12);
    ASSERT_EQ(copy.GetSegmentCount(), 2);
    EXPECT_EQ(copy.GetSegment(0)->GetCount(), 3);
    EXPECT_EQ(copy.GetSegment(1)->GetCount(), 2);
    // The length is not copied but marked stale, then computed from the copied points.
    EXPECT_EQ(copy.GetCachedLength(), 1e25);
    EXPECT_DOUBLE_EQ(copy.GetLength(), dLength);
    // Indexes run on across the parts: 0 to 2 are in the first, 3 and 4 in the second. The points
    // have to be separate objects, or a change to one shape would move the other.
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(copy.GetPoint(__LINE__, i), source.GetPoint(__LINE__, i));
        EXPECT_EQ(copy.GetPoint(__LINE__, i)->GetLatitude(), source.GetPoint(__LINE__, i)->GetLatitude());
    }
    // The copy's chain stays within the copy.
    EXPECT_EQ(copy.GetPoint(__LINE__, 2)->GetNextPoint(), copy.GetPoint(__LINE__, 3));

    // Copying again replaces the points.
    ASSERT_TRUE(copy.CopyPoints(&source, strError));
    EXPECT_EQ(copy.GetPointCount(), 5);
}

TEST_F(ShapeTest, UpdateFromANewerCopy)
{
    CShape mine(_T("T"), _T("Mine"), _T("D"), kNoOwnColor);
    AddSegments(mine, {kTriangle});
    mine.SetModifiedTime(1000.0);
    CShape theirs(_T("T2"), _T("Theirs"), _T("D2"), 0x00ABCDEF);
    theirs.m_attributes.SetAt(_T("osm_url"), _T("http://osm.example/1"));
    // About 64 m, which is within the line, so the position is still valid once it is taken over.
    theirs.m_dLabelDistance = 0.00001;

    theirs.SetModifiedTime(999.0);
    // A copy older by one second is refused, and no undo record is made for it.
    EXPECT_FALSE(mine.UpdateFromNewer(&theirs, &doc, token));
    EXPECT_EQ(U8(mine.GetLabel()), "Mine");
    EXPECT_TRUE(doc.GetUndoState()->m_listModifiedShapes.IsEmpty());

    theirs.SetModifiedTime(1001.0);
    // Fills the cached length, so the 1e25 found below shows that the update reset it.
    mine.GetLength();
    EXPECT_TRUE(mine.UpdateFromNewer(&theirs, &doc, token));
    // The update makes its own undo record before it changes anything, so the stored copy still
    // has the old label and the three points.
    ASSERT_EQ(1, doc.GetUndoState()->m_listModifiedShapeCopies.GetCount());
    EXPECT_EQ("Mine", U8(doc.GetUndoState()->m_listModifiedShapeCopies.GetHead()->GetLabel()));
    EXPECT_EQ(3, doc.GetUndoState()->m_listModifiedShapeCopies.GetHead()->GetPointCount());
    EXPECT_EQ(U8(mine.GetLabel()), "Theirs");
    EXPECT_EQ(U8(mine.GetType()), "T2");
    EXPECT_EQ(mine.m_nColor, 0x00ABCDEF);
    EXPECT_EQ(mine.m_dLabelDistance, 0.00001);
    EXPECT_EQ(mine.GetModifiedTime(), 1001.0);
    EXPECT_EQ(mine.m_attributes.GetCount(), 1);
    EXPECT_EQ(mine.GetPointCount(), 3) << "the points stay";
    // The length goes stale although the points stay as they are.
    EXPECT_EQ(mine.GetCachedLength(), 1e25);
    EXPECT_TRUE(doc.m_bShapesChanged);

    // A shape without a modified time always takes the update.
    CShape unset(_T("T"), _T("U"), _T("D"), kNoOwnColor);
    // Both times are unset now. Comparing 1e25 with 1e25 would not find theirs newer, so the
    // missing time of the receiver is a case of its own. Without a document and a token the update
    // still works.
    theirs.SetModifiedTime(1e25);
    EXPECT_TRUE(unset.UpdateFromNewer(&theirs, nullptr, 0));
}

TEST_F(ShapeTest, IdentifierText)
{
    // Choice 0 asks for the label and 1 for the description; if the chosen text is empty, the
    // other one is used. Choices -1 and 2 give the same as 0.
    struct Case
    {
        const char16_t* label;
        const char16_t* description;
        int nChoice;
        std::string expected;
    };
    // Each control character of a line break becomes a blank, so A and B end up two blanks apart.
    const Case cases[] = {
        {u"A\r\nB", u"Desc", 0, "A  B"},
        {u"A\r\nB", u"Desc", 1, "Desc"},
        {u"Label", u"", 1, "Label"},
        {u"", u"Desc", 0, "Desc"},
        {u"Label", u"Desc", -1, "Label"},
        // A shape has no name to choose.
        {u"A\r\nB", u"Desc", 2, "A  B"},
        {u"", u"Desc", 2, "Desc"},
    };
    for (const Case& c : cases) {
        CShape shape(_T("T"), c.label, c.description, kNoOwnColor);
        CString strText;
        shape.GetIdentifierText(strText, c.nChoice);
        EXPECT_EQ(U8(strText), c.expected);
    }
}

TEST_F(ShapeTest, AttributesTextAndViewingOnline)
{
    CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    EXPECT_FALSE(shape.ViewOnline(&doc));
    shape.m_attributes.SetAt(_T("osm_url"), _T("http://osm.example/way/1"));
    shape.m_attributes.SetAt(_T("website"), _T("http://example.org/"));
    // The text starts with content of its own, because the attributes are appended and must not
    // replace it.
    CString strText = _T("x\r\n");
    shape.GetAttributesText(strText);
    EXPECT_EQ(U8(strText), "x\r\nosm_url = http://osm.example/way/1\r\nwebsite = http://example.org/\r\n");
    // With both addresses present the website is opened; osm_url is used only once the website is
    // gone. The recorded links show this order.
    EXPECT_TRUE(shape.ViewOnline(&doc));
    shape.m_attributes.RemoveKey(_T("website"));
    EXPECT_TRUE(shape.ViewOnline(&doc));
    EXPECT_EQ(shell.links, (std::vector<std::string>{"http://example.org/", "http://osm.example/way/1"}));
}

TEST_F(ShapeTest, ShortcutMenu)
{
    CShape a(_T("T"), _T("A"), _T(""), kNoOwnColor), b(_T("T"), _T("B"), _T(""), kNoOwnColor);
    CTypedPtrList<CPtrList, CShape*> selected;
    CShape::DoContextMenu(CPoint(1, 2), selected, true);
    // The list holds plain pointers and deletes nothing, so the two local shapes keep their owner.
    selected.AddTail(&a);
    CShape::DoContextMenu(CPoint(1, 2), selected, false);
    selected.AddTail(&b);
    CShape::DoContextMenu(CPoint(1, 2), selected, false);
    ASSERT_EQ(shell.menus.size(), 3u);
    EXPECT_EQ(shell.menus[0].size(), 4u) << "cancel, undo, redo and a separator only";
    ASSERT_EQ(shell.menus[1].size(), 1u);
    EXPECT_EQ(shell.menus[1][0].nId, 4120u);
    EXPECT_EQ(U8(shell.menus[1][0].strText), "&Delete Shape\tDelete");
    // Two selected shapes change the entry to the plural.
    ASSERT_EQ(shell.menus[2].size(), 1u);
    EXPECT_EQ(U8(shell.menus[2][0].strText), "&Delete Shapes\tDelete");
}

TEST_F(ShapeTest, EditingUsesTheLineDialog)
{
    CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    {
        // Each presenter lives in a block of its own, so it is unregistered before the next one is
        // installed.
        CEditPresenter presenter(IDCANCEL);
        EXPECT_FALSE(shape.Edit(&doc, token));
        EXPECT_FALSE(doc.m_bShapesChanged);
        ASSERT_EQ(presenter.lines.size(), 1u);
        EXPECT_EQ(presenter.lines[0], &shape);
        EXPECT_EQ(presenter.templates[0], IDD_EDIT_LINE);
    }
    {
        CEditPresenter presenter(IDOK);
        // Only the accepted edit changes the shape, so only this half needs an undo record.
        doc.UndoPointModifyShape(__LINE__, &shape, token);
        EXPECT_TRUE(shape.Edit(&doc, token));
        EXPECT_TRUE(doc.m_bShapesChanged);
    }
    EXPECT_TRUE(reports.messages.empty());
}

TEST_F(ShapeTest, BearingAtAPoint)
{
    CShape shape(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    AddSegments(shape, {kTriangle, {{46.0, 8.0}}});
    shape.UpdateStatsEntireTrack(__LINE__, true);
    // The expected bearing comes from GeographicLib, whose azimuth runs from -180 to 180 degrees.
    // It is turned into radians from 0 to 2 pi, so -90 degrees becomes 3/2 pi.
    const auto azimuth = [](const ShapeVertex& a, const ShapeVertex& b) {
        double s12 = 0, azi1 = 0, azi2 = 0;
        GeographicLib::Geodesic::WGS84().Inverse(a.dLat, a.dLon, b.dLat, b.dLon, s12, azi1, azi2);
        const double r = azi1 * M_PI / 180.0;
        return r < 0 ? r + 2 * M_PI : r;
    };
    const double dFirstLeg = azimuth(kTriangle[0], kTriangle[1]);
    // This is the azimuth at the start of the leg. At its end it differs by about 2.5e-4 radians,
    // far more than the tolerance, so the last point must get the bearing from the point before
    // it.
    const double dLastLeg = azimuth(kTriangle[1], kTriangle[2]);
    EXPECT_NEAR(shape.GetBearingAtPoint(shape.GetPoint(__LINE__, 0)), dFirstLeg, 1e-9);
    EXPECT_NEAR(shape.GetBearingAtPoint(shape.GetPoint(__LINE__, 2)), dLastLeg, 1e-9) << "a part's last point";
    // The lone point gets the bearing of the leg from point 1 to point 2, not that of the gap
    // between the two parts.
    EXPECT_NEAR(shape.GetBearingAtPoint(shape.GetPoint(__LINE__, 3)), dLastLeg, 1e-9) << "a lone point in its part";

    CShape single(_T("T"), _T("L"), _T("D"), kNoOwnColor);
    AddSegments(single, {{{1, 1}}});
    EXPECT_EQ(single.GetBearingAtPoint(single.GetFirstPoint(__LINE__)), 0.0);
}

TEST_F(ShapeTest, ShapePointsHaveNoColumns)
{
    CShapepoint point(nullptr, 1.0, 2.0, 3.5);
    EXPECT_EQ(point.GetElevation(), 3.5f);
    CString strText;
    // The points of a shape have no column texts, so even a known column raises an exception. A
    // null source for a copy does so too.
    EXPECT_AFX_THROW(point.GetStr(&doc, COLUMN_LABEL, strText, 0, 0, true), CInternalErrorException*);
    EXPECT_AFX_THROW(CShapepoint(static_cast<const CTrackpointBase*>(nullptr)), CInternalErrorException*);

    // These values are normally the work of the statistics pass. They are set by hand to show that
    // a copy takes them along with the position.
    point.m_dCumulativeDistance = 0.5;
    point.m_nIndex = 4;
    point.m_nSegmentIndex = 2;
    CShapepoint copy(&point);
    EXPECT_EQ(copy.GetLatitude(), 1.0);
    EXPECT_EQ(copy.GetCumulativeDistance(), 0.5);
    EXPECT_EQ(copy.GetIndex(), 4);
    EXPECT_EQ(copy.GetSegmentIndex(), 2);
}
