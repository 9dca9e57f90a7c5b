// The map-type codes of tiles and every per-type setting read from the map-server keys.
#include "afx/AfxProfile.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "shell/SolvantricApp.h"
#include "tiles/ImageTile.h"

#include <algorithm>
#include <iterator>

namespace {

// Ties each map-type code to its names and reads the settings of that type from the profile. The
// getters for attribution, size, template, folder and the like first ask IsCustomMapUsable: a
// usable custom map answers from its own key or with a fixed value. A custom type that is not
// usable at the zoom is replaced by its base type and then treated as a built-in one. Built-in
// settings lie in a section that GetServerSection picks through the type's zoom table, and a
// missing value takes the default the getter supplies.
struct MapTypeInfo
{
    int nCode;
    LPCTSTR pszDisplayName;
    LPCTSTR pszServerName; // the built-in server or the custom name
};

// Searched by code, so the codes must differ while the order is free. The last name is also part
// of the settings key, and for a custom type the fallback folder too, so changing it would cut the
// type off from what is stored under the old name.
const MapTypeInfo kMapTypes[] = {
    {'3', _T("Street Map"), _T("OpenStreetMap")},
    {'4', _T("Aerial Photo"), _T("US Aerial")},
    {'5', _T("Topo Map"), _T("US Topo")},
    {'6', _T("ENC"), _T("ENC")},
    {'8', _T("Aerial Photo"), _T("World Aerial")},
    {'9', _T("Topo Map"), _T("World Topo")},
    {'=', _T("Street Map (Custom)"), _T("Custom Street Map")},
    {'>', _T("Aerial Photo (Custom)"), _T("Custom Aerial Photo")},
    {'?', _T("Topo Map (Custom)"), _T("Custom Topo Map")},
    {'@', _T("ENC (Custom)"), _T("Custom ENC")},
    {'A', _T("Custom Map 5"), _T("Custom Map 5")},
    {'B', _T("Custom Map 6"), _T("Custom Map 6")},
    {'C', _T("Custom Map 7"), _T("Custom Map 7")},
    {'D', _T("Custom Map 8"), _T("Custom Map 8")},
    {'E', _T("Custom Map 9"), _T("Custom Map 9")},
};

const MapTypeInfo* FindMapType(int nCode)
{
    auto it = std::find_if(std::begin(kMapTypes), std::end(kMapTypes),
                           [nCode](const MapTypeInfo& info) { return info.nCode == nCode; });
    return it == std::end(kMapTypes) ? nullptr : &*it;
}

// nLine is the line of the calling getter, so the report shows which one was given the unknown
// code.
const MapTypeInfo& RequireMapType(int nCode, UINT nLine)
{
    const MapTypeInfo* pInfo = FindMapType(nCode);
    if (!pInfo && ReportAssertion(nCode, 0, __FILE__, nLine))
        ExitCurrentThread(-1);
    return *pInfo;
}

// Read through the profile every time: download threads read these too, and one value
// (the folder of '4') has a default that depends on the zoom.
CString ReadString(const CString& strSection, LPCTSTR lpszValue, const CString& strDefault)
{
    return GetPreferenceProfile()->GetProfileString(strSection, lpszValue, strDefault);
}

// Leading blanks, a sign and digits, as the C library reads a number; anything else is 0.
int TextToInt(const CString& strText)
{
    int i = 0;
    const int nLength = strText.GetLength();
    while (i < nLength && (strText[i] == ' ' || strText[i] == '\t'))
        ++i;
    bool bNegative = false;
    if (i < nLength && (strText[i] == '-' || strText[i] == '+'))
        bNegative = strText[i++] == '-';
    long long nValue = 0;
    // Capped after each digit, so a long number stops at 2147483647 instead of overflowing; ten
    // times the cap still fits a long long. Reading ends at the first other character: "12px"
    // gives 12.
    for (; i < nLength && strText[i] >= '0' && strText[i] <= '9'; ++i)
        nValue = std::min<long long>(nValue * 10 + (strText[i] - '0'), 0x7fffffffLL);
    return static_cast<int>(bNegative ? -nValue : nValue);
}

CString ZoomText(int nZoom)
{
    CString strZoom;
    strZoom.Format(_T("%d"), nZoom);
    return strZoom;
}

// A name that can only be one component of a path below the cache, or empty.
CString UsableFolderName(const CString& strName)
{
    CString strFolder = CStringUtils::MakeValidFileName(strName);
    // With no slash left the name cannot add a folder level, and "." or ".." would mean the cache
    // folder itself or its parent. The trimmed copy serves only these tests; the name returned
    // keeps its outer blanks.
    strFolder.Remove(_T('/'));
    CString strTrimmed = strFolder;
    strTrimmed.Trim();
    if (strTrimmed.IsEmpty() || strTrimmed == _T(".") || strTrimmed == _T(".."))
        return CString();
    return strFolder;
}

CString DefaultUserAgent()
{
    CString strAgent = _T("Quorvel");
    // Version and web address are each added only when they are known, so no bare slash or empty
    // brackets appear, and a call before the application object exists gets the plain name.
    if (g_pApp && !g_pApp->m_strFileVersion.IsEmpty())
        strAgent += _T("/") + g_pApp->m_strFileVersion;
    if (g_pApp && !g_pApp->GetWebSiteAddress().IsEmpty())
        strAgent += _T(" (+") + g_pApp->GetWebSiteAddress() + _T(")");
    return strAgent;
}

} // namespace

