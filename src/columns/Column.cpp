// What every list's column set shares: titles, the stored layout and coordinate columns.
#include "columns/Column.h"

#include "afx/AfxProfile.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/Locations.h"
#include "objects/GeoObject.h"
#include "projections/ProjectionUTM.h"
#include "win/Registry.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {
// Key names by id; ids 146 to 171 are "Pro Data A" to "Pro Data Z" and are made below.
const LPCTSTR kKeyNames[146] = {
    _T("Label"),
    _T("Type"),
    _T("Description"),
    _T("Name"),
    _T("Route Distance"),
    nullptr,
    _T("Parent"),
    _T("Elevation"),
    _T("Temperature"),
    _T("Depth"),
    _T("Area"),
    _T("Created"),
    _T("Modified"),
    _T("Distance To Active Point"),
    _T("Bearing"),
    _T("URL"),
    _T("Color"),
    _T("GUID"),
    _T("Marked"),
    _T("Bytes"),
    _T("# Segments"),
    _T("Pts/Seg"),
    _T("Rotation"),
    _T("Coordinates"),
    _T("Latitude"),
    _T("Longitude"),
    _T("Easting"),
    _T("Northing"),
    _T("Zone"),
    _T("X"),
    _T("Y"),
    _T("Symbol"),
    _T("Comment"),
    _T("Proximity"),
    _T("Sunrise"),
    _T("Sunset"),
    _T("Importance"),
    _T("Routes"),
    _T("Photos"),
    _T("Address"),
    _T("City"),
    _T("State"),
    _T("Country"),
    _T("Postal Code"),
    _T("Phone Number"),
    _T("Display on GPS"),
    _T("Route Num Legs"),
    _T("Track Num Trackpoints"),
    _T("Track Duration"),
    _T("Track Minimum Elevation"),
    _T("Track Maximum Elevation"),
    _T("Track Ascent"),
    _T("Track Descent"),
    _T("Track Minimum Speed"),
    _T("Track Maximum Speed"),
    _T("Track Average Speed"),
    _T("Track Minimum Pace"),
    _T("Track Maximum Pace"),
    _T("Track Average Pace"),
    _T("Photo Title"),
    _T("Photo Keywords"),
    _T("Photo File Path"),
    _T("Photo Country"),
    _T("Photo State"),
    _T("Photo City"),
    _T("Photo Location"),
    _T("Photo Geotagging Status"),
    _T("Photo Dimensions"),
    _T("Photo Aperture"),
    _T("Photo Shutter Speed"),
    _T("Photo ISO Speed"),
    _T("Photo Focal Length"),
    _T("Distance to Camera"),
    _T("Bearing to Camera"),
    _T("Camera Direction"),
    _T("Camera Timestamp (Local)"),
    _T("Leg Order"),
    _T("Leg Waypoint Label"),
    _T("Leg Waypoint Type"),
    _T("Leg Waypoint Description"),
    _T("Leg Waypoint"),
    _T("Leg Waypoint Comment"),
    _T("Leg Waypoint Elevation"),
    _T("Leg Cumulative Distance"),
    _T("Leg Distance"),
    _T("Leg Bearing"),
    _T("Leg Grade"),
    _T("Trackpoint Order"),
    _T("Trackpoint Heartrate"),
    _T("Trackpoint Cadence"),
    _T("Trackpoint Cumulative Distance"),
    _T("Trackpoint Cumulative Time"),
    _T("Trackpoint Distance"),
    _T("Trackpoint Bearing"),
    _T("Trackpoint Grade"),
    _T("Trackpoint Speed"),
    _T("Trackpoint Pace"),
    _T("Trackpoint Delta Time"),
    _T("Geocache ID"),
    _T("Geocache Name"),
    _T("Geocache Travel Bug"),
    _T("Geocache Logs"),
    _T("Geocache Number of Logs"),
    _T("Geocache Placed By"),
    _T("Geocache Placed"),
    _T("Geocache Last Pocket Query Date"),
    _T("Geocache Status"),
    _T("Geocache Last Action"),
    _T("Geocache Found Date"),
    _T("Geocache DNF Date"),
    _T("Geocache Owner"),
    _T("Geocache Type"),
    _T("Geocache Container"),
    _T("Geocache Country"),
    _T("Geocache State"),
    _T("Geocache Location"),
    _T("Geocache Short Description"),
    _T("Geocache Long Description"),
    _T("Geocache Hint"),
    _T("Geocache Difficulty"),
    _T("Geocache Terrain"),
    _T("Geocache Rating"),
    _T("Geocache To-Do List"),
    _T("Geocache Puzzle"),
    _T("Geocache Notes"),
    _T("Geocache Log Type"),
    _T("Geocache Log Finder"),
    _T("Geocache Log Timestamp"),
    _T("Geocache Log Text"),
    _T("Geocache Log Took"),
    _T("Geocache Log Left"),
    _T("Geocache Log Companions"),
    _T("Travel Bug Name"),
    _T("Travel Bug ID"),
    _T("Travel Bug Owner"),
    _T("Travel Bug Released"),
    _T("Travel Bug Origin"),
    _T("Travel Bug Goal"),
    _T("Travel Bug About"),
    _T("Travel Bug Geocache Name"),
    _T("Camera Coordinates"),
    _T("Camera Latitude"),
    _T("Camera Longitude"),
    _T("Camera Easting"),
    _T("Camera Northing"),
    _T("Camera Zone"),
};
// Title string ids by id up to 145; 5 has none and 6 depends on the list kind.
constexpr UINT kTitleIds[146] = {
    2059, 2406, 1222, 3041, 2384, 0,    0,    1264, 2367, 1221, 1052, 2858, 2857, 1232, 1080, 1423, 1150, 2855, 1035,
    5957, 2959, 2958, 5956, 1178, 2062, 2086, 2727, 2728, 2729, 5977, 5978, 2366, 1154, 2251, 2362, 2364, 2032, 2294,
    2085, 1417, 1667, 2709, 2708, 1418, 1419, 6075, 2208, 2206, 2950, 2951, 2952, 1031, 1034, 2953, 2954, 2955, 5994,
    5995, 5996, 2382, 1465, 1470, 2708, 2709, 1667, 2084, 1672, 1675, 1676, 1677, 2928, 2929, 3040, 2944, 2945, 2947,
    2218, 2059, 2406, 1222, 2473, 1154, 1264, 1230, 2614, 1080, 2006, 2218, 3013, 3014, 1230, 1263, 2614, 1080, 2006,
    2354, 5997, 1220, 2746, 2747, 2717, 2718, 1397, 2706, 2851, 2859, 2957, 2966, 2860, 2861, 2832, 2837, 2707, 2708,
    2709, 2084, 2710, 2711, 2821, 2712, 2713, 2880, 2889, 2881, 2193, 2406, 2840, 2841, 2029, 2867, 2868, 2871, 3041,
    2018, 2832, 2866, 2863, 2864, 2865, 2747, 2938, 2939, 2940, 2941, 2942, 2943,
};
// Ids from here to 171 are the 26 "Pro Data" columns. They have no entries in the two tables
// above; their key names and title ids are computed from the distance to this id, so the tables
// must end at 145.
constexpr int kFirstProDataColumn = 146;
// The 26 titles must have consecutive string ids, 6040 for id 146 up to 6065 for id 171.
constexpr UINT kFirstProDataTitle = 6040;
// One past the last real id, so it serves both as the upper bound in range checks and as the "no
// column" result of look-ups.
constexpr int kNoColumn = 172;
constexpr TCHAR kViewsKeyPath[] = _T("Software\\Solvantric\\Common\\Views\\");

