// The waypoints and routes a save writes as text are byte for byte the serialized trees the
// DOM writers build of them, with the same namespaces, results and error texts; and the text
// writer on its own writes what the serializer writes of the same calls.

#include "common/XmlWriterFixture.h"
#include "fileformats/GPXReaderSupport.h"
#include "fileformats/WaypointGPXWriter.h"
#include "foundation/MathConstants.h"
#include "foundation/XMLElementWriter.h"
#include "geocaches/GeocacheLog.h"
#include "geocaches/TravelBug.h"
#include "objects/Leg.h"
#include "styles/RouteStyle.h"
#include "styles/WaypointStyle.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace MSXML2;

namespace {

// Everything one run of a writer gives back. Equality takes in all four fields, so two runs with
// the same text still differ if one reported another namespace mask or error.
struct Written
{
    bool bOk = false;
    std::string text;
    DWORD dwNamespaces = 0;
    std::string error;

    friend bool operator==(const Written& a, const Written& b)
    {
        return a.bOk == b.bOk && a.text == b.text && a.dwNamespaces == b.dwNamespaces && a.error == b.error;
    }
};

// GoogleTest finds this by its name and argument type and prints a failed comparison with it;
// otherwise the report would show the struct as raw bytes.
void PrintTo(const Written& w, std::ostream* os)
{
    *os << (w.bOk ? "ok" : "failed") << " ns=" << w.dwNamespaces << " error=\"" << w.error << "\"\n" << w.text;
}

class GPXTextWriterTest : public ::testing::Test, protected XmlWriterFixture
{
protected:
    // What write(writer) gives through both ends: the element the DOM writer made, serialized,
    // and the text writer's text.
    Written ThroughTheTree(const std::function<bool(CXMLElementWriter&, DWORD*, CString&)>& write)
    {
        // Each way starts its own document, so nothing the other way added to the tree can be seen
        // in this one.
        StartDocument();
        Written w;
        CString strError;
        CXMLDomElementWriter out(xml, parent);
        w.bOk = write(out, &w.dwNamespaces, strError);
        // Without a first element the text stays empty, which ExpectSameBothWays reports.
        if (out.GetFirstElement())
            w.text = Xml(out.GetFirstElement());
        w.error = U8(strError);
        return w;
    }
    Written AsText(const std::function<bool(CXMLElementWriter&, DWORD*, CString&)>& write)
    {
        StartDocument();
        Written w;
        CString strError;
        // This writer puts its output straight into w.text, so there is no tree to serialize
        // afterwards.
        CXMLTextElementWriter out(xml, w.text);
        w.bOk = write(out, &w.dwNamespaces, strError);
        w.error = U8(strError);
        return w;
    }
    // Runs the same callback once through each writer. It must therefore leave the written object
    // as it found it, or the second run would see other data. Success is compared but not
    // demanded: a case that fails alike in both ways passes.
    void ExpectSameBothWays(const std::function<bool(CXMLElementWriter&, DWORD*, CString&)>& write)
    {
        const Written tree = ThroughTheTree(write);
        const Written text = AsText(write);
        // Two empty texts would be equal too; this keeps a callback that writes nothing from
        // passing unnoticed.
        EXPECT_FALSE(tree.text.empty());
        EXPECT_EQ(text, tree);
    }

    // Gives a waypoint with a label and a position and little else, so that each test adds just
    // what it is about. The raw pointer goes into a unique_ptr or, for the route's points, to the
    // document.
    static CWaypoint* NewWaypoint(const CString& strLabel, double dLat = 47.25, double dLon = 8.5)
    {
        return new CWaypoint(dLat, dLon, static_cast<float>(kNoValue), kNoValue, -1, CString(), strLabel, CString(),
                             CString(), CString());
    }

