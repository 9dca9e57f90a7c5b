// Map-type codes, the custom-server fallback and the per-type settings of the map servers.
#include "TileSettingsFixture.h"

#include "afx/AfxConv.h"
#include "common/TestSupport.h"
#include "foundation/Errors.h"
#include "shell/SolvantricApp.h"

namespace {

// Sections of the settings. The built-in servers keep their values one level down, in subkeys such
// as "\\0", while the custom servers' values lie directly in their section.
const CString kStreet = _T("Map Server\\OpenStreetMap");
const CString kAerial = _T("Map Server\\US Aerial");
const CString kCustomStreet = _T("Custom Map Server\\Custom Street Map");
const CString kCustom5 = _T("Custom Map Server\\Custom Map 5");

using MapTypesTest = TileSettingsTest;

// Codes are characters. The four named custom types lie ten above their base: '=' is 61 and '3' is
// 51, up to '@' at 64 and '6' at 54. 'E' has no such fixed partner and gets '3' here because no
// map type is set for it.
TEST_F(MapTypesTest, CodesNameTheirServersAndBaseTypes)
{
    struct Case
    {
        int nCode;
        LPCTSTR pszName;
        LPCTSTR pszKey;
        int nBase;
    } cases[] = {
        {'3', _T("Street Map"), _T("Map Server\\OpenStreetMap"), '3'},
        {'4', _T("Aerial Photo"), _T("Map Server\\US Aerial"), '4'},
        {'5', _T("Topo Map"), _T("Map Server\\US Topo"), '5'},
        {'6', _T("ENC"), _T("Map Server\\ENC"), '6'},
        {'8', _T("Aerial Photo"), _T("Map Server\\World Aerial"), '8'},
        {'9', _T("Topo Map"), _T("Map Server\\World Topo"), '9'},
        {'=', _T("Street Map (Custom)"), _T("Custom Map Server\\Custom Street Map"), '3'},
        {'>', _T("Aerial Photo (Custom)"), _T("Custom Map Server\\Custom Aerial Photo"), '4'},
        {'?', _T("Topo Map (Custom)"), _T("Custom Map Server\\Custom Topo Map"), '5'},
        {'@', _T("ENC (Custom)"), _T("Custom Map Server\\Custom ENC"), '6'},
        {'E', _T("Custom Map 9"), _T("Custom Map Server\\Custom Map 9"), '3'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCode);
        EXPECT_EQ(CImageTile::GetMapTypeName(c.nCode), c.pszName);
        // Built-in and custom servers have separate key lookups, so the code's kind has to be
        // settled first.
        const CString strKey = CImageTile::IsCustomMapType(c.nCode) ? CImageTile::GetCustomMapServerKey(c.nCode)
                                                                    : CImageTile::GetMapServerKey(c.nCode);
        EXPECT_EQ(strKey, c.pszKey);
        EXPECT_EQ(CImageTile::GetBaseMapType(c.nCode), c.nBase);
    }
    // These are the gaps and edges of the valid codes: '7', the three characters between '9' and
    // '=', and the neighbours '2' and 'F'. The name lookup throws for them, but the base type
    // hands the code back unchanged.
    for (int nInvalid : {int('7'), int(':'), int(';'), int('<'), int('2'), int('F'), 0}) {
        SCOPED_TRACE(nInvalid);
        EXPECT_FALSE(CImageTile::IsValidMapType(nInvalid));
        EXPECT_AFX_THROW(CImageTile::GetMapTypeName(nInvalid), CInternalErrorException*);
        EXPECT_EQ(CImageTile::GetBaseMapType(nInvalid), nInvalid);
    }
    // Subkeys by zoom belong to the built-in servers, so asking for the section of a custom code
    // is an internal error.
    EXPECT_AFX_THROW(CImageTile::GetServerSection('=', 5, CString()), CInternalErrorException*);
}

// The values 0 to 3 select the bases '3' to '6', so 2 gives '5'. A missing value or one outside
// that range, such as 7, gives the street type '3'.
TEST_F(MapTypesTest, CustomMapFiveTakesItsBaseFromItsMapType)
{
    struct Case
    {
        int nMapType; // -1: no value
        int nBase;
    } cases[] = {{-1, '3'}, {0, '3'}, {1, '4'}, {2, '5'}, {3, '6'}, {7, '3'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nMapType);
        // Clearing first makes each row depend on its own value alone, and leaves the -1 row with
        // none.
        Clear();
        if (c.nMapType >= 0)
            SetInt(kCustom5, _T("Map Type"), c.nMapType);
        EXPECT_EQ(CImageTile::GetBaseMapType('A'), c.nBase);
        // Unusable (no template): every answer is the base type's.
        ScopedTile custom('A', 14, 1, 1), base(c.nBase, 14, 1, 1);
        EXPECT_EQ(custom->GetFolder('A'), base->GetFolder(c.nBase));
        EXPECT_EQ(custom->GetTemplate('A'), base->GetTemplate(c.nBase));
        EXPECT_EQ(CImageTile::GetAttribution('A', 14), CImageTile::GetAttribution(c.nBase, 14));
    }
}

TEST_F(MapTypesTest, CustomServerIsUsedFromItsMinimumZoomOnly)
{
    // The scheme occurs twice on purpose, once at the start and once inside the query.
    Set(kCustomStreet, _T("Template"), _T("http://tiles.example.test/{z}/{x}/{y}.png?key=http:x"));
    SetInt(kCustomStreet, _T("Min Zoom"), 12);
    SetInt(kCustomStreet, _T("Max Zoom"), 16);
    Set(kCustomStreet, _T("Map Name"), _T("My Tiles"));
    Set(kCustomStreet, _T("Attribution"), _T("Example tiles"));
    // The base server gets values unlike the 1 and 256 expected of the custom server, so the
    // answers at zoom 11 and 12 show which server gave them.
    Set(kStreet + _T("\\0"), _T("Tiling"), _T("2"));
    Set(kStreet + _T("\\0"), _T("Size"), _T("512"));

    // 0 is no map code, so finding '3' afterwards proves that the out value is written even when
    // the answer is false.
    int nBase = 0;
    EXPECT_FALSE(CImageTile::IsCustomMapUsable('=', 11, nBase));
    EXPECT_EQ(nBase, '3');
    // One tile on each side of the minimum: zoom 11 falls back to the street server, and zoom 12
    // itself already counts as custom.
    ScopedTile low('=', 11, 0, 0), high('=', 12, 0, 0);
    EXPECT_EQ(low->GetFolder('='), _T("MapQuest OSM"));
    EXPECT_EQ(CImageTile::GetTiling('=', 11), 2);
    EXPECT_EQ(CImageTile::GetTileSize('=', 11), 512);

    nBase = 0;
    EXPECT_TRUE(CImageTile::IsCustomMapUsable('=', 12, nBase));
    EXPECT_EQ(nBase, '3');
    // Both occurrences of "http:" become "https:", so the replacement is not limited to the start
    // of the address.
    EXPECT_EQ(high->GetTemplate('='), _T("https://tiles.example.test/{z}/{x}/{y}.png?key=https:x"));
    EXPECT_EQ(high->GetFolder('='), _T("My Tiles"));
    EXPECT_EQ(CImageTile::GetAttribution('=', 12), _T("Example tiles"));
    EXPECT_EQ(CImageTile::GetTiling('=', 12), 1);
    EXPECT_EQ(CImageTile::GetTileSize('=', 12), 256);
    // The second argument is a ceiling. The result is the smaller of it and the configured maximum
    // of 16: 14 for 14, and 16 for 20.
    EXPECT_EQ(CImageTile::GetMaxZoom('=', 14), 14);
    EXPECT_EQ(CImageTile::GetMaxZoom('=', 20), 16);
    EXPECT_TRUE(CImageTile::Get404Fallback('=', 12).IsEmpty());
    EXPECT_FALSE(high->RetryOnTimeout('='));

    // Not a custom code: false, and the out value is left alone.
    nBase = 77;
    EXPECT_FALSE(CImageTile::IsCustomMapUsable('3', 12, nBase));
    EXPECT_EQ(nBase, 77);
}

// The answer is 0, neither the ceiling of 15 nor a maximum borrowed from the base type.
TEST_F(MapTypesTest, UsableCustomServerWithoutMaximumZoomOffersNone)
{
    Set(kCustomStreet, _T("Template"), _T("https://tiles.example.test/{z}/{x}/{y}.png"));
    EXPECT_EQ(CImageTile::GetMaxZoom('=', 15), 0);
}

// An entry of "0" stands for the default subkey and does not count. With 15 set to "hires" and 16
// set to "0", a ceiling of 18 gives 15, while a ceiling of 14 finds no entry and gives 0.
TEST_F(MapTypesTest, MaximumZoomIsTheHighestZoomTableEntryNamingASubkey)
{
    EXPECT_EQ(CImageTile::GetMaxZoom('3', 18), 0);
    Set(kStreet + _T("\\Zoom"), _T("15"), _T("hires"));
    Set(kStreet + _T("\\Zoom"), _T("16"), _T("0"));
    EXPECT_EQ(CImageTile::GetMaxZoom('3', 18), 15);
    EXPECT_EQ(CImageTile::GetMaxZoom('3', 14), 0);
    EXPECT_EQ(CImageTile::GetMaxZoom('3', 0), 0);
    EXPECT_EQ(CImageTile::GetServerSection('3', 15, CString()), kStreet + _T("\\hires"));
    EXPECT_EQ(CImageTile::GetServerSection('3', 16, CString()), kStreet + _T("\\0"));
    // A subkey passed by the caller wins over the zoom table, which would have given "hires" here.
    EXPECT_EQ(CImageTile::GetServerSection('3', 15, _T("alt")), kStreet + _T("\\alt"));
}

TEST_F(MapTypesTest, AerialSwitchesTilingValueAndFolderAtZoomTwelve)
{
    // The two values differ so that the result tells which one was read: "Tiling2" below zoom 12,
    // "Tiling" from 12 on.
    Set(kAerial + _T("\\0"), _T("Tiling2"), _T("4"));
    Set(kAerial + _T("\\0"), _T("Tiling"), _T("2"));
    ScopedTile z11('4', 11, 0, 0), z12('4', 12, 0, 0);
    EXPECT_EQ(CImageTile::GetTiling('4', 11), 4);
    EXPECT_EQ(CImageTile::GetTiling('4', 12), 2);
    EXPECT_EQ(z11->GetFolder('4'), _T("Blue Marble"));
    EXPECT_EQ(z12->GetFolder('4'), _T("US Aerial"));
    // Text that is not a number reads as 0, not as the 2 set before.
    Set(kAerial + _T("\\0"), _T("Tiling"), _T("many"));
    EXPECT_EQ(CImageTile::GetTiling('4', 12), 0);
}

TEST_F(MapTypesTest, RetryPoliciesCompareWithRetryExactly)
{
    struct Case
    {
        LPCTSTR pszValue;
        bool bRetry;
    } cases[] = {{_T("retry"), true}, {_T("Retry"), false}, {_T("error"), false}, {_T(""), false}};
    // The tile is made before any policy is set, and the same object must follow each change
    // below. The policies are therefore read when asked for, not kept from construction. With no
    // value at all the answer is false.
    ScopedTile tile('3', 10, 0, 0);
    EXPECT_FALSE(tile->RetryOnTimeout('3'));
    for (const Case& c : cases) {
        SCOPED_TRACE(AfxStringToUtf8(c.pszValue));
        Set(kStreet + _T("\\0"), _T("Timeout"), c.pszValue);
        Set(kStreet + _T("\\0"), _T("Corrupt"), c.pszValue);
        EXPECT_EQ(tile->RetryOnTimeout('3'), c.bRetry);
        EXPECT_EQ(tile->RetryOnCorrupt('3'), c.bRetry);
    }
}

// The "404" value is the name of a subkey beside "\\0". Once it is set as the override, the tile
// takes its template from there; "\\0" has none in this test.
TEST_F(MapTypesTest, OverrideSubkeyRedirectsTheTilesOwnSettings)
{
    Set(kStreet + _T("\\0"), _T("404"), _T("fallback"));
    Set(kStreet + _T("\\fallback"), _T("Template"), _T("https://other.example.test/#SCALE/#X/#Y.png"));
    ScopedTile tile('3', 10, 0, 0);
    EXPECT_EQ(CImageTile::Get404Fallback('3', 10), _T("fallback"));
    tile->SetOverrideSubkey(_T("fallback"));
    EXPECT_EQ(tile->GetTemplate('3'), _T("https://other.example.test/#SCALE/#X/#Y.png"));
}

// The custom type '?' has the topo type as its base, yet its agent must come from the street
// server. The topo agent is set as a decoy to tell the two apart. The aerial type has no agent of
// its own and keeps the default, of which just the first seven characters are compared.
TEST_F(MapTypesTest, UserAgentOfCustomTypesComesFromTheStreetServer)
{
    ScopedTile street('3', 10, 0, 0), custom('?', 10, 0, 0), aerial('4', 10, 0, 0);
    EXPECT_EQ(street->GetUserAgent().Left(7), _T("Quorvel"));
    Set(kStreet + _T("\\0"), _T("UA"), _T("Street agent"));
    Set(_T("Map Server\\US Topo\\0"), _T("UA"), _T("Topo agent"));
    EXPECT_EQ(custom->GetUserAgent(), _T("Street agent"));
    EXPECT_EQ(aerial->GetUserAgent().Left(7), _T("Quorvel"));
}

TEST_F(MapTypesTest, ShippedServersFillOnlyWhatTheUserHasNotSet)
{
    // Set before the merge, so that the shipped template for the same subkey meets a value of the
    // user's. The topo tile at zoom 12 must still return this one.
    Set(_T("Map Server\\US Topo\\1"), _T("Template"), _T("https://mine.example.test/#SCALE/#X/#Y.png"));
    ASSERT_TRUE(MergeDefaultMapServerSettings());
    // Merging again must also succeed and leave the user's value as it was.
    ASSERT_TRUE(MergeDefaultMapServerSettings());

    ScopedTile street('3', 15, 0, 0), topo('5', 12, 0, 0), world('9', 3, 0, 0);
    EXPECT_EQ(street->GetTemplate('3'), _T("https://tile.openstreetmap.org/#SCALE/#X/#Y.png"));
    EXPECT_EQ(CImageTile::GetMaxZoom('3', 22), 19);
    EXPECT_EQ(CImageTile::GetAttribution('3', 15), _T("\u00a9 OpenStreetMap contributors"));
    EXPECT_EQ(topo->GetTemplate('5'), _T("https://mine.example.test/#SCALE/#X/#Y.png"));
    EXPECT_EQ(CImageTile::GetAttribution('9', 3), _T("openstreetmap.org"));
    // The six built-in codes. A maximum above 0 shows that a shipped zoom table names a subkey,
    // and the templates are checked at both low zooms and at 16.
    for (int nCode : {'3', '4', '5', '6', '8', '9'}) {
        SCOPED_TRACE(nCode);
        EXPECT_GT(CImageTile::GetMaxZoom(nCode, 30), 0);
        for (int nZoom : {0, 1, 16}) {
            ScopedTile tile(nCode, nZoom, 0, 0);
            EXPECT_EQ(tile->GetTemplate(nCode).Left(8), _T("https://"));
        }
    }
}

} // namespace