// Accepts 0 to 171. The caller passes its own line number so that the report points at the loop
// that met the bad id. When ReportAssertion returns false, the caller simply carries on with the
// id.
void CheckStoredColumn(int nColumn, UINT nLine)
{
    if ((nColumn < 0 || nColumn >= kNoColumn) && ReportAssertion(0, nColumn, __FILE__, nLine))
        ExitCurrentThread(-1);
}

bool IsProDataColumn(int nColumn)
{
    return nColumn >= kFirstProDataColumn && nColumn < kNoColumn;
}

// The coordinate columns shown for a projection; the position family first, then the camera's.
std::vector<int> PositionColumnsFor(CProjection& projection)
{
    // The ids are positions in kKeyNames: 23 is the single combined column, 24 and 25 latitude and
    // longitude, 26 to 28 easting, northing and zone, 29 and 30 X and Y.
    switch (projection.GetProjectionCode()) {
    case LocationCode("equi"):
        return {24, 25};
    case LocationCode("utm"): {
        // Formats of the 'utm' kind differ: only UTM style splits into easting, northing and zone.
        // Other styles, and a projection that is not a CProjectionUTM, use the combined column.
        const auto* pUTM = dynamic_cast<const CProjectionUTM*>(&projection);
        if (pUTM && pUTM->IsUTMStyle())
            return {26, 27, 28};
        return {23};
    }
    case LocationCode("bng"):
    case LocationCode("merc"):
    case LocationCode("webm"):
        return {23};
    default:
        // This test is on the format code, not the projection code the switch uses, so it is
        // reached only by projections without a case of their own.
        if (projection.GetFormatCode() == LocationCode("nglo"))
            return {29, 30};
        return {26, 27};
    }
}