    CTerraDoc doc;
};

TEST_F(GPXTextWriterTest, EveryKindOfWaypointIsTheSameTextAsItsTree)
{
    CGPXWaypointWriter writer;
    // The name is the type that the case "the style's label" sets; no other case has a type naming
    // a style of this document.
    auto* pStyle = new CWaypointStyle;
    pStyle->SetName(_T("Summit"));
    ASSERT_TRUE(doc.AddWaypointStyle(pStyle));
    doc.m_fileInfo.m_bUseDocStyle = true;
    // Made before the cases because one of them needs its id. The block ends the transaction
    // before anything is written.
    CPhoto* pPhoto = new CPhoto(_T("/photos/peak.jpg"));
    {
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        doc.PhotoAdd(__LINE__, pPhoto, command.GetToken());
    }

    // setUp is a std::function rather than a plain function pointer because the photo case
    // captures pPhoto.
    struct Case
    {
        const char* name;
        std::function<void(CWaypoint&)> setUp;
    };
    const Case cases[] = {
        {"position only", [](CWaypoint&) {}},
        {"every text, with what XML escapes and cannot hold",
         [](CWaypoint& w) {
             // Holds all five characters that XML has predefined entities for: ampersand, both
             // angle brackets and both quotes.
             w.m_strGPSName = _T("A & B <c> \"d\" 'e'");
             // A parser reads CR LF and a lone CR as LF unless they are written as references, and
             // XML 1.0 has no way at all to hold the character 1.
             w.m_strGPSComment = _T("line\r\nbreak, lone\rreturn, tab\tand \x01 control");
             // In UTF-8 the first three special characters take 2, 3 and 4 bytes. The lone
             // surrogate has no valid encoding, and U+FFFE is outside the characters XML allows.
             w.m_strDescription = u"caf\u00e9 \u20ac \U0001F600 lone \xD800 surrogate \uFFFE";
             w.m_fElevation = 412.25f;
             w.m_dCreatedTime = 1600000000.5;
             w.SetType(_T("Peak & Pass"));
         }},
        {"links, the first with a type",
         [](CWaypoint& w) {
             w.AddLink(new CWebLink(_T("http://a.example/one?x=1&y=2"), _T("One"), _T("text/html")));
             w.AddLink(new CWebLink(_T("http://a.example/two"), _T("Two")));
         }},
        {"a photo of the document, named twice",
         [&](CWaypoint& w) {
             pPhoto->SetWaypointId(w.GetId(), nullptr, 0);
             // The same id goes in twice, so both ways have to treat the duplicate alike.
             w.ChangePhotoReferences().push_back(pPhoto->GetId());
             w.ChangePhotoReferences().push_back(pPhoto->GetId());
         }},
        {"a label at its own position, data and a modification time",
         [](CWaypoint& w) {
             w.SetLabel(_T("Gate <1>"));
             // Differs from the waypoint's own 47.25 and 8.5, so a label written at the waypoint's
             // position could not be mistaken for one at its own.
             w.m_dLabelLatitude = 47.5;
             w.m_dLabelLongitude = 8.75;
             w.m_attributes.SetAt(_T("colour"), _T("red & blue"));
             w.m_attributes.SetAt(_T("empty"), _T(""));
             w.SetModifiedTime(1600000000.0);
         }},
        {"the style's label",
         [](CWaypoint& w) {
             w.SetType(_T("Summit"));
             w.SetLabel(_T("Top"));
         }},
        {"Garmin data",
         [](CWaypoint& w) {
             w.m_dProximity = 100.0 / 6366707.019;
             w.m_dTemperature = 21.5;
             w.m_dDepth = 3.456;
             w.m_strAddress = _T("1 High St");
             w.m_strPostalCode = _T("8000");
             w.m_strPhoneNumber = _T("+41 1");
             w.m_nDisplayOnGPS = DISPLAY_SYMBOL_AND_COMMENT;
         }},
        {"a latitude out of range fails with its text", [](CWaypoint& w) { w.m_dLatitude = 95.0; }},
    };
    for (const Case& c : cases) {
        // A new waypoint for each case keeps one case's changes out of the next.
        std::unique_ptr<CWaypoint> pWaypoint(NewWaypoint(_T("Hut")));
        c.setUp(*pWaypoint);
        // Two element kinds, each saved and sent, make four comparisons, and GPX 1.0 below adds a
        // fifth: 40 for the eight cases.
        for (int nKind : {WAYPOINT_ELEMENT_WPT, WAYPOINT_ELEMENT_RTEPT})
            for (bool bSend : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (nKind == WAYPOINT_ELEMENT_RTEPT ? ", rtept" : ", wpt") +
                             (bSend ? ", sent" : ", saved"));
                ExpectSameBothWays([&](CXMLElementWriter& out, DWORD* pdwNamespaces, CString& strError) {
                    return writer.WriteGPX(*pWaypoint, out, CString(), CString(), &doc, pdwNamespaces, nKind, bSend,
                                           strError);
                });
            }
        // WriteGPX10 takes no send flag, so one run for each case is enough here.
        SCOPED_TRACE(std::string(c.name) + ", GPX 1.0");
        ExpectSameBothWays([&](CXMLElementWriter& out, DWORD* pdwNamespaces, CString& strError) {
            return writer.WriteGPX10(*pWaypoint, out, CString(), CString(), &doc, pdwNamespaces, WAYPOINT_ELEMENT_WPT,
                                     strError);
        });
    }
}

