/*
 * Tests how web links are merged, opened, edited and written as GPX, and how file information
 * becomes a metadata element. The writing tests take the document, parent element and namespace
 * mask from the fixture, call a Store method and mostly compare the entire text, so element order
 * and line breaks matter. The mask gathers a bit for each namespace used and is checked beside the
 * text. Dialogs and the shell are replaced by recorders that need no user.
 */
#include "ObjectDoubles.h"

#include "fileformats/GPXNamespaces.h"
#include "foundation/XMLUtils.h"
#include "objects/FileInfo.h"
#include "objects/WebLink.h"

using namespace MSXML2;

namespace {
class GPXTest : public XmlObjectTest
{};

// Presents every edit dialog by answering nAnswer.
class CAnsweringPresenter : public CEditDialogPresenter
{
public:
    // Installs itself for its lifetime and remembers the presenter it replaced. Instances must end
    // in the reverse order of their creation, or a destroyed one would be put back.
    explicit CAnsweringPresenter(INT_PTR nAnswer) : m_nAnswer(nAnswer), m_pPrevious(SetEditDialogPresenter(this)) {}
    ~CAnsweringPresenter() override { SetEditDialogPresenter(m_pPrevious); }
    INT_PTR ShowEditWaypoint(CDlgEditWaypoint&) override { return m_nAnswer; }
    INT_PTR ShowEditTrack(CDlgEditTrack&) override { return m_nAnswer; }
    INT_PTR ShowEditLink(CDlgEditLink& dialog) override
    {
        shown.push_back(dialog.m_pLink);
        // Only an accepted dialog changes the link, so the text tells whether the OK path was
        // taken.
        if (m_nAnswer == IDOK)
            dialog.m_pLink->m_strText = _T("edited");
        return m_nAnswer;
    }
    // Links shown, in order. They still belong to their list, so these pointers are good for
    // comparing only while the list lives.
    std::vector<CWebLink*> shown;

private:
    INT_PTR m_nAnswer;
    CEditDialogPresenter* m_pPrevious;
};

std::vector<std::string> Hrefs(const CWebLinkList& list)
{
    std::vector<std::string> hrefs;
    // GetNext returns the current link and moves pos on; pos becomes null after the tail, which
    // ends the loop, and an empty list never enters it.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        hrefs.push_back(U8(list.GetNext(pos)->m_strHref));
    return hrefs;
}
} // namespace

// ---- Web links -------------------------------------------------------------------------

TEST_F(GPXTest, MergingAddsOnlyHrefsNotHeldExactly)
{
    CWebLinkList destination, source;
    destination.AddTail(new CWebLink(_T("http://a.example/x"), _T("A")));
    // The same href with another text is skipped, and the link already held keeps its text "A".
    // The comparison is exact, so the next link, differing only in the case of its host, is added.
    source.AddTail(new CWebLink(_T("http://a.example/x"), _T("same href")));
    source.AddTail(new CWebLink(_T("http://A.example/x"), _T("other case")));
    source.AddTail(new CWebLink(_T("photo.jpg"), _T("P"), _T("image/jpeg")));
    CWebLink::MergeLinks(destination, source);
    EXPECT_EQ((std::vector<std::string>{"http://a.example/x", "http://A.example/x", "photo.jpg"}), Hrefs(destination));
    EXPECT_EQ("A", U8(destination.GetHead()->m_strText));
    EXPECT_NE(source.GetTail(), destination.GetTail()); // copies, not the source's links
    EXPECT_EQ("image/jpeg", U8(destination.GetTail()->m_strType));
    // The lists hold plain pointers and each owns its links, so both have to be emptied by
    // DeleteAll. Had the merge shared links instead of copying them, the second call would delete
    // them twice.
    CWebLink::DeleteAll(source);
    CWebLink::DeleteAll(destination);
    EXPECT_TRUE(destination.IsEmpty());
}

