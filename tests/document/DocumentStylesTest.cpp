// How an object finds its drawing style: the order between the document's own styles and the
// user's types, the document's lists kept most recently used first, storing an edited style,
// and a new waypoint with the last-used type, symbol and text size.
#include "document/DefaultTypes.h"
#include "document/DocServicesFixture.h"
#include "geodesy/TimeUtils.h"
#include "objects/Waypoint.h"
#include "styles/RouteStyle.h"
#include "styles/SymbolRegistry.h"
#include "styles/SymbolTable.h"
#include "styles/WaypointStyle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using docservices::DocServicesTest;

namespace {

// Looks up styles by name while two stores hold them: the lists of the document and the types of
// the application. Kind gives both stores the same face for waypoint, route and track styles, so
// that one table can state which store must answer for each setting of m_bUseDocStyle and the
// search argument. The later tests cover the order of the document's lists, the saving of an
// edited style and the values a new waypoint starts with. A look-up that finds a style in the
// document also moves it to the head of its list, so the order of calls shows in the results.
enum class Source
{
    // The look-up must give null.
    None,
    Application,
    Document
};

// One kind's side of the look-up, so that one table of cases runs on all three kinds.
template <class TStyle>
struct Kind;

// Waypoint styles keep their name in m_strName while the line styles give it through GetType, so
// this kind stands alone and does not derive from LineKind.
template <>
struct Kind<CWaypointStyle>
{
    static CWaypointStyle* Make(LPCTSTR lpszName)
    {
        auto* pStyle = new CWaypointStyle;
        pStyle->SetName(lpszName);
        return pStyle;
    }
    static void SaveToApplication(const CWaypointStyle* pStyle) { g_pApp->SaveWaypointType(pStyle); }
    // Hands the style over to the document: the tests do not delete it afterwards, even when the
    // result is FALSE.
    static BOOL AddToDocument(CTerraDoc& doc, CWaypointStyle* pStyle) { return doc.AddWaypointStyle(pStyle); }
    static CWaypointStyle* Get(CTerraDoc& doc, LPCTSTR lpszName, BOOL bSearch)
    {
        return doc.GetWaypointStyle(lpszName, bSearch);
    }
    // Asks the application directly, so that a test can tell by the pointer whether a look-up gave
    // out the application's own object.
    static CWaypointStyle* Application(LPCTSTR lpszName) { return g_pApp->FindWaypointType(lpszName); }
    // Returned by reference, so that a caller sees the order the list has at that moment.
    static CTypedPtrList<CPtrList, CWaypointStyle*>& List(CTerraDoc& doc) { return doc.m_listWaypointStyles; }
    static const CString& Name(const CWaypointStyle* pStyle) { return pStyle->m_strName; }
};

// What route and track styles have in common; the calls whose names differ by kind are in the
// specialisations below.
template <class TStyle>
struct LineKind
{
    static TStyle* Make(LPCTSTR lpszName)
    {
        auto* pStyle = new TStyle;
        pStyle->SetName(lpszName);
        return pStyle;
    }
    // Takes a CRouteStyle for both kinds, which works because a CTrackStyle converts to its base
    // CRouteStyle.
    static const CString& Name(const CRouteStyle* pStyle) { return pStyle->GetType(); }
};

template <>
struct Kind<CRouteStyle> : LineKind<CRouteStyle>
{
    static void SaveToApplication(const CRouteStyle* pStyle) { g_pApp->SaveRouteType(pStyle); }
    static BOOL AddToDocument(CTerraDoc& doc, CRouteStyle* pStyle) { return doc.AddRouteStyle(pStyle); }
    static CRouteStyle* Get(CTerraDoc& doc, LPCTSTR lpszName, BOOL bSearch)
    {
        return doc.GetRouteStyle(lpszName, bSearch);
    }
    static CRouteStyle* Application(LPCTSTR lpszName) { return g_pApp->FindRouteType(lpszName); }
    static CTypedPtrList<CPtrList, CRouteStyle*>& List(CTerraDoc& doc) { return doc.m_listRouteStyles; }
};

template <>
struct Kind<CTrackStyle> : LineKind<CTrackStyle>
{
    static void SaveToApplication(const CTrackStyle* pStyle) { g_pApp->SaveTrackType(pStyle); }
    static BOOL AddToDocument(CTerraDoc& doc, CTrackStyle* pStyle) { return doc.AddTrackStyle(pStyle); }
    static CTrackStyle* Get(CTerraDoc& doc, LPCTSTR lpszName, BOOL bSearch)
    {
        return doc.GetTrackStyle(lpszName, bSearch);
    }
    static CTrackStyle* Application(LPCTSTR lpszName) { return g_pApp->FindTrackType(lpszName); }
    static CTypedPtrList<CPtrList, CTrackStyle*>& List(CTerraDoc& doc) { return doc.m_listTrackStyles; }
};

// Lists the names from head to tail. It walks the list itself instead of using the document's
// look-ups, since those would change the order it is meant to show.
template <class TStyle>
std::vector<std::string> DocumentNames(CTerraDoc& doc)
{
    std::vector<std::string> names;
    CTypedPtrList<CPtrList, TStyle*>& list = Kind<TStyle>::List(doc);
    for (POSITION pos = list.GetHeadPosition(); pos;)
        names.push_back(AfxStringToUtf8(Kind<TStyle>::Name(list.GetNext(pos))));
    return names;
}

// "Both" is a type of the user's and a style of the file; "Mine" only the user's, "Filed" only
// the file's, "Nobody" neither.
template <class TStyle>
void ExpectLookUpOrder(CTerraDoc& doc)
{
    using K = Kind<TStyle>;
    K::List(doc);
    g_pApp->GetWaypointTypes();
    g_pApp->GetRouteTypes();
    g_pApp->GetTrackTypes();
    for (LPCTSTR lpszName : {u"Both", u"Mine"}) {
        // Saving leaves the style with the caller, so it is freed at the end of each pass. The
        // application must not hold on to this pointer.
        std::unique_ptr<TStyle> pStyle(K::Make(lpszName));
        K::SaveToApplication(pStyle.get());
    }
    // Here the document takes the styles over, so no smart pointer holds them.
    for (LPCTSTR lpszName : {u"Both", u"Filed"})
        ASSERT_TRUE(K::AddToDocument(doc, K::Make(lpszName)));

    // With the flag off the user's type wins and the document is the fallback, even with
    // bSearchDocument FALSE: "Filed" is found both ways. With the flag on the document comes
    // first, but only when the search is asked for. With FALSE it is left out altogether, so
    // "Both" comes from the application and "Filed" from nowhere. The last two rows show that case
    // is ignored in both stores.
    const struct
    {
        bool bUseDocStyle;
        BOOL bSearchDocument;
        const char16_t* name;
        Source source;
    } cases[] = {
        {false, TRUE, u"Both", Source::Application}, {false, FALSE, u"Both", Source::Application},
        {false, TRUE, u"Mine", Source::Application}, {false, FALSE, u"Mine", Source::Application},
        {false, TRUE, u"Filed", Source::Document},   {false, FALSE, u"Filed", Source::Document},
        {false, TRUE, u"Nobody", Source::None},      {false, FALSE, u"Nobody", Source::None},
        {true, TRUE, u"Both", Source::Document},     {true, FALSE, u"Both", Source::Application},
        {true, TRUE, u"Mine", Source::Application},  {true, FALSE, u"Mine", Source::Application},
        {true, TRUE, u"Filed", Source::Document},    {true, FALSE, u"Filed", Source::None},
        {true, TRUE, u"Nobody", Source::None},       {true, FALSE, u"Nobody", Source::None},
        {false, TRUE, u"bOTH", Source::Application}, {true, TRUE, u"fILED", Source::Document},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(AfxStringToUtf8(CString(c.name)) + (c.bUseDocStyle ? " file first" : " user first") +
                     (c.bSearchDocument ? ", searching the document" : ""));
        // All rows share one document, so each sets the flag anew.
        doc.m_fileInfo.m_bUseDocStyle = c.bUseDocStyle;
        const TStyle* pFound = K::Get(doc, c.name, c.bSearchDocument);
        switch (c.source) {
        case Source::None:
            EXPECT_EQ(pFound, nullptr);
            break;
        case Source::Application:
            ASSERT_NE(pFound, nullptr);
            // The same pointer, so the look-up gives out the application's object and not a copy
            // of it.
            EXPECT_EQ(pFound, K::Application(c.name));
            break;
        case Source::Document:
            ASSERT_NE(pFound, nullptr);
            // The rows before this one have reordered the list, so the style is not expected at a
            // fixed place but at the head, where a hit puts it. Comparing the names first makes a
            // failure readable; the pointers then prove it is the same object.
            EXPECT_EQ(AfxStringToUtf8(K::Name(pFound)), AfxStringToUtf8(K::Name(K::List(doc).GetHead())));
            EXPECT_EQ(pFound, K::List(doc).GetHead());
            // For "Both" the application has a style of that name too, and this one must not be
            // it.
            EXPECT_NE(pFound, K::Application(c.name));
            break;
        }
    }
}
} // namespace