TEST_F(GPXTextWriterTest, AGeocacheWithLogsAndTravelBugsIsTheSameTextAsItsTree)
{
    CGPXWaypointWriter writer;
    CGeocache cache(-41.0, 174.0, 1714557600.0, 1714557600.0, nullptr);
    cache.m_nCacheId = 1000;
    cache.m_strName = _T("Old Oak & Ash");
    cache.m_strHint = _T("Haqre gur <ebbg>");
    cache.SetLabel(_T("Oak"));
    cache.m_owner = CGeocacheUser{12, _T("Ann & Co")};
    cache.m_strShortDescription = _T("<b>short</b>");
    cache.m_bShortDescriptionIsHTML = true;
    cache.m_strLongDescription = _T("long\r\ntext");
    cache.m_strNotes = _T("Mine");
    cache.m_nRating = 4;
    cache.m_bToDo = true;
    cache.m_nPuzzleState = 2;
    cache.m_dLastPocketQueryDate = 1714557600.0;
    // This log has a time, a finder and items taken and left; the second one below has none of
    // these but is encoded and has a position, so between them the optional parts are met both
    // present and absent.
    auto* pLog = new CGeocacheLog(&cache);
    pLog->SetLogId(77);
    pLog->SetTimestamp(1714557600.0, nullptr, 0);
    pLog->SetFinder(CGeocacheUser{9, _T("Bob")}, nullptr, 0);
    pLog->SetTexts(_T("Found it\r\nthanks"), _T("Found it\r\nthanks"));
    pLog->GetTookItems().AddTail(_T("Coin"));
    pLog->GetLeftItems().AddTail(_T("Toy <1>"));
    ASSERT_TRUE(cache.AddLog(pLog, false, nullptr, 0));
    auto* pEncoded = new CGeocacheLog(&cache);
    pEncoded->SetLogId(78);
    pEncoded->SetTexts(_T("Under the [root]"), _T("Under the [root]"));
    pEncoded->SetEncoded(true);
    pEncoded->SetLogPosition(-41.001, 174.002);
    ASSERT_TRUE(cache.AddLog(pEncoded, false, nullptr, 0));
    auto* pBug = new CTravelBug(&cache);
    pBug->SetId(5);
    pBug->m_strReference = _T("TB5");
    ASSERT_TRUE(cache.AddTravelBug(pBug, false, nullptr, 0));
    // The cache is built once and written six times, two ways for each of sent, saved and GPX 1.0.
    for (bool bSend : {false, true}) {
        SCOPED_TRACE(bSend ? "sent" : "saved");
        ExpectSameBothWays([&](CXMLElementWriter& out, DWORD* pdwNamespaces, CString& strError) {
            return writer.WriteGPX(cache, out, CString(), CString(), &doc, pdwNamespaces, WAYPOINT_ELEMENT_WPT, bSend,
                                   strError);
        });
    }
    SCOPED_TRACE("GPX 1.0");
    ExpectSameBothWays([&](CXMLElementWriter& out, DWORD* pdwNamespaces, CString& strError) {
        return writer.WriteGPX10(cache, out, CString(), CString(), &doc, pdwNamespaces, WAYPOINT_ELEMENT_WPT, strError);
    });
}