bool CImageTile::IsValidMapType(int nMapType)
{
    return FindMapType(nMapType) != nullptr;
}

CString CImageTile::GetMapTypeName(int nMapType)
{
    return RequireMapType(nMapType, __LINE__).pszDisplayName;
}

CString CImageTile::GetMapServerKey(int nMapType)
{
    const MapTypeInfo& info = RequireMapType(nMapType, __LINE__);
    // Custom codes are reported as an assertion here, which is why callers swap a custom type for
    // its base before they read built-in settings. GetCustomMapServerKey has the opposite rule.
    if (IsCustomMapType(nMapType) && ReportAssertion(nMapType, 0, __FILE__, __LINE__))
        ExitCurrentThread(-1);
    return CString(_T("Map Server\\")) + info.pszServerName;
}

CString CImageTile::GetCustomMapServerKey(int nMapType)
{
    const MapTypeInfo& info = RequireMapType(nMapType, __LINE__);
    if (!IsCustomMapType(nMapType) && ReportAssertion(nMapType, 0, __FILE__, __LINE__))
        ExitCurrentThread(-1);
    return CString(_T("Custom Map Server\\")) + info.pszServerName;
}

CString CImageTile::GetServerSection(int nMapType, int nZoom, const CString& strSubkey)
{
    const CString strKey = GetMapServerKey(nMapType);
    CString strSub = strSubkey;
    // Without a subkey, the zoom table names it. For '4' at zoom 10, an entry "10" holding "7"
    // leads to the section "Map Server\US Aerial\7"; with no entry for the zoom the subkey is "0".
    if (strSub.IsEmpty())
        strSub = ReadString(strKey + _T("\\Zoom"), ZoomText(nZoom), _T("0"));
    return strKey + _T("\\") + strSub;
}

int CImageTile::GetBaseMapType(int nMapType)
{
    switch (nMapType) {
    case '=':
        return '3';
    case '>':
        return '4';
    case '?':
        return '5';
    case '@':
        return '6';
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'E':
        // These five have no fixed base. Their own setting chooses it: 1 gives '4', 2 gives '5', 3
        // gives '6', and a missing or different value gives '3'.
        switch (GetSettingInt(GetCustomMapServerKey(nMapType), _T("Map Type"), 0)) {
        case 1:
            return '4';
        case 2:
            return '5';
        case 3:
            return '6';
        default:
            return '3';
        }
    default:
        return nMapType;
    }
}

bool CImageTile::IsCustomMapUsable(int nMapType, int nZoom, int& nBase)
{
    if (!IsCustomMapType(nMapType))
        return false;
    // Set before the checks that can fail, because callers go on with nBase when the answer is
    // false. For a built-in type it stays untouched, and callers then ignore it.
    nBase = GetBaseMapType(nMapType);
    const CString strKey = GetCustomMapServerKey(nMapType);
    if (ReadString(strKey, _T("Template"), CString()).IsEmpty())
        return false;
    // The limit is inclusive: with a Min Zoom of 5, zoom 4 falls back to the base type and zoom 5
    // uses the custom map.
    return nZoom >= GetSettingInt(strKey, _T("Min Zoom"), 0);
}

CString CImageTile::GetBuiltInSetting(int nMapType, int nZoom, const CString& strSubkey, LPCTSTR lpszValue,
                                      const CString& strDefault)
{
    return ReadString(GetServerSection(nMapType, nZoom, strSubkey), lpszValue, strDefault);
}

CString CImageTile::GetDefaultFolder(int nMapType, int nZoom)
{
    switch (nMapType) {
    case '3':
        return _T("MapQuest OSM");
    case '4':
        // Zoom 11 still gives the first folder, zoom 12 the second. Custom codes would drop to the
        // last case, so GetFolder passes the base type.
        return nZoom < 12 ? _T("Blue Marble") : _T("US Aerial");
    case '5':
        return _T("US Topo");
    case '6':
        return _T("ENC");
    case '8':
        return _T("World Aerial");
    default:
        return _T("World Topo");
    }
}