// An ASSERT that fails inside the helper leaves only the helper, so the other kinds are still
// tested. Each kind has its own list in the document, so the repeated names do not meet.
TEST_F(DocServicesTest, TheFileFlagDecidesWhetherTheFilesStylesOrTheUsersTypesWin)
{
    {
        SCOPED_TRACE("waypoints");
        ExpectLookUpOrder<CWaypointStyle>(*m_pDoc);
    }
    {
        SCOPED_TRACE("routes");
        ExpectLookUpOrder<CRouteStyle>(*m_pDoc);
    }
    {
        SCOPED_TRACE("tracks");
        ExpectLookUpOrder<CTrackStyle>(*m_pDoc);
    }
}

TEST_F(DocServicesTest, AnEmptyTypeIsDefaultAndTheFallbackIsNoStoredType)
{
    m_pDoc->AddRouteStyle(Kind<CRouteStyle>::Make(u"default"));
    CRouteStyle* pDefault = m_pDoc->GetRouteStyle(u"Default", TRUE);
    ASSERT_NE(pDefault, nullptr);
    // An empty name is looked up as "Default", and case is ignored, so it finds the style added as
    // "default".
    EXPECT_EQ(m_pDoc->GetRouteStyle(u"", TRUE), pDefault);
    // The fallback is an object of its own, even while the document holds a style of the same
    // name.
    EXPECT_NE(m_pDoc->GetDefaultRouteStyle(), pDefault);
    EXPECT_EQ(AfxStringToUtf8(m_pDoc->GetDefaultRouteStyle()->GetType()), "Default");
    EXPECT_EQ(AfxStringToUtf8(m_pDoc->GetDefaultTrackStyle()->GetType()), "Default");
    EXPECT_EQ(AfxStringToUtf8(m_pDoc->GetDefaultWaypointStyle()->m_strName), "Default");
    // No track style called "Default" was stored, so the look-up gives null. It does not put in
    // the fallback; a caller who wants that has to ask for it.
    EXPECT_EQ(m_pDoc->GetTrackStyle(u"", TRUE), nullptr);
    // Removing by an empty name means "Default" too. pDefault must not be used after this.
    EXPECT_TRUE(m_pDoc->RemoveRouteStyle(u""));
    EXPECT_EQ(m_pDoc->GetRouteStyle(u"Default", TRUE), nullptr);
}