TEST_F(GPXTextWriterTest, ARouteWithItsPointsIsTheSameTextAsItsTree)
{
    auto* pStyle = new CRouteStyle;
    // The same word is passed to the CRoute constructor below, so the route refers to a style the
    // document has.
    pStyle->SetName(_T("Hike"));
    ASSERT_TRUE(doc.AddRouteStyle(pStyle));
    doc.m_fileInfo.m_bUseDocStyle = true;
    CWaypoint* pStart = NewWaypoint(_T("Start"), 46.5, 7.5);
    CWaypoint* pPass = NewWaypoint(_T("Pass & col"), 46.55, 7.55);
    // Valid for now, so that the comparisons of whole routes include it; its longitude is spoiled
    // further down, and its label is what the error is searched for.
    CWaypoint* pBad = NewWaypoint(_T("Beyond"), 46.6, 7.6);
    CRoute* pRoute = new CRoute(&doc, _T("Over the pass"), _T("Day <one>"), _T("Hike"), _T("Pass route"));
    {
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        for (CWaypoint* p : {pStart, pPass, pBad})
            doc.WaypointAdd(__LINE__, p, command.GetToken());
        pRoute->AddWaypoint(&doc, 0, pStart);
        pRoute->AddWaypoint(&doc, 0, pPass);
        // The start is visited a second time: the route has four points but only three waypoints.
        pRoute->AddWaypoint(&doc, 0, pStart);
        pRoute->AddWaypoint(&doc, 0, pBad);
        pRoute->AddWebLink(&doc, command.GetToken(), new CWebLink(_T("http://a.example/route"), _T("Route")));
        doc.RouteAdd(__LINE__, pRoute, command.GetToken(), FALSE);
    }
    for (bool bSend : {false, true}) {
        SCOPED_TRACE(bSend ? "sent" : "saved");
        ExpectSameBothWays([&](CXMLElementWriter& out, DWORD* pdwNamespaces, CString& strError) {
            return pRoute->WriteGPX(out, CString(), CString(), &doc, pdwNamespaces, bSend, strError);
        });
    }
    ExpectSameBothWays([&](CXMLElementWriter& out, DWORD* pdwNamespaces, CString& strError) {
        return pRoute->WriteGPX10(out, CString(), CString(), &doc, pdwNamespaces, strError);
    });

    // A point that cannot be written fails the route with the same text both ways.
    pBad->m_dLongitude = 200.0;
    // The two ways are called one by one because only the result and the error are compared here,
    // not the text written before the point failed.
    const Written tree = ThroughTheTree([&](CXMLElementWriter& out, DWORD* pdwNamespaces, CString& strError) {
        return pRoute->WriteGPX(out, CString(), CString(), &doc, pdwNamespaces, false, strError);
    });
    const Written text = AsText([&](CXMLElementWriter& out, DWORD* pdwNamespaces, CString& strError) {
        return pRoute->WriteGPX(out, CString(), CString(), &doc, pdwNamespaces, false, strError);
    });
    EXPECT_FALSE(text.bOk);
    EXPECT_EQ(text.error, tree.error);
    // The error has to name the waypoint at fault; equal but unspecific texts would not do.
    EXPECT_NE(text.error.find("Beyond"), std::string::npos) << text.error;
}

