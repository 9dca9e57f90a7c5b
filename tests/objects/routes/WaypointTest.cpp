/*
 * Checks waypoints mostly on their own, with a null document and command 0: texts written to
 * columns and read back, label placement, merging by modified time, copying and hover text. Only
 * the routes column needs a real document, because the waypoint's references are looked up there.
 * The last test covers the two shortest lists that the waypoint link can sort.
 */
#include "RouteTestSupport.h"
#include "common/TestSupport.h"

#include "geodesy/TimeUtils.h"
#include "shell/SolvantricMenu.h"

namespace {
// Only the created time and the comment vary. Tests below rely on the fixed position 45, 7, the
// height of 100 and the label "Peak".
CWaypoint MakeWaypoint(double dCreated, const CString& strComment)
{
    return CWaypoint(45, 7, 100.0f, dCreated, -1, _T("Summit"), _T("Peak"), _T("High point"), CString(), strComment);
}
} // namespace

TEST(Waypoint, ACommentThatReadsAsADateGivesTheMissingCreatedTime)
{
    const CWaypoint unset = MakeWaypoint(1e25, _T("2020-05-01 12:00:00"));
    // This check comes first because the comparison below would also hold if parsing failed and
    // both sides were 1e25.
    EXPECT_LT(unset.m_dCreatedTime, 1e25);
    EXPECT_EQ(ParseDateTimeText(_T("2020-05-01 12:00:00")), unset.m_dCreatedTime);
    // A created time that is already set wins over the comment, and the comment itself stays as
    // text.
    const CWaypoint set = MakeWaypoint(1000.0, _T("2020-05-01 12:00:00"));
    EXPECT_EQ(1000.0, set.m_dCreatedTime);
    EXPECT_EQ("2020-05-01 12:00:00", U8(set.m_strGPSComment));
}

TEST(Waypoint, DisplayOnGPSTexts)
{
    struct Case
    {
        const char16_t* text;
        int32_t value;
        const char* shown;
    };
    // Known texts match without regard to case and are shown in one fixed spelling. The third case
    // follows one that stored 2, so its value of 1 was set and not left over.
    const Case cases[] = {
        {u"Symbol Only", 0, "Symbol Only"},
        {u"SYMBOL + COMMENT", 2, "Symbol + Comment"},
        {u"", 1, "Symbol + Name"},
        {u"whatever", 1, "Symbol + Name"},
    };
    CWaypoint w = MakeWaypoint(0, CString());
    for (const Case& c : cases) {
        w.SetStr(nullptr, 0, COLUMN_DISPLAY_ON_GPS, c.text);
        EXPECT_EQ(c.value, w.m_nDisplayOnGPS) << c.shown;
        CString strText;
        w.GetStr(nullptr, COLUMN_DISPLAY_ON_GPS, strText, 0, 0, true);
        EXPECT_EQ(c.shown, U8(strText));
    }
}

TEST(Waypoint, TheURLColumnEditsTheFirstLinkOrMakesOne)
{
    CWaypoint w = MakeWaypoint(0, CString());
    w.SetStr(nullptr, 0, COLUMN_URL, _T("http://example.org/x"));
    ASSERT_EQ(1, w.GetLinks().GetCount());
    EXPECT_EQ("http://example.org/x", U8(w.GetLinks().GetHead()->m_strHref));
    EXPECT_TRUE(w.GetLinks().GetHead()->m_strText.IsEmpty());
    // The second address replaces the first in the same link, so the count stays at 1.
    w.SetStr(nullptr, 0, COLUMN_URL, _T("http://example.org/y"));
    ASSERT_EQ(1, w.GetLinks().GetCount());
    CString strText;
    w.GetStr(nullptr, COLUMN_URL, strText, 0, 0, true);
    EXPECT_EQ("http://example.org/y", U8(strText));
}

TEST(Waypoint, TheRoutesColumnListsEachLegAndMarksMissingRoutes)
{
    CTerraDoc doc;
    CWaypoint* a = AddTestWaypoint(doc, _T("A"), 45, 7);
    CWaypoint* b = AddTestWaypoint(doc, _T("B"), 45.01, 7);
    CRoute* route = AddTestRoute(doc, CString(), _T("Loop"));
    // The waypoint a starts and ends the route, so it holds two references to it and the text
    // names "Loop" twice.
    for (CWaypoint* p : {a, b, a})
        route->AddWaypoint(&doc, 0, p);
    // This route is made for the document but never added to it. The reference given to the
    // waypoint by hand therefore finds no route and is shown as a question mark.
    CRoute gone(&doc, CString(), CString(), CString(), _T("Gone"));
    a->AddRouteReference(&gone, nullptr, 0);
    CString strText;
    a->GetStr(&doc, COLUMN_ROUTES, strText, 0, 0, true);
    EXPECT_EQ("Loop; Loop; ?", U8(strText));
}

TEST(Waypoint, LabelLocationOnEitherOwnCoordinateIsCleared)
{
    CWaypoint w = MakeWaypoint(0, CString());
    double lat = 0, lon = 0;
    w.SetLabelLocation(nullptr, 0, 45.1, 7.1);
    EXPECT_TRUE(w.GetLabelLocation(lat, lon));
    EXPECT_EQ(45.1, lat);
    // Only both coordinates equal to the waypoint's make it "at the waypoint".
    w.SetLabelLocation(nullptr, 0, 45.0, 7.2);
    EXPECT_TRUE(w.GetLabelLocation(lat, lon));
    EXPECT_EQ(7.2, lon);
    // With both coordinates equal to the waypoint's, the label has no place of its own: the getter
    // answers false and the alignment is back at its default.
    w.SetLabelLocation(nullptr, 0, 45.0, 7.0);
    EXPECT_FALSE(w.GetLabelLocation(lat, lon));
    EXPECT_EQ(45.0, lat);
    EXPECT_EQ(kWaypointDefaultAlignment, w.m_nLabelAlignment);
}