TEST_F(DocServicesTest, TheUsersTextNoteAndDxfPointTypesExistOnFirstLookUpSpelledExactly)
{
    const CWaypointStyle* pTextNote = m_pDoc->GetWaypointStyle(u"Text Note", FALSE);
    ASSERT_NE(pTextNote, nullptr);
    EXPECT_EQ(pTextNote->GetSymbolType(), 0);
    const CWaypointStyle* pDxfPoint = m_pDoc->GetWaypointStyle(u"DXF Point", TRUE);
    ASSERT_NE(pDxfPoint, nullptr);
    EXPECT_EQ(pDxfPoint->GetSymbolType(), 1);
    CWaypointStyle* pFresh = nullptr;
    {
        // A second application in which no look-up has been made yet. Its first request is in
        // lower case and finds nothing, so the type is not made for a name that differs in case.
        docservices::CRecordingBoxesApp other;
        g_pApp = &other;
        pFresh = m_pDoc->GetWaypointStyle(u"dxf point", TRUE);
        // Put back before the block ends, since other is destroyed there and g_pApp would be left
        // pointing at it.
        g_pApp = m_pApp.get();
    }
    EXPECT_EQ(pFresh, nullptr);
}

TEST_F(DocServicesTest, TheDocumentsListsKeepTheFirstStyleOfANameAndTheLastFoundFirst)
{
    CWaypointStyle* pFirst = Kind<CWaypointStyle>::Make(u"Camp");
    pFirst->SetSymbolIndex(7);
    EXPECT_TRUE(m_pDoc->AddWaypointStyle(pFirst));
    EXPECT_TRUE(m_pDoc->AddWaypointStyle(Kind<CWaypointStyle>::Make(u"Lake")));
    EXPECT_TRUE(m_pDoc->AddWaypointStyle(Kind<CWaypointStyle>::Make(u"Peak")));
    // Each addition goes to the head, so the last one added comes first.
    EXPECT_EQ(DocumentNames<CWaypointStyle>(*m_pDoc), (std::vector<std::string>{"Peak", "Lake", "Camp"}));

    // A second "camp" of the same file is dropped, and the list keeps its order.
    CWaypointStyle* pSecond = Kind<CWaypointStyle>::Make(u"CAMP");
    // A different symbol from the first one, so that the check for 7 further down would show if
    // this style had taken its place.
    pSecond->SetSymbolIndex(9);
    EXPECT_FALSE(m_pDoc->AddWaypointStyle(pSecond));
    EXPECT_EQ(DocumentNames<CWaypointStyle>(*m_pDoc), (std::vector<std::string>{"Peak", "Lake", "Camp"}));

    EXPECT_EQ(m_pDoc->FindWaypointStyle(u"camp"), pFirst);
    EXPECT_EQ(pFirst->GetSymbolIndex(), 7);
    // The hit moved "Camp" from the end to the head and left the other two in their order.
    EXPECT_EQ(DocumentNames<CWaypointStyle>(*m_pDoc), (std::vector<std::string>{"Camp", "Peak", "Lake"}));
    // A miss moves nothing, and a stored name that only begins the wanted one, "Lake" for "Lakes",
    // is no hit.
    EXPECT_EQ(m_pDoc->FindWaypointStyle(u"Lakes"), nullptr);
    EXPECT_EQ(DocumentNames<CWaypointStyle>(*m_pDoc), (std::vector<std::string>{"Camp", "Peak", "Lake"}));

    EXPECT_FALSE(m_pDoc->RemoveWaypointStyle(u"River"));
    EXPECT_TRUE(m_pDoc->RemoveWaypointStyle(u"PEAK"));
    EXPECT_EQ(DocumentNames<CWaypointStyle>(*m_pDoc), (std::vector<std::string>{"Camp", "Lake"}));
}