// Less fine-grained than PositionColumnsFor: 'utm' gives three columns whatever its style, and
// 'merc' and 'webm' fall to the default of easting and northing instead of the combined column.
std::vector<int> CameraColumnsFor(const CProjection& projection)
{
    switch (projection.GetProjectionCode()) {
    case LocationCode("equi"):
        return {141, 142};
    case LocationCode("utm"):
        return {143, 144, 145};
    case LocationCode("bng"):
        return {140};
    default:
        return {143, 144};
    }
}
} // namespace

// Starts with nothing offered and nothing visible. The id array stays null until
// SetOfferedColumns, and the look-ups cope with that because the count is zero.
CColumn::CColumn(int nListKind) : m_nVisibleCount(0), m_pColumnIds(nullptr), m_nColumnCount(0), m_nListKind(nListKind)
{
    ResetColumns();
}

CColumn::~CColumn()
{
    delete[] m_pColumnIds;
}

// Shows nothing by itself, so where this version runs after an empty load, the set stays without
// visible columns until SaveVisibleColumns shows the first offered one.
void CColumn::SetDefaultColumns() {}

// Clears flags and count together, as the two must agree; the offered ids are kept.
void CColumn::ResetColumns()
{
    std::fill(std::begin(m_bVisible), std::end(m_bVisible), false);
    m_nVisibleCount = 0;
}

int CColumn::GetColumnIdAt(int i) const
{
    return (i >= 0 && i < m_nColumnCount) ? m_pColumnIds[i] : kNoColumn;
}

bool CColumn::IsColumnVisible(int nColumn) const
{
    return nColumn >= 0 && nColumn < kColumnIdCount && m_bVisible[nColumn];
}

// Only offered columns may be switched. GetVisibleColumnId walks the offered ids alone, so a flag
// set on another id would be counted in m_nVisibleCount but never found. Returns whether anything
// changed.
bool CColumn::SetColumnVisible(int nColumn, bool bShow)
{
    if (!IsOffered(nColumn) && ReportAssertion(0, nColumn, __FILE__, __LINE__))
        ExitCurrentThread(-1);
    // Leaving early on an unchanged flag keeps the count from being raised or lowered twice for
    // one column.
    if (m_bVisible[nColumn] == bShow)
        return false;
    m_bVisible[nColumn] = bShow;
    m_nVisibleCount += bShow ? 1 : -1;
    return true;
}

// Finds the n-th visible column, from zero, in offered order rather than by id.
int CColumn::GetVisibleColumnId(int n) const
{
    if (n < 0)
        return kNoColumn;
    for (int i = 0; i < m_nColumnCount; ++i) {
        // n is lowered only at visible columns, because the flag is tested first. With 0, 7 and 24
        // offered and 7 hidden, n = 1 drops to 0 at id 0, skips 7 and returns 24.
        if (m_bVisible[m_pColumnIds[i]] && n-- == 0)
            return m_pColumnIds[i];
    }
    return kNoColumn;
}