CString CImageTile::GetAttribution(int nMapType, int nZoom)
{
    RequireMapType(nMapType, __LINE__);
    int nBase = '3';
    // A usable custom map without a text of its own gets an empty attribution, not that of its
    // base type.
    if (IsCustomMapUsable(nMapType, nZoom, nBase))
        return ReadString(GetCustomMapServerKey(nMapType), _T("Attribution"), CString());
    // Reached by a custom type only when its map is not usable at this zoom. The base must replace
    // it before GetBuiltInSetting, whose key look-up does not accept custom codes. The getters
    // below repeat this step.
    if (IsCustomMapType(nMapType))
        nMapType = nBase;
    CString strDefault;
    switch (nMapType) {
    case '3':
        strDefault = _T("\u00a9 OpenStreetMap contributors, CC-BY-SA, Tiles courtesy of MapQuest");
        break;
    case '4':
    case '5':
        strDefault = _T("The National Map");
        break;
    case '6':
        strDefault = _T("NOAA");
        break;
    // Left for '8' and '9', as custom types have become '3' to '6' by now.
    default:
        strDefault = _T("openstreetmap.org");
        break;
    }
    return GetBuiltInSetting(nMapType, nZoom, CString(), _T("Attribution"), strDefault);
}

CString CImageTile::Get404Fallback(int nMapType, int nZoom)
{
    RequireMapType(nMapType, __LINE__);
    int nBase = '3';
    // Empty means no fallback, which is also the result for a built-in type without a "404" value.
    if (IsCustomMapUsable(nMapType, nZoom, nBase))
        return CString();
    if (IsCustomMapType(nMapType))
        nMapType = nBase;
    return GetBuiltInSetting(nMapType, nZoom, CString(), _T("404"), CString());
}

int CImageTile::GetTileSize(int nMapType, int nZoom)
{
    RequireMapType(nMapType, __LINE__);
    int nBase = '3';
    if (IsCustomMapUsable(nMapType, nZoom, nBase))
        return 256;
    if (IsCustomMapType(nMapType))
        nMapType = nBase;
    // The default covers only a missing value; a stored text that is no number comes out of
    // TextToInt as 0.
    return TextToInt(GetBuiltInSetting(nMapType, nZoom, CString(), _T("Size"), _T("256")));
}

int CImageTile::GetTiling(int nMapType, int nZoom)
{
    RequireMapType(nMapType, __LINE__);
    int nBase = '3';
    if (IsCustomMapUsable(nMapType, nZoom, nBase))
        return 1;
    if (IsCustomMapType(nMapType))
        nMapType = nBase;
    // The test sees the base type, so an unusable custom map based on '4' reads "Tiling2" below
    // zoom 12 as well. The border is the one at which GetDefaultFolder changes the folder of '4'.
    LPCTSTR lpszValue = nMapType == '4' && nZoom < 12 ? _T("Tiling2") : _T("Tiling");
    return TextToInt(GetBuiltInSetting(nMapType, nZoom, CString(), lpszValue, _T("1")));
}

int CImageTile::GetMaxZoom(int nMapType, int nZoom)
{
    RequireMapType(nMapType, __LINE__);
    int nBase = '3';
    // The result is not above nZoom: with a Max Zoom of 18, zoom 20 gives 18 and zoom 15 gives 15.
    // Without the setting it is 0.
    if (IsCustomMapUsable(nMapType, nZoom, nBase))
        return std::min(GetSettingInt(GetCustomMapServerKey(nMapType), _T("Max Zoom"), 0), nZoom);
    if (IsCustomMapType(nMapType))
        nMapType = nBase;
    const CString strTable = GetMapServerKey(nMapType) + _T("\\Zoom");
    // Walks down to the nearest zoom with an entry other than "0", a missing one counting as "0".
    // If only 1 to 16 have entries, a request for 18 passes 18 and 17 and returns 16. Zoom 0 is
    // not looked up; 0 means that nothing was found.
    for (int z = nZoom; z >= 1; --z) {
        if (ReadString(strTable, ZoomText(z), _T("0")) != _T("0"))
            return z;
    }
    return 0;
}

CString CImageTile::GetSettingFor(int nMapType, LPCTSTR lpszValue, const CString& strDefault, bool bUseOverride) const
{
    // The override subkey takes the place of the zoom table. If it is empty, GetServerSection
    // consults the table as usual.
    return GetBuiltInSetting(nMapType, m_nZoom, bUseOverride ? m_strOverrideSubkey : CString(), lpszValue, strDefault);
}