TEST(Waypoint, IdentifierFallsBackToTheLabel)
{
    CWaypoint w(45, 7, 0.0f, 0, -1, CString(), _T("Line\r\nbreak"), _T("Desc"), CString(), CString());
    CString strText;
    w.GetIdentifierText(strText, 2);
    // The carriage return and the line feed each become a space, hence the two spaces.
    EXPECT_EQ("Line  break", U8(strText));
    w.GetIdentifierText(strText, 1);
    EXPECT_EQ("Desc", U8(strText));
}

// A source dated 100 is refused by a target dated 200, which keeps its label. The same source is
// accepted once the target's time is 1e25, the mark for unset, and the target then takes over its
// time as well.
TEST(Waypoint, UpdateFromNewerTakesOnlyALaterOrAnyWhenUnset)
{
    CWaypoint target = MakeWaypoint(0, CString());
    CWaypoint source = MakeWaypoint(0, CString());
    source.SetLabel(_T("New"));
    source.SetModifiedTime(100);
    target.SetModifiedTime(200);
    EXPECT_FALSE(target.UpdateFromNewer(&source, nullptr, 0));
    EXPECT_EQ("Peak", U8(target.GetLabel()));
    target.SetModifiedTime(1e25);
    EXPECT_TRUE(target.UpdateFromNewer(&source, nullptr, 0));
    EXPECT_EQ("New", U8(target.GetLabel()));
    EXPECT_EQ(100, target.GetModifiedTime());
}

TEST(Waypoint, ACopyHoldsTheSourcesRouteAndPhotoReferencesWhateverItHeldBefore)
{
    struct Case
    {
        std::vector<int64_t> sourceRoutes, sourcePhotos, targetRoutes, targetPhotos;
    };
    // The third and fourth cases matter most: an empty list in the source must clear what the
    // target held, not leave it. The pair 7, 7 shows that repeated references are kept, as a route
    // may pass a waypoint twice.
    const Case cases[] = {
        {{}, {}, {}, {}},
        {{7, 7}, {9}, {}, {}},
        {{}, {}, {3}, {4, 5}},
        {{1}, {}, {2}, {6}},
    };
    // Only what a case names is given, so that a waypoint without any is one too.
    auto give = [](CWaypoint& w, const std::vector<int64_t>& routes, const std::vector<int64_t>& photos) {
        if (!routes.empty())
            w.SetRouteReferences(routes);
        if (!photos.empty())
            w.ChangePhotoReferences() = photos;
    };
    for (const Case& c : cases) {
        CWaypoint source = MakeWaypoint(0, CString());
        give(source, c.sourceRoutes, c.sourcePhotos);
        CWaypoint target = MakeWaypoint(0, CString());
        give(target, c.targetRoutes, c.targetPhotos);
        target.CopyFrom(&source, false);
        EXPECT_EQ(target.GetRouteReferences(), c.sourceRoutes);
        EXPECT_EQ(target.GetPhotoReferences(), c.sourcePhotos);
        // The copy constructor must carry the references over just as CopyFrom does.
        const CWaypoint copy(source);
        EXPECT_EQ(copy.GetRouteReferences(), c.sourceRoutes);
        EXPECT_EQ(copy.GetPhotoReferences(), c.sourcePhotos);
        // The copies are their own: changing one leaves the source as it was.
        target.ChangePhotoReferences().push_back(99);
        EXPECT_EQ(source.GetPhotoReferences(), c.sourcePhotos);
    }
}

TEST(Waypoint, ZoneHasATextButNoNumber)
{
    const CWaypoint w = MakeWaypoint(0, CString());
    // The zone is refused with an exception as a number, while the elevation is returned as one.
    EXPECT_AFX_THROW(w.GetDouble(COLUMN_ZONE), CNotSupportedException*);
    EXPECT_EQ(100.0, w.GetDouble(COLUMN_ELEVATION));
}

TEST(Waypoint, HoverTextInModeOneWithNothingToSayIsEmpty)
{
    CWaypoint w(45, 7, 0.0f, 0, -1, CString(), _T("P"), CString(), CString(), CString());
    CString strText;
    w.GetHoverText(nullptr, 1, strText);
    // In mode 1 the label alone is not worth a text. Only the description and the attributes add
    // lines, the description first and each attribute as "name = value".
    EXPECT_TRUE(strText.IsEmpty());
    w.m_attributes.SetAt(_T("website"), _T("x"));
    w.m_strDescription = _T("About");
    w.GetHoverText(nullptr, 1, strText);
    EXPECT_EQ("About\r\nwebsite = x", U8(strText));
}

// Sorting more than one payload needs the document's comparator; these need none.
TEST(WaypointLink, EmptyAndSingleListsSortToThemselves)
{
    CWaypointLink end;
    EXPECT_EQ(&end, end.Sort());
    // The null payload is harmless because a single node is never compared with another. Both
    // nodes live on the stack, and the closing one must stay linked behind.
    CWaypointLink single(nullptr);
    CWaypointLink closing;
    single.m_pNext = &closing;
    EXPECT_EQ(&single, single.Sort());
    EXPECT_EQ(&closing, single.m_pNext);
}
