// A track or shape as an SVG path: projected points, refused ones left out, the line break
// after every eighth step and the closing "z".

#include "objects/Shape.h"
#include "objects/Shapepoint.h"
#include "objects/tracks/TrackTestSupport.h"

#include <gtest/gtest.h>

using namespace MSXML2;

namespace {

// Metres on a plane: x east, y south; a point north of 10 degrees is off the map.
bool ProjectTestPlane(void* pUserData, double dLatitude, double dLongitude, double* pX, double* pY)
{
    // Counted before the latitude check, so a refused point counts as a call too.
    ++*static_cast<int*>(pUserData);
    // The outputs stay unwritten for a refused point, so a caller may use them only when this
    // returns true.
    if (dLatitude > 10.0)
        return false;
    *pX = dLongitude * 1000.0;
    *pY = -dLatitude * 1000.0;
    return true;
}

// Joins the track fixture with an XML document whose root is "svg"; each test compares the whole
// document as text.
class TrackSVGTest : public TrackTest, protected XmlWriterFixture
{
protected:
    void SetUp() override
    {
        TrackTest::SetUp();
        StartDocument(u"svg");
    }

    // Writes one line into the current document and returns all of its XML, so a second call in
    // one test needs a new StartDocument first. EXPECT_TRUE is used because gtest's ASSERT macros
    // cannot return from a function with a result.
    std::string Stored(CTrackShapeBase& line, const CString& strId, const CString& strClass)
    {
        m_nCalls = 0;
        EXPECT_TRUE(CTrack::StoreSVG(&line, xml, parent, ProjectTestPlane, &m_nCalls, strId, strClass, &mask));
        return Xml();
    }

    int m_nCalls = 0;
};

TEST_F(TrackSVGTest, TrackPathSkipsRefusedPointsAndBreaksAfterEveryEighthStep)
{
    CTrack track(_T("Ridge"), CString(), CString(), CString(), kNoOwnColor);
    std::vector<PointRow> points;
    for (int i = 0; i < 11; ++i)
        points.push_back({0.001 * i, 0.002 * i});
    // The refused row lies inside the first segment, which holds rows 0 to 5; the other six form
    // the second.
    points.insert(points.begin() + 3, PointRow{45.0, 7.0});
    Fill(track, {{points.begin(), points.begin() + 6}, {points.begin() + 6, points.end()}});

    // Steps are relative to the last point drawn: around the refused row the path goes from x 4, y
    // -2 to x 6, y -3, again "2.000 -1.000". The start reads "-0.000" because negating latitude 0
    // gives a negative zero.
    EXPECT_EQ(Stored(track, _T("trk1"), _T("track")),
              "<svg><path id=\"trk1\" class=\"track\" d=\"M 0.000 -0.000 l 2.000 -1.000 2.000 -1.000 "
              "2.000 -1.000 2.000 -1.000&#13;&#10;2.000 -1.000 2.000 -1.000 2.000 -1.000 2.000 -1.000 "
              "2.000 -1.000 2.000 -1.000 \"/>\r\n</svg>");
    EXPECT_EQ(m_nCalls, 12) << "every point is offered, across the segment break";
}

TEST_F(TrackSVGTest, ClosedShapeEndsItsPath)
{
    CShape shape(CString(), _T("Pond"), CString(), kNoOwnColor);
    CString strError;
    const PointRow corners[] = {{0.0, 0.0}, {0.0, 0.004}, {0.003, 0.004}, {0.0, 0.0}};
    for (const PointRow& r : corners)
        ASSERT_TRUE(shape.AddPoint(nullptr, 0, new CShapepoint(&shape, r.dLat, r.dLon, kNoValue),
                                   shape.GetPointCount() == 0, 4, false, strError))
            << U8(strError);
    // The last corner repeats the first, which closes the shape; the path keeps the step back,
    // "-4.000 3.000", before its "z".
    ASSERT_TRUE(shape.IsClosed());

    EXPECT_EQ(Stored(shape, _T("a"), _T("area")),
              "<svg><path id=\"a\" class=\"area\" d=\"M 0.000 -0.000 l 4.000 0.000 0.000 -3.000 -4.000 3.000 z\"/>"
              "\r\n</svg>");
}

// A line without points counts as closed, but a path may not begin with its "z".
TEST_F(TrackSVGTest, LineWithNothingDrawnGivesAnEmptyPath)
{
    CTrack track(_T("Empty"), CString(), CString(), CString(), kNoOwnColor);
    EXPECT_EQ(Stored(track, _T("e"), _T("track")), "<svg><path id=\"e\" class=\"track\" d=\"\"/>\r\n</svg>");
    EXPECT_EQ(m_nCalls, 0);

    CShape shape(CString(), _T("Off the map"), CString(), kNoOwnColor);
    CString strError;
    // Closed like the pond, but every latitude is above 10, so all points are refused and no "M"
    // is written.
    for (const PointRow& r : {PointRow{20.0, 0.0}, PointRow{20.0, 1.0}, PointRow{21.0, 0.0}, PointRow{20.0, 0.0}})
        ASSERT_TRUE(shape.AddPoint(nullptr, 0, new CShapepoint(&shape, r.dLat, r.dLon, kNoValue),
                                   shape.GetPointCount() == 0, 4, false, strError));
    // Starts afresh, or the track's path would still be in the text compared below.
    StartDocument(u"svg");
    EXPECT_EQ(Stored(shape, _T("o"), _T("area")), "<svg><path id=\"o\" class=\"area\" d=\"\"/>\r\n</svg>");
}

} // namespace