TEST_F(GPXTest, OpeningAndEditingGoThroughTheShellAndTheDialog)
{
    CRecordingShell shell;
    CWebLinkList links;
    // With an empty list the result is false and the shell is not asked at all.
    EXPECT_FALSE(CWebLink::OpenFirst(links, nullptr));
    EXPECT_TRUE(shell.links.empty());
    links.AddTail(new CWebLink(_T("http://first.example/")));
    links.AddTail(new CWebLink(_T("http://second.example/")));
    EXPECT_TRUE(CWebLink::OpenFirst(links, nullptr));
    EXPECT_EQ((std::vector<std::string>{"http://first.example/"}), shell.links);

    CWebLink* pLink = links.GetHead();
    {
        // The inner scope removes this presenter before the next one is installed, which keeps
        // their restoring in order.
        CAnsweringPresenter cancel(IDCANCEL);
        EXPECT_FALSE(CWebLink::Edit(pLink, nullptr));
    }
    CAnsweringPresenter ok(IDOK);
    EXPECT_TRUE(CWebLink::Edit(pLink, nullptr));
    EXPECT_EQ("edited", U8(pLink->m_strText));
    // at() throws when no dialog was shown, so a skipped dialog fails the test instead of reading
    // past the end.
    EXPECT_EQ(pLink, ok.shown.at(0));
    CWebLink::DeleteAll(links);
}

TEST_F(GPXTest, HrefsAreWrittenRelativeToTheBases)
{
    // In the first row the folder is cut from the path, "./" takes its place and the space becomes
    // "%20". An address below the base URL loses the base without gaining "./". In the web address
    // with "%4g%a" neither percent sign starts a pair of hex digits, so both are escaped, giving
    // "%254g%25a".
    struct Case
    {
        const char* href;
        const char* folder;
        const char* url;
        const char* written;
    } cases[] = {
        {"/home/u/trips/pics/a b.jpg", "/home/u/trips", "", "./pics/a%20b.jpg"},
        {"D:\\x\\a b.jpg", "C:\\data", "", "D:/x/a%20b.jpg"}, // another drive stays absolute
        {"pics\\a b.jpg", "/home/u/trips", "", "pics/a%20b.jpg"},
        {"http://example.org/gpx/pics/a.jpg", "", "http://example.org/gpx/", "pics/a.jpg"},
        {"http://other.example/a.jpg", "", "http://example.org/gpx/", "http://other.example/a.jpg"},
        // A web address keeps its escapes; what cannot stand in it is escaped. A file's path is
        // encoded whole, "%" too, as its reading decodes it whole.
        {"http://example.org/gpx/a%20b/K%C3%B6ln?q=1%262", "", "http://example.org/gpx/", "a%20b/K%C3%B6ln?q=1%262"},
        {"https://example.org/K\xC3\xB6ln a\tb\"<c>", "", "", "https://example.org/K%C3%B6ln%20a%20b%22%3Cc%3E"},
        {"http://example.org/100%", "", "", "http://example.org/100%25"},
        {"http://example.org/%4g%a", "", "", "http://example.org/%254g%25a"},
        {"mailto:a@example.org?subject=a%20b", "", "", "mailto:a@example.org?subject=a%20b"},
        {"/home/u/trips/100%20 b.txt", "/home/u/trips", "", "./100%2520%20b.txt"},
        {"C:\\x\\a%20b.txt", "D:\\data", "", "C:/x/a%2520b.txt"},
    };
    for (const Case& c : cases) {
        // A fresh parent for each row keeps the links of earlier rows out of the compared text.
        IXMLDOMElementPtr p = xml->createElement(u"p");
        CWebLink link(AfxUtf8ToString(c.href), _T("T"));
        EXPECT_TRUE(link.StoreGPX(xml, p, GPX_NS_GPX11, &mask, AfxUtf8ToString(c.folder), AfxUtf8ToString(c.url)));
        EXPECT_EQ(std::string("<p><link href=\"") + c.written + "\">\r\n<text>T</text>\r\n</link>\r\n</p>", Xml(p))
            << c.href;
    }
}