TEST_F(DocServicesTest, StoringAnEditedStyleReplacesTheFilesStyleOfThatName)
{
    m_pApp->GetRouteTypes();
    // The document is searched first, so a "ferry" left in it would hide the saved style.
    m_pDoc->m_fileInfo.m_bUseDocStyle = true;
    m_pDoc->AddRouteStyle(Kind<CRouteStyle>::Make(u"ferry"));
    m_pDoc->AddRouteStyle(Kind<CRouteStyle>::Make(u"Bus"));

    CRouteStyle edited;
    edited.SetName(u"Ferry");
    edited.SetColor(0xFF112233);
    // Saving drops the document's "ferry" in spite of the different case and stores a copy with
    // the application. TRUE goes with the new entry there.
    EXPECT_TRUE(m_pDoc->SaveRouteStyle(&edited));
    EXPECT_EQ(DocumentNames<CRouteStyle>(*m_pDoc), (std::vector<std::string>{"Bus"}));
    const CRouteStyle* pFound = m_pDoc->GetRouteStyle(u"FERRY", TRUE);
    ASSERT_NE(pFound, nullptr);
    EXPECT_NE(pFound, &edited);
    EXPECT_EQ(pFound->GetColor(), 0xFF112233u);

    edited.SetColor(0xFF445566);
    // The type exists by now, so it is updated in place: the result is FALSE, pFound stays valid
    // and shows the new colour, and the count stays at 1.
    EXPECT_FALSE(m_pDoc->SaveRouteStyle(&edited));
    EXPECT_EQ(m_pDoc->GetRouteStyle(u"Ferry", TRUE), pFound);
    EXPECT_EQ(pFound->GetColor(), 0xFF445566u);
    EXPECT_EQ(m_pApp->GetRouteTypes()->GetCount(), 1);
}