// These names form part of the stored width entries and are what FindColumnByKeyName matches, so
// changing one loses the widths saved under it. They are fixed text, unlike the titles, which are
// loaded strings.
CString CColumn::GetColumnKeyName(int nColumn)
{
    if (nColumn == kNoColumn)
        return _T("NONE");
    if (nColumn >= kFirstProDataColumn && nColumn < kNoColumn) {
        CString strName(_T("Pro Data "));
        // Id 148 gives 'A' + 2, hence "Pro Data C".
        strName += static_cast<TCHAR>(u'A' + (nColumn - kFirstProDataColumn));
        return strName;
    }
    // The range tests come before the table is read. The null entry at id 5 also ends up here.
    if (nColumn < 0 || nColumn >= kFirstProDataColumn || !kKeyNames[nColumn])
        return _T("Unknown Column");
    return kKeyNames[nColumn];
}

// Searches only the offered columns and ignores case. An empty name, an unknown one or that of a
// column this list does not offer gives nDefault, which is returned unchecked.
int CColumn::FindColumnByKeyName(const CString& strKeyName, int nDefault) const
{
    if (strKeyName.IsEmpty())
        return nDefault;
    for (int i = 0; i < m_nColumnCount; ++i) {
        if (GetColumnKeyName(m_pColumnIds[i]).CompareNoCase(strKeyName) == 0)
            return m_pColumnIds[i];
    }
    return nDefault;
}

// Copies the ids, so the caller keeps its own array; it must not pass the set's current one, which
// is freed first. Visibility flags and their count are left alone, so replacing the ids while
// columns are shown calls for ResetColumns as well.
void CColumn::SetOfferedColumns(const int* pColumnIds, int nCount)
{
    delete[] m_pColumnIds;
    m_nColumnCount = std::clamp(nCount, 0, static_cast<int>(kColumnIdCount));
    // Allocated at full capacity whatever the count; only the first m_nColumnCount entries are
    // filled and may be read.
    m_pColumnIds = new int[kColumnIdCount];
    std::copy(pColumnIds, pColumnIds + m_nColumnCount, m_pColumnIds);
}

bool CColumn::IsOffered(int nColumn) const
{
    return std::find(m_pColumnIds, m_pColumnIds + m_nColumnCount, nColumn) != m_pColumnIds + m_nColumnCount;
}

// The inverse of GetVisibleColumnId: a column's place among the visible ones, or -1 when it is
// hidden or not offered.
int CColumn::GetVisibleColumnIndex(int nColumn) const
{
    for (int n = 0; n < m_nVisibleCount; ++n) {
        if (GetVisibleColumnId(n) == nColumn)
            return n;
    }
    return -1;
}

UINT CColumn::GetColumnTitleId(int nColumn, int nListKind)
{
    // The parent column is titled after what the rows of the list belong to, so it needs the list
    // kind; the other titles ignore it.
    if (nColumn == COLUMN_PARENT) {
        switch (nListKind) {
        case 8:
        case 9:
            return 2746; // "Geocache ID"
        case 10:
            return 6074; // "Route Name"
        case 11:
            return 6072; // "Track Name"
        case 12:
            return 6073; // "Shape Name"
        default:
            return 2059; // "Label"
        }
    }
    if (IsProDataColumn(nColumn))
        return kFirstProDataTitle + static_cast<UINT>(nColumn - kFirstProDataColumn);
    // The range is tested before the table is read. Id 5 has a zero entry and is reported like an
    // id out of range, as is kNoColumn, which GetColumnTitle filters out beforehand.
    if (nColumn < 0 || nColumn >= kFirstProDataColumn || kTitleIds[nColumn] == 0) {
        if (ReportAssertion(0, nColumn, __FILE__, __LINE__))
            ExitCurrentThread(-1);
        return 0;
    }
    return kTitleIds[nColumn];
}

CString CColumn::GetColumnTitle(int nColumn, int nListKind)
{
    CString strTitle;
    // "No column" is a legitimate argument with an empty title; other ids outside the range are
    // reported.
    if (nColumn == kNoColumn)
        return strTitle;
    if (nColumn < 0 && ReportAssertion(nColumn, 0, __FILE__, __LINE__))
        ExitCurrentThread(-1);
    if (nColumn > kNoColumn && ReportAssertion(nColumn, kNoColumn, __FILE__, __LINE__))
        ExitCurrentThread(-1);
    CStringUtils::LoadString(__LINE__, strTitle, GetColumnTitleId(nColumn, nListKind));
    return strTitle;
}

