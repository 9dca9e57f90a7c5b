/*
 * Covers what a geocache looks like on a GPS receiver: the symbol, the plain waypoint made from
 * it, and the name and comment that go with it, with the choice of display name as a last case.
 * The fixture puts its own registry into the global slot, and the tests select its receiver there.
 * They then change the receiver's settings and ask the cache again, so the answers must follow the
 * settings at the time of the call.
 */
#include "GeocacheTestSupport.h"

#include "geodesy/GeocacheCodes.h"
#include "receivers/GPSReceiver.h"
#include "styles/SymbolRegistry.h"

#include <memory>

namespace {
// A symbol registry and a receiver of the newer Garmin handheld family; each test selects
// the receiver itself, and everything is put back afterwards.
class GeocacheReceiverTest : public GeocacheTest
{
protected:
    void SetUp() override
    {
        GeocacheTest::SetUp();
        pPreviousRegistry = SetSymbolRegistry(&registry);
        // The old family has to be read before the next line overwrites it, so that TearDown can
        // put it back.
        nPreviousFamily = CSymbolRegistry::GetGPSFamily();
        registry.SetGPSFamily(SYMBOL_FAMILY_GARMIN_NEWER);
        pPreviousReceiver = SetCurrentGPSReceiver(nullptr);
        cache.m_nCacheId = 0x1234;
        cache.m_strName = _T("Old Oak");
        cache.m_strHint = _T("roots");
    }
    void TearDown() override
    {
        // The fixture's receiver and registry end with the test, so the global slots must let go
        // of them here first.
        SetCurrentGPSReceiver(pPreviousReceiver);
        registry.SetGPSFamily(nPreviousFamily);
        SetSymbolRegistry(pPreviousRegistry);
    }
    static std::string SymbolName(int32_t nIndex)
    {
        // An index outside the table, such as the -1 for no symbol, becomes a readable word rather
        // than a read past the table.
        return nIndex >= 0 && nIndex < kSymbolTableRowCount ? g_SymbolTable[nIndex].pszName : "(none)";
    }
    std::string Code() const { return U8(GeocacheIdToCode(_T("GC"), 0x1234)); }

    CSymbolRegistry registry;
    CSymbolRegistry* pPreviousRegistry = nullptr;
    uint32_t nPreviousFamily = 0;
    CGPSReceiver* pPreviousReceiver = nullptr;
    CGPSReceiver receiver{SYMBOL_FAMILY_GARMIN_NEWER};
    CGeocache cache{47.5, -122.25, Day(10), 1e25, nullptr};
};
} // namespace

TEST_F(GeocacheReceiverTest, SymbolComesFromTheReceiversFoundAndNotFoundSettings)
{
    EXPECT_EQ(-1, cache.GetSymbolIndex(&doc, true));

    SetCurrentGPSReceiver(&receiver);
    EXPECT_EQ("Geocache", SymbolName(cache.GetSymbolIndex(nullptr, false)));
    cache.m_dFoundDate = Day(20);
    // The found date is a bare field, so the status that picks the symbol has to be brought in
    // line by hand.
    cache.UpdateStatus(nullptr, 0);
    EXPECT_EQ("Geocache Found", SymbolName(cache.GetSymbolIndex(nullptr, false)));

    receiver.SetGeocacheSymbol(108);
    receiver.SetGeocacheFoundSymbol(350);
    EXPECT_EQ("Flag, Blue", SymbolName(cache.GetSymbolIndex(nullptr, false)));
    cache.m_dFoundDate = 1e25;
    // SetToDo also refreshes the status after the found date was cleared to 1e25, and a cache
    // marked to do takes the not-found symbol, 108.
    cache.SetToDo(nullptr, 0, true);
    EXPECT_EQ("Anchor", SymbolName(cache.GetSymbolIndex(nullptr, false)));

    SetCurrentGPSReceiver(nullptr);
    EXPECT_EQ(-1, cache.GetSymbolIndex(nullptr, false));
}