TEST_F(GPXTest, LinkElementsOfBothVersions)
{
    CWebLink full(_T("http://example.org/a b"), _T("Page"), _T("text/html"));
    // Without an href no link element is written to GPX 1.1, yet the call still reports success.
    // The GPX 1.0 form does keep the text, as a urlname of its own.
    CWebLink textOnly(_T(""), _T("Just text"));
    // The link element is in the overlay namespace but its children are in none, which is why they
    // carry an empty xmlns.
    EXPECT_TRUE(full.StoreGPX(xml, parent, GPX_NS_OVERLAY, &mask, _T(""), _T("")));
    EXPECT_TRUE(textOnly.StoreGPX(xml, parent, GPX_NS_GPX11, &mask, _T(""), _T("")));
    EXPECT_EQ("<p><link" + Ns(GPX_NS_OVERLAY) +
                  " href=\"http://example.org/a%20b\">\r\n"
                  "<text xmlns=\"\">Page</text>\r\n"
                  "<type xmlns=\"\">text/html</type>\r\n"
                  "</link>\r\n</p>",
              Xml());

    // GPX 1.0 has no nested link: address and text become sibling elements, and the content type
    // is dropped.
    IXMLDOMElementPtr old = xml->createElement(u"wpt");
    EXPECT_TRUE(full.StoreGPX10(xml, old, &mask, _T("/base"), _T("http://base/")));
    EXPECT_TRUE(textOnly.StoreGPX10(xml, old, &mask, _T(""), _T("")));
    EXPECT_EQ("<wpt><url>http://example.org/a%20b</url>\r\n<urlname>Page</urlname>\r\n"
              "<urlname>Just text</urlname>\r\n</wpt>",
              Xml(old));
    // One mask runs through all four calls and is added to, not overwritten.
    EXPECT_EQ(GPX_NS_OVERLAY | GPX_NS_GPX11 | GPX_NS_GPX10, mask);
}

// ---- File information ------------------------------------------------------------------

TEST_F(GPXTest, AnUntouchedFileInformationWritesOnlyBoundsAndExtensions)
{
    CFileInfo info;
    EXPECT_GT(info.m_nCopyrightYear, 2000);
    // The minimum lies above the maximum, as in a box that no point has widened yet. The numbers
    // are written as given, without reordering and without an error.
    ASSERT_TRUE(info.StoreGPX(xml, parent, _T(""), _T(""), &mask, 90, 180, -90, -180, error));
    EXPECT_EQ("<p><metadata>\r\n"
              "<bounds minlat=\"90.00000000\" minlon=\"180.00000000\" maxlat=\"-90.00000000\" "
              "maxlon=\"-180.00000000\"/>\r\n"
              "<extensions>\r\n</extensions>\r\n"
              "</metadata>\r\n</p>",
              Xml());
    // An empty extensions element adds no bit for the private namespace.
    EXPECT_EQ(GPX_NS_GPX11, mask);
}

