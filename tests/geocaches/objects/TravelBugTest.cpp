/*
 * Checks how a travel bug writes itself as XML in two namespaces, fills table cells, copies itself
 * and renders as HTML. The XML tests write under the fixture's shared parent and collect namespace
 * bits in its mask, so a test that writes both forms replaces the parent and zeroes the mask in
 * between. The bugs are built against a cache on the stack, which is declared first and so
 * outlives them.
 */
#include "GeocacheTestSupport.h"

#include "geodesy/GeocacheCodes.h"

// Unset fields leave out their child elements, but the ref attribute is written even when it is
// empty.
TEST_F(GeocacheXmlTest, TravelBugWithIdOnlyInBothForms)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    CTravelBug bug(&cache);
    bug.SetId(17);
    ASSERT_TRUE(bug.StoreGPX(xml, parent, nullptr, &mask, error));
    EXPECT_EQ("<p><travelbug" + Ns(GPX_NS_BRENMARROW_CACHE) + " id=\"17\" ref=\"\">\r\n</travelbug>\r\n</p>", Xml());
    parent = xml->createElement(u"p");
    mask = 0;
    ASSERT_TRUE(bug.StoreGroundspeakGPX(xml, parent, nullptr, &mask, error));
    EXPECT_EQ("<p><travelbug" + Ns(GPX_NS_GROUNDSPEAK) + " id=\"17\" ref=\"\">\r\n</travelbug>\r\n</p>", Xml());
    EXPECT_EQ(GPX_NS_GROUNDSPEAK, mask);
}

TEST_F(GeocacheXmlTest, FullTravelBugInBothForms)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    CTravelBug bug(&cache);
    bug.SetId(1234);
    bug.m_strReference = _T("TB4D2");
    bug.m_strName = _T("Rubber duck");
    bug.m_strOwner = _T("Quacker");
    // Day(2) is 172800 seconds after the start of 1970, so the element must read 1970-01-03.
    bug.m_dReleased = Day(2);
    bug.m_strOrigin = _T("Pond");
    bug.m_strGoal = _T("Sea");
    bug.m_strAbout = _T("A <small> duck");
    ASSERT_TRUE(bug.StoreGPX(xml, parent, nullptr, &mask, error));
    EXPECT_EQ("<p><travelbug" + Ns(GPX_NS_BRENMARROW_CACHE) +
                  " id=\"1234\" ref=\"TB4D2\">\r\n"
                  "<name>Rubber duck</name>\r\n"
                  "<owner>Quacker</owner>\r\n"
                  "<released>1970-01-03T00:00:00Z</released>\r\n"
                  "<origin>Pond</origin>\r\n"
                  "<goal>Sea</goal>\r\n"
                  "<about>A &lt;small&gt; duck</about>\r\n"
                  "</travelbug>\r\n</p>",
              Xml());
    EXPECT_EQ(GPX_NS_BRENMARROW_CACHE, mask);

    parent = xml->createElement(u"p");
    mask = 0;
    // Of the child elements this form writes only the name; owner, release date, origin, goal and
    // about text stay out.
    ASSERT_TRUE(bug.StoreGroundspeakGPX(xml, parent, nullptr, &mask, error));
    EXPECT_EQ("<p><travelbug" + Ns(GPX_NS_GROUNDSPEAK) +
                  " id=\"1234\" ref=\"TB4D2\">\r\n"
                  "<name>Rubber duck</name>\r\n"
                  "</travelbug>\r\n</p>",
              Xml());
}

TEST_F(GeocacheTest, TravelBugColumnsCopyAndHtml)
{
    CGeocache cache(1.0, 2.0, 1e25, Day(30), nullptr);
    CTravelBug bug(&cache);
    // The bug took its query date when it was constructed, so this later change of the cache must
    // not reach it.
    cache.m_dLastPocketQueryDate = Day(40);
    EXPECT_EQ(Day(30), bug.GetPocketQueryDate());

    CString strText;
    for (int nId : {1, 0x10000}) {
        bug.SetId(nId);
        bug.GetStr(nullptr, 133, strText, 0, 0, false);
        EXPECT_EQ(U8(GeocacheIdToCode(_T("TB"), nId)), U8(strText));
    }
    bug.SetId(1);
    bug.GetStr(nullptr, 133, strText, 0, 0, false);
    EXPECT_EQ("TB1", U8(strText));
    // strText still holds "TB1" here, so an empty result proves that an unset field clears the
    // text.
    bug.GetStr(nullptr, 135, strText, 0, 0, false);
    EXPECT_EQ("", U8(strText));
    bug.m_strGoal = _T("far");
    bug.GetStr(nullptr, 137, strText, 0, 0, false);
    EXPECT_EQ("far", U8(strText));
    EXPECT_TRUE(ThrowsNotSupported([&] { bug.GetDouble(28); }));

    bug.SetArrayIndex(3);
    bug.SetDeleted(true);
    // The copy keeps the content, including the id, query date and deleted flag, but not the place
    // in a document: it has no cache, index -1 and a key of its own.
    CTravelBug copy(bug);
    EXPECT_EQ(nullptr, copy.GetGeocache());
    EXPECT_EQ(-1, copy.GetArrayIndex());
    EXPECT_NE(bug.GetKey(), copy.GetKey());
    EXPECT_EQ(1, copy.GetId());
    EXPECT_EQ(Day(30), copy.GetPocketQueryDate());
    EXPECT_TRUE(copy.IsDeleted());
    EXPECT_EQ("far", U8(copy.m_strGoal));

    bug.m_strName = _T("Duck");
    CString strPage;
    bug.GetHTML(strPage);
    EXPECT_EQ("<a name=\"1\"><p><b><p><a href=\"" + U8(GetGeocachingSiteAddress()) +
                  "/track/details.aspx?tracker=TB1\">Duck</a></p>\r\n",
              U8(strPage));

    // A name from a file is text, never markup.
    bug.m_strName = _T("<b>Duck & \"Co\"</b>");
    // Emptied so that a match can only come from the second call.
    strPage.Empty();
    bug.GetHTML(strPage);
    EXPECT_NE(std::string::npos, U8(strPage).find(">&lt;b&gt;Duck &amp; &quot;Co&quot;&lt;/b&gt;</a>"));
}