TEST_F(GeocacheReceiverTest, GpsWaypointIsAPlainCopyNamedAndDrawnForTheReceiver)
{
    receiver.SetGeocacheNameSource(1);
    SetCurrentGPSReceiver(&receiver);
    cache.SetType(_T("Geocache|Traditional Cache"));
    cache.m_strDescription = _T("by the oak");
    auto* pLog = MakeLog(cache, 1, Day(11));
    ASSERT_TRUE(Add(cache, pLog));

    // The waypoint belongs to the caller, which is why it is held in a unique_ptr.
    std::unique_ptr<CWaypoint> pWaypoint(cache.MakeGPSWaypoint());
    EXPECT_FALSE(pWaypoint->IsGeocache());
    EXPECT_NE(cache.GetId(), pWaypoint->GetId());
    EXPECT_EQ(47.5, pWaypoint->GetLatitude());
    EXPECT_EQ(-122.25, pWaypoint->GetLongitude());
    EXPECT_EQ(Day(10), pWaypoint->m_dCreatedTime);
    EXPECT_EQ("by the oak", U8(pWaypoint->m_strDescription));
    EXPECT_TRUE(pWaypoint->GetType().IsEmpty());
    EXPECT_EQ("Old Oak", U8(pWaypoint->m_strGPSName));
    EXPECT_EQ("Geocache", SymbolName(pWaypoint->GetOwnSymbolIndex()));
    // The cache itself is left as it was.
    EXPECT_EQ("Geocache|Traditional Cache", U8(cache.GetType()));
    // The name goes to the copy alone. Kept in the cache, it would outrank the receiver's name
    // source from then on, and the code expected below would not come.
    EXPECT_TRUE(cache.m_strGPSName.IsEmpty());

    receiver.SetGeocacheNameSource(0);
    pWaypoint.reset(cache.MakeGPSWaypoint());
    EXPECT_EQ(Code(), U8(pWaypoint->m_strGPSName));
}

TEST_F(GeocacheReceiverTest, NameAndCommentSources)
{
    struct Case
    {
        bool bReceiver;
        int nNameSource;
        int nCommentSource;
        LPCTSTR pszGPSName;
        LPCTSTR pszGPSComment;
        const char* pszName; // null: the cache code
        const char* pszComment;
    };
    // A GPS name or comment of the cache's own wins. Failing that, name source 0 gives the cache
    // code and 1 the cache name; comment source 1 gives the name, 2 the hint, and 0 or 3 leave the
    // passed string alone, as does having no receiver.
    const Case cases[] = {
        {false, 0, 0, _T(""), _T(""), nullptr, "as passed"},
        {false, 0, 0, _T("OAK"), _T("under roots"), "OAK", "under roots"},
        {true, 0, 0, _T(""), _T(""), nullptr, "as passed"},
        {true, 1, 1, _T(""), _T(""), "Old Oak", "Old Oak"},
        {true, 1, 2, _T(""), _T(""), "Old Oak", "roots"},
        {true, 0, 3, _T(""), _T(""), nullptr, "as passed"},
        {true, 1, 2, _T("OAK"), _T("under roots"), "OAK", "under roots"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bReceiver << " " << c.nNameSource << " " << c.nCommentSource << " "
                                        << U8(c.pszGPSName));
        receiver.SetGeocacheNameSource(c.nNameSource);
        receiver.SetGeocacheCommentSource(c.nCommentSource);
        SetCurrentGPSReceiver(c.bReceiver ? &receiver : nullptr);
        cache.m_strGPSName = c.pszGPSName;
        cache.m_strGPSComment = c.pszGPSComment;
        CString strName = _T("as passed");
        cache.GetWaypointStr(strName);
        EXPECT_EQ(c.pszName ? std::string(c.pszName) : Code(), U8(strName));
        CString strComment = _T("as passed");
        cache.GetGPSComment(strComment);
        EXPECT_EQ(c.pszComment, U8(strComment));
    }
}

TEST_F(GeocacheTest, DisplayNameFollowsTheSelectColumnSetting)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    cache.m_nCacheId = 77;
    cache.m_strName = _T("Old Oak");
    const std::string code = U8(GeocacheIdToCode(_T("GC"), 77));
    struct Case
    {
        int nSetting;
        int nMode;
        std::string expected;
    };
    // Mode -1 follows the setting, where 1 means the code and 0 or 2 the name. Mode 0 or 1
    // overrules it: setting 0 with mode 1 gives the code.
    const Case cases[] = {
        {0, -1, "Old Oak"}, {1, -1, code}, {2, -1, "Old Oak"}, {0, 1, code}, {1, 0, "Old Oak"},
    };
    for (const Case& c : cases) {
        SetSettingInt(_T("Select Column"), _T("Geocache"), c.nSetting);
        CString strText = _T("stale");
        cache.GetDisplayName(strText, c.nMode);
        EXPECT_EQ(c.expected, U8(strText)) << c.nSetting << " " << c.nMode;
    }
    SetSettingInt(_T("Select Column"), _T("Geocache"), 0);
}