namespace {

bool IsAscii(const CString& strText)
{
    for (int i = 0; i < strText.GetLength(); ++i)
        if (strText[i] >= 0x80)
            return false;
    return true;
}

// The names of the key's values, read in one pass: a document reads the columns of five lists
// as it is made, and the store checks its file at each read. False where a name is not plain
// ASCII (the store compares such names as they fold), or the names cannot all be read.
bool ReadAsciiValueNames(HKEY hKey, std::vector<CString>& names)
{
    for (DWORD nIndex = 0;; ++nIndex) {
        TCHAR szName[256];
        // Must be set again on each pass: RegEnumValue takes the buffer size in it and overwrites
        // it with the length of the name found.
        DWORD cchName = static_cast<DWORD>(std::size(szName));
        const LONG nResult = RegEnumValue(hKey, nIndex, szName, &cchName, nullptr, nullptr, nullptr, nullptr);
        if (nResult == ERROR_NO_MORE_ITEMS)
            return true;
        // A name too long for the buffer also ends here. The names gathered so far are then
        // incomplete, so the caller must ignore the list and query each value singly.
        if (nResult != ERROR_SUCCESS)
            return false;
        names.emplace_back(szName, static_cast<int>(cchName));
        if (!IsAscii(names.back()))
            return false;
    }
}

} // namespace

// Restores the layout from the registry, where a column is visible if a value named after its
// title exists; the value's data is not looked at. Because the title is the name, a layout saved
// under different title strings is not recognised. Needs the offered ids and m_strName to be set
// beforehand.
void CColumn::LoadVisibleColumns()
{
    m_nVisibleCount = 0;
    HKEY hKey = nullptr;
    const CString strKey = CString(kViewsKeyPath) + m_strName;
    // Creating rather than opening means a first run gets an empty key, finds no values and so
    // falls through to the defaults below.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, strKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, nullptr, &hKey, nullptr) == ERROR_SUCCESS) {
        std::vector<CString> names;
        const bool bNamesRead = ReadAsciiValueNames(hKey, names);
        for (int i = 0; i < m_nColumnCount; ++i) {
            const int nColumn = m_pColumnIds[i];
            CheckStoredColumn(nColumn, __LINE__);
            const CString strTitle = GetColumnTitle(nColumn, m_nListKind);
            bool bStored = false;
            // Between ASCII names the settings' comparison and CompareNoCase agree.
            if (bNamesRead && IsAscii(strTitle))
                bStored = std::any_of(names.begin(), names.end(),
                                      [&](const CString& strName) { return strName.CompareNoCase(strTitle) == 0; });
            else
                bStored = RegQueryValueEx(hKey, strTitle, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
            // "Pro Data" columns always load as hidden, even when SaveVisibleColumns has written a
            // value for them.
            m_bVisible[nColumn] = bStored && !IsProDataColumn(nColumn);
            if (m_bVisible[nColumn])
                ++m_nVisibleCount;
        }
        RegCloseKey(hKey);
    }
    // Nothing stored, or only columns that are not restored, counts as having no layout.
    if (m_nVisibleCount == 0)
        SetDefaultColumns();
    // Comes last so that it also corrects the defaults, and a layout saved under another
    // coordinate format.
    MatchCoordinateColumns();
}

void CColumn::SaveVisibleColumns()
{
    // An empty key would be read back as "use the defaults", so at least one column is shown
    // before storing. This relies on the set offering at least one column.
    if (m_nVisibleCount == 0)
        SetColumnVisible(GetColumnIdAt(0), true);
    HKEY hKey = nullptr;
    const CString strKey = CString(kViewsKeyPath) + m_strName;
    const LONG nResult = RegCreateKeyEx(HKEY_CURRENT_USER, strKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                        nullptr, &hKey, nullptr);
    // Without the key nothing is stored, and the layout from the previous save stays in force.
    if (nResult != ERROR_SUCCESS) {
        if (ReportAssertion(static_cast<int>(nResult), 0, __FILE__, __LINE__))
            ExitCurrentThread(-1);
        return;
    }
    for (int i = 0; i < m_nColumnCount; ++i) {
        const int nColumn = m_pColumnIds[i];
        CheckStoredColumn(nColumn, __LINE__);
        const CString strTitle = GetColumnTitle(nColumn, m_nListKind);
        if (m_bVisible[nColumn]) {
            const DWORD dwShown = 1;
            RegSetValueEx(hKey, strTitle, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwShown), sizeof(dwShown));
        } else {
            // Hidden columns must have their value removed: loading checks only that it exists, so
            // a stored 0 would still show the column. Deleting a value that was never there fails
            // harmlessly.
            RegDeleteValue(hKey, strTitle);
        }
    }
    RegCloseKey(hKey);
}