TEST_F(GPXTest, EveryPartOfTheMetadata)
{
    CFileInfo info;
    info.m_strName = _T("Trip");
    info.m_strDescription = _T("Two days");
    info.m_strAuthorName = _T("Ann");
    // The address is split at its first at sign, so the id is "ann" and the rest, second sign
    // included, becomes the domain.
    info.m_strAuthorEmail = _T("ann@mail@example.org");
    info.m_authorLink.m_strHref = _T("http://ann.example/");
    info.m_strCopyrightAuthor = _T("Ann");
    info.m_nCopyrightYear = 2024;
    info.m_strLicense = _T("http://licence.example/");
    info.m_links.AddTail(new CWebLink(_T("http://trip.example/"), _T("Site")));
    info.m_links.AddTail(new CWebLink(_T("/home/u/trips/map.png")));
    // Times are seconds since the start of 1970. Half a second is written with the fraction
    // ".500", while the 60 below gives 00:01:00 without one.
    info.m_dTime = 0.5;
    info.m_strKeywords = _T("hike, lake");
    info.m_dModificationTime = 60;
    info.m_strBaseDirectory = _T("/home/u/trips");
    info.m_strBaseUrl = _T("http://trip.example/");
    // A latitude of 0 alone does not mean "no active point"; with longitude 5 the position is
    // written.
    info.m_dActivePointLatitude = 0;
    info.m_dActivePointLongitude = 5;
    info.m_bUseDocStyle = true;
    // The three legend arrays run in parallel, one index per entry. The empty class produces no
    // element, while type and name do.
    info.m_legendClasses.Add(_T(""));
    info.m_legendTypes.Add(_T("Trail"));
    info.m_legendNames.Add(_T("Trails"));
    // The four numbers are the smallest latitude and longitude, then the largest.
    ASSERT_TRUE(info.StoreGPX(xml, parent, _T("/home/u/trips"), _T(""), &mask, 1, 2, 3, 4, error)) << U8(error);
    const std::string priv = Ns(GPX_NS_PRIVATE);
    EXPECT_EQ("<p><metadata>\r\n"
              "<name>Trip</name>\r\n"
              "<desc>Two days</desc>\r\n"
              "<author>\r\n"
              "<name>Ann</name>\r\n"
              "<email id=\"ann\" domain=\"mail@example.org\"/>\r\n"
              "<link href=\"http://ann.example/\">\r\n</link>\r\n"
              "</author>\r\n"
              "<copyright author=\"Ann\">\r\n"
              "<year>2024</year>\r\n"
              "<license>http://licence.example/</license>\r\n"
              "</copyright>\r\n"
              "<link href=\"http://trip.example/\">\r\n<text>Site</text>\r\n</link>\r\n"
              "<link href=\"./map.png\">\r\n</link>\r\n"
              "<time>1970-01-01T00:00:00.500Z</time>\r\n"
              "<keywords>hike, lake</keywords>\r\n"
              "<bounds minlat=\"1.00000000\" minlon=\"2.00000000\" maxlat=\"3.00000000\" maxlon=\"4.00000000\"/>\r\n"
              "<extensions>\r\n"
              "<time" +
                  Ns(GPX_NS_MODIFIED) +
                  ">1970-01-01T00:01:00Z</time>\r\n"
                  "<base_directory" +
                  priv +
                  ">/home/u/trips</base_directory>\r\n"
                  "<base_url" +
                  priv +
                  ">http://trip.example/</base_url>\r\n"
                  "<active_point" +
                  priv +
                  " lat=\"0.00000000\" lon=\"5.00000000\">\r\n</active_point>\r\n"
                  "<use_doc_style" +
                  priv +
                  ">true</use_doc_style>\r\n"
                  "<legend" +
                  priv +
                  ">\r\n<type>Trail</type>\r\n<name>Trails</name>\r\n</legend>\r\n"
                  "</extensions>\r\n"
                  "</metadata>\r\n</p>",
              Xml());
    EXPECT_EQ(GPX_NS_GPX11 | GPX_NS_MODIFIED | GPX_NS_PRIVATE, mask);
}

TEST_F(GPXTest, AuthorsAndCopyrightsWithoutTheirDetails)
{
    CFileInfo info;
    // Without an at sign the address cannot be split, so no email element appears, but the author
    // element is still written.
    info.m_strAuthorEmail = _T("no-at-sign");
    info.m_strCopyrightAuthor = _T("Bo");
    info.m_nCopyrightYear = 0;
    ASSERT_TRUE(info.StoreGPX(xml, parent, _T(""), _T(""), &mask, 0, 0, 0, 0, error));
    const std::string text = Xml();
    EXPECT_NE(std::string::npos, text.find("<author>\r\n</author>\r\n"));
    EXPECT_NE(std::string::npos, text.find("<copyright author=\"Bo\">\r\n</copyright>\r\n"));
    EXPECT_EQ(std::string::npos, text.find("active_point")); // 0, 0 is no active point
}

TEST_F(GPXTest, AnOutOfRangeBoundFailsTheMetadata)
{
    CFileInfo info;
    // The third number is the largest latitude, and 95 is beyond 90.
    EXPECT_FALSE(info.StoreGPX(xml, parent, _T(""), _T(""), &mask, 1, 2, 95, 4, error));
    EXPECT_EQ("The metadata for this file could not be converted to GPX.  95.000000 is not a valid latitude.",
              U8(error));
    // The bad value is already in the document when the call fails, so a false result leaves
    // partly written metadata under the parent. Callers cannot count on an unchanged tree.
    EXPECT_NE(std::string::npos, Xml().find("maxlat=\"95.00000000\""));
}