CString CImageTile::GetTemplate(int nMapType) const
{
    RequireMapType(nMapType, __LINE__);
    int nBase = '3';
    if (IsCustomMapUsable(nMapType, m_nZoom, nBase)) {
        CString strTemplate = ReadString(GetCustomMapServerKey(nMapType), _T("Template"), CString());
        // Applies to custom templates only; built-in ones are returned as stored or as given
        // below. An address that already has https does not contain "http:" and stays as it is.
        strTemplate.Replace(_T("http:"), _T("https:"));
        return strTemplate;
    }
    if (IsCustomMapType(nMapType))
        nMapType = nBase;
    CString strDefault;
    switch (nMapType) {
    case '4':
        // Up to zoom 15 the address names a tile by scale, row and column; from 16 on it asks for
        // a picture of a bounding box. GetURL fills in the placeholders of both.
        if (m_nZoom <= 15)
            strDefault = _T("http://basemap.nationalmap.gov/arcgis/rest/services/USGSImageryOnly/MapServer/tile/"
                            "#SCALE/#Y/#X");
        else
            strDefault = _T("http://raster.nationalmap.gov/arcgis/rest/services/Orthoimagery/USGS_EROS_Ortho_SCALE/"
                            "ImageServer/exportImage?dpi=96&format=jpg&bbox=#BBOXWEBM&bboxSR=#WKT_WEBM&"
                            "imageSR=#WKT_WEBM&size=#SIZE%2C#SIZE&f=image");
        break;
    case '5':
        strDefault = _T("http://raster.nationalmap.gov/arcgis/rest/services/Scanned_Maps/USGS_EROS_DRG_SCALE/"
                        "ImageServer/exportImage?dpi=96&format=png&bbox=#BBOXWEBM&bboxSR=#WKT_AUXWEBM&"
                        "imageSR=#WKT_AUXWEBM&size=#SIZE%2C#SIZE&f=image");
        break;
    case '6':
        strDefault = _T("http://seamlessrnc.nauticalcharts.noaa.gov/arcgis/rest/services/RNC/NOAA_RNC/MapServer/"
                        "export?dpi=96&format=png24&bbox=#BBOXWEBM&bboxSR=#WKT_AUXWEBM&imageSR=#WKT_AUXWEBM&"
                        "size=#SIZE%2C#SIZE&f=image");
        break;
    // Shared by '3', '8' and '9'.
    default:
        strDefault = _T("http://#SUBABC.tile.openstreetmap.org/#SCALE/#X/#Y.png");
        break;
    }
    return GetSettingFor(nMapType, _T("Template"), strDefault, true);
}

CString CImageTile::GetFolder(int nMapType) const
{
    const MapTypeInfo& info = RequireMapType(nMapType, __LINE__);
    int nBase = '3';
    if (IsCustomMapUsable(nMapType, m_nZoom, nBase)) {
        CString strName = ReadString(GetCustomMapServerKey(nMapType), _T("Map Name"), CString());
        // Both an empty name and one that UsableFolderName rejects end at the type's own name, so
        // the folder is not empty.
        if (strName.IsEmpty())
            strName = info.pszServerName;
        CString strFolder = UsableFolderName(strName);
        return strFolder.IsEmpty() ? CString(info.pszServerName) : strFolder;
    }
    if (IsCustomMapType(nMapType))
        nMapType = nBase;
    const CString strDefault = GetDefaultFolder(nMapType, m_nZoom);
    CString strFolder = UsableFolderName(GetSettingFor(nMapType, _T("Folder"), strDefault, true));
    // A stored folder such as ".." is turned down and the default used instead, so here too the
    // result is not empty.
    return strFolder.IsEmpty() ? strDefault : strFolder;
}

bool CImageTile::RetryOnTimeout(int nMapType) const
{
    RequireMapType(nMapType, __LINE__);
    int nBase = '3';
    if (IsCustomMapUsable(nMapType, m_nZoom, nBase))
        return false;
    if (IsCustomMapType(nMapType))
        nMapType = nBase;
    // Only the exact text "retry" turns this on, since a missing value reads as "error". A usable
    // custom map has already answered false.
    return GetSettingFor(nMapType, _T("Timeout"), _T("error"), true) == _T("retry");
}

bool CImageTile::RetryOnCorrupt(int nMapType) const
{
    RequireMapType(nMapType, __LINE__);
    int nBase = '3';
    if (IsCustomMapUsable(nMapType, m_nZoom, nBase))
        return false;
    if (IsCustomMapType(nMapType))
        nMapType = nBase;
    // Works as RetryOnTimeout does, but with a value of its own, so the two can be set apart.
    return GetSettingFor(nMapType, _T("Corrupt"), _T("error"), true) == _T("retry");
}

CString CImageTile::GetUserAgent() const
{
    // Custom types go straight to '3' without IsCustomMapUsable, so neither their base type nor
    // their own key affects the user agent.
    const int nMapType = IsCustomMapType(m_nMapType) ? '3' : m_nMapType;
    RequireMapType(nMapType, __LINE__);
    return GetSettingFor(nMapType, _T("UA"), DefaultUserAgent(), true);
}