namespace {

constexpr TCHAR kWidthSection[] = _T("Column Width 2.0");
constexpr int kDefaultWidth = 80;

// Applied both when reading and when writing, so an out-of-range number in the profile does no
// harm: a stored 5000 reads as 900, a stored 0 as 10.
int LimitWidth(int nWidth)
{
    return std::clamp(nWidth, 10, 900);
}

} // namespace

// The entry joins the list's name and the column's key name, so each list keeps its own width for
// the same column. With no entry the width is 80.
int CColumn::GetColumnWidth(int nColumn) const
{
    CString strEntry;
    strEntry.Format(_T("%s %s"), m_strName, GetColumnKeyName(nColumn));
    return LimitWidth(static_cast<int>(GetPreferenceProfile()->GetProfileInt(kWidthSection, strEntry, kDefaultWidth)));
}

// Can be const because the width goes straight to the profile; the object keeps no copy, and
// GetColumnWidth reads it from there each time.
void CColumn::SetColumnWidth(int nColumn, int nWidth) const
{
    CString strEntry;
    strEntry.Format(_T("%s %s"), m_strName, GetColumnKeyName(nColumn));
    GetPreferenceProfile()->WriteProfileInt(kWidthSection, strEntry, LimitWidth(nWidth));
}

// Swaps visible coordinate columns for those that suit the default coordinate format. With
// latitude and longitude shown and a UTM-style format, ids 24 and 25 are hidden and 26 to 28
// shown. One visible member is enough to bring in the whole group.
void CColumn::MatchCoordinateColumns()
{
    bool bPosition = false, bCamera = false;
    // Both families are looked up before either is changed, because ShowOnly alters the visible
    // count and positions this loop runs over.
    for (int n = 0; n < m_nVisibleCount; ++n) {
        const int nColumn = GetVisibleColumnId(n);
        bPosition = bPosition || (nColumn >= COLUMN_COORDINATES && nColumn <= COLUMN_Y);
        bCamera = bCamera || (nColumn >= kFirstCameraColumn && nColumn <= kLastCameraColumn);
    }
    // A list that shows no coordinates is left so; columns are exchanged, not introduced.
    if (!bPosition && !bCamera)
        return;
    CCoordinateFormat* pFormat = GetDefaultCoordinateFormat();
    CProjection* pProjection = pFormat ? pFormat->GetProjection() : nullptr;
    // With no default format or projection there is nothing to match, and the columns stay as they
    // are.
    if (!pProjection)
        return;
    if (bPosition)
        ShowOnly(COLUMN_COORDINATES, COLUMN_Y, PositionColumnsFor(*pProjection));
    if (bCamera)
        ShowOnly(kFirstCameraColumn, kLastCameraColumn, CameraColumnsFor(*pProjection));
}

// Within nFirst to nLast, shows the wanted columns and hides the others. If the list offers none
// of the wanted ones, that family ends up hidden altogether.
void CColumn::ShowOnly(int nFirst, int nLast, std::vector<int> shown)
{
    for (int nColumn = nFirst; nColumn <= nLast; ++nColumn) {
        const bool bShow = std::find(shown.begin(), shown.end(), nColumn) != shown.end();
        // The offered test is essential, since SetColumnVisible reports an id the list does not
        // offer. Going through that method keeps the visible count right.
        if (IsOffered(nColumn) && (bShow || IsColumnVisible(nColumn)))
            SetColumnVisible(nColumn, bShow);
    }
}