namespace {
// Puts a symbol registry of its own in place for each test. The program's registry pointer refers
// to m_registry meanwhile, so TearDown has to put the former one back before the fixture is
// destroyed.
class NewWaypointTest : public DocServicesTest
{
protected:
    void SetUp() override
    {
        DocServicesTest::SetUp();
        m_pPreviousRegistry = SetSymbolRegistry(&m_registry);
        // Read without an object, so the family is not tied to one registry. It has to be saved
        // and restored apart from the registry pointer.
        m_nPreviousFamily = CSymbolRegistry::GetGPSFamily();
        m_registry.SetGPSFamily(SYMBOL_FAMILY_GARMIN_NEWER);
    }
    void TearDown() override
    {
        m_registry.SetGPSFamily(m_nPreviousFamily);
        SetSymbolRegistry(m_pPreviousRegistry);
        // The first test below expects 3 without setting it, so the value other tests store must
        // not stay behind.
        SetSettingInt(u"LastWaypoint", u"Text Size", 3);
        DocServicesTest::TearDown();
    }
    CSymbolRegistry m_registry;

private:
    CSymbolRegistry* m_pPreviousRegistry = nullptr;
    uint32_t m_nPreviousFamily = 0;
};
} // namespace

TEST_F(NewWaypointTest, ANewWaypointTakesTheLastTypeItsSymbolAndTheLastTextSize)
{
    // No type is given and no style is found for it, so the point stays untyped, with -1 for no
    // symbol of its own.
    std::unique_ptr<CWaypoint> pPlain(m_pDoc->CreateNewWaypoint(u"", 45.5, -122.5, 12.5, 1e9));
    EXPECT_EQ(AfxStringToUtf8(pPlain->GetType()), "");
    EXPECT_EQ(pPlain->GetOwnSymbolIndex(), -1);
    EXPECT_EQ(pPlain->GetImportance(), 3);
    EXPECT_DOUBLE_EQ(pPlain->m_dLatitude, 45.5);
    EXPECT_DOUBLE_EQ(pPlain->m_dLongitude, -122.5);
    EXPECT_FLOAT_EQ(pPlain->m_fElevation, 12.5f);
    // The new waypoint is not added to the document. It belongs to the caller, hence the
    // unique_ptr.
    EXPECT_EQ(m_pDoc->WaypointGetCount(), 0);

    // The style found for "Default" gives its symbol to an untyped point.
    CWaypointStyle defaultType;
    defaultType.SetName(u"Default");
    defaultType.SetSymbolIndex(17);
    m_pApp->GetWaypointTypes();
    m_pApp->SaveWaypointType(&defaultType);
    std::unique_ptr<CWaypoint> pDefault(m_pDoc->CreateNewWaypoint(u"", 45.5, -122.5, 0, 1e9));
    EXPECT_EQ(pDefault->GetOwnSymbolIndex(), 17);

    CreateDefaultWaypointTypes();
    const double dBefore = GetCurrentUnixTime();
    // With 1e25 in place of a time the waypoint gets the current time, which must lie between the
    // two readings. The empty type now gives "Campground", where it gave an untyped point before
    // the default types were made.
    std::unique_ptr<CWaypoint> pCamp(m_pDoc->CreateNewWaypoint(u"", 45.5, -122.5, 0, 1e25));
    const double dAfter = GetCurrentUnixTime();
    EXPECT_EQ(AfxStringToUtf8(pCamp->GetType()), "Campground");
    EXPECT_EQ(pCamp->GetOwnSymbolIndex(), m_registry.GetSupportedSymbolIndexFromName(u"Campground"));
    EXPECT_GE(pCamp->m_dCreatedTime, dBefore);
    EXPECT_LE(pCamp->m_dCreatedTime, dAfter);
}

TEST_F(NewWaypointTest, TheStoredTextSizeIsALowByteThatOutOfRangeMakesZero)
{
    // Only the low byte counts, and above 9 it becomes 0. 0x105 is 261 with the low byte 5, so it
    // gives 5; 0x85 is 133 and gives 0; -1 has the low byte 255 and gives 0 as well.
    const struct
    {
        int nStored;
        int nImportance;
    } cases[] = {{3, 3}, {0, 0}, {9, 9}, {10, 0}, {12, 0}, {0x105, 5}, {0x85, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nStored);
        SetSettingInt(u"LastWaypoint", u"Text Size", c.nStored);
        std::unique_ptr<CWaypoint> pWaypoint(m_pDoc->CreateNewWaypoint(u"Peak", 45.5, -122.5, 0, 1e9));
        EXPECT_EQ(pWaypoint->GetImportance(), c.nImportance);
        // A type that is given is taken as it stands; the stored size applies to it all the same.
        EXPECT_EQ(AfxStringToUtf8(pWaypoint->GetType()), "Peak");
    }
}