// Calls no object writer makes today, so that a writer added later can count on them.
TEST_F(GPXTextWriterTest, TheTextWriterWritesWhatTheSerializerWritesOfTheSameCalls)
{
    ExpectSameBothWays([](CXMLElementWriter& out, DWORD* pdwNamespaces, CString&) {
        out.BeginElement(pdwNamespaces, GPX_NS_GPX11, _T("outer"));
        // The attribute b is set, then a, then b again. In the DOM the second value replaces the
        // first, so a text writer cannot simply append each attribute as it comes.
        out.SetAttribute(_T("b"), _T("2 > 1 & \"q\""));
        out.SetAttribute(_T("a"), _T("first"));
        out.SetAttribute(_T("b"), _T("replaced"));
        // A parser turns literal line breaks and tabs in an attribute value into spaces, so they
        // survive only as character references.
        out.SetAttribute(_T("c"), _T("line\r\nbreak\nfeed\rreturn\ttab"));
        // Two elements without content, one opened with the extra argument and one without it,
        // followed by an element whose text is empty.
        out.BeginElement(pdwNamespaces, GPX_NS_GPX11, _T("empty"), true);
        out.EndElement();
        out.BeginElement(pdwNamespaces, GPX_NS_GPX11, _T("only-break"));
        out.EndElement();
        out.AddElementText(pdwNamespaces, GPX_NS_GPX11, _T("blank"), CString());
        // One child shares its parent's namespace and the other does not, which shows whether both
        // writers declare namespaces at the same places.
        out.BeginElement(pdwNamespaces, GPX_NS_OVERLAY, _T("label"));
        out.AddElementText(pdwNamespaces, GPX_NS_OVERLAY, _T("inner"), _T("same namespace"));
        out.AddElementText(pdwNamespaces, GPX_NS_GPX11, _T("none"), _T("no namespace"));
        out.EndElement();
        out.BeginElement(pdwNamespaces, GPX_NS_GPX11, _T("declared"));
        // The prefix q is declared by hand as an attribute and used by the children that follow,
        // while gpxx further down is a prefix no call here declares.
        out.SetAttribute(_T("xmlns:q"), GetXMLNamespaceURI(GPX_NS_GARMIN_GPXX));
        out.AddElementDouble(pdwNamespaces, GPX_NS_GARMIN_GPXX, _T("q:Depth"), 2.5, 2);
        out.AddElementDouble(pdwNamespaces, GPX_NS_GARMIN_GPXX, _T("q:Skipped"), kNoValue, 2);
        out.AddElementTime(pdwNamespaces, GPX_NS_GARMIN_GPXX, _T("gpxx:When"), 1600000000.25);
        out.EndElement();
        out.EndElement();
        return true;
    });
}

TEST_F(GPXTextWriterTest, TextHandedOnInPiecesIsTheWholeText)
{
    CGPXWaypointWriter writer;
    std::unique_ptr<CWaypoint> pWaypoint(NewWaypoint(_T("Hut")));
    pWaypoint->m_strDescription = _T("A long description that is written in several pieces");
    // Shared by both writers so that they get exactly the same calls; the namespace mask starts at
    // zero each time.
    auto write = [&](CXMLElementWriter& out) {
        DWORD dwNamespaces = 0;
        CString strError;
        out.BeginElement(&dwNamespaces, GPX_NS_GPX11, _T("rte"));
        // The description has 52 characters, so twenty points carry over 1000, far more than the
        // 100 given to SetSpill.
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(writer.WriteGPX(*pWaypoint, out, CString(), CString(), &doc, &dwNamespaces,
                                        WAYPOINT_ELEMENT_RTEPT, false, strError));
        out.EndElement();
    };
    StartDocument();
    std::string whole;
    CXMLTextElementWriter unsplit(xml, whole);
    write(unsplit);

    std::string rest;
    std::string pieces;
    int nPieces = 0;
    CXMLTextElementWriter split(xml, rest);
    split.SetSpill(100, [&](std::string_view piece) {
        // Copied at once, since a string_view does not own its characters.
        pieces += piece;
        ++nPieces;
    });
    write(split);
    // If nothing were ever handed on, rest would hold the whole text and the comparison below
    // would still pass; this count rules that out.
    EXPECT_GT(nPieces, 5);
    // What is left after the last piece stays in rest, so the caller has to add it at the end.
    EXPECT_EQ(pieces + rest, whole);
}

TEST_F(GPXTextWriterTest, NodesOfAnotherWriterAreRefusedWhereANamespaceIsBound)
{
    StartDocument();
    std::string text;
    CXMLTextElementWriter out(xml, text);
    DWORD dwNamespaces = 0;
    out.BeginElement(&dwNamespaces, GPX_NS_OVERLAY, _T("label"));
    auto store = [](IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent) {
        // A mask of its own, starting empty, so these nodes are made without knowing that the open
        // label element already has the overlay namespace.
        DWORD dwMask = 0;
        CXMLUtils::AddElementText(pXmlDoc, pParent, &dwMask, GPX_NS_OVERLAY, _T("label_text"), _T("x"));
    };
    try {
        out.AddNodes(store);
        // Reached only if AddNodes did not throw.
        ADD_FAILURE() << "the nodes would be written with a declaration the tree does not have";
    } catch (CException* e) {
        // MFC exceptions are caught by pointer, and the handler that ends them has to call Delete.
        e->Delete();
    }
}

} // namespace
