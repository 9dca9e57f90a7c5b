/*
 * Keeps which column ids a list kind offers, in what order, and which of them are shown, and turns
 * ids into English key names and back. SetOfferedColumns takes a copy of the ids, and the lookups
 * walk that copy in order, while the visible flags sit in a separate array indexed by the id
 * itself. SetColumnVisible changes a flag and the running count together and ResetColumns clears
 * both, so the two stay in step. A lookup by position that finds nothing answers 172, which
 * GetColumnKeyName accepts and names "NONE".
 */
#include "lists/Column.h"

#include "foundation/Errors.h"

#include <algorithm>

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
// Equals the length of kKeyNames: smaller ids index the table, and ids from here to 171 get a made
// name. The two must change together.
constexpr int kFirstProDataColumn = 146;
// Also the last index of m_bVisible, which has 173 entries, so this id still falls inside the
// array.
constexpr int kNoColumn = 172;
} // namespace

// Starts with a null id array and a count of 0, so until SetOfferedColumns runs the lookups skip
// their loops and answer 172 or the caller's default.
CColumn::CColumn(int nListKind) : m_nVisibleCount(0), m_pColumnIds(nullptr), m_nColumnCount(0), m_nListKind(nListKind)
{
    // The flag array has no initializer of its own; this call gives it its first defined values.
    ResetColumns();
}

CColumn::~CColumn()
{
    delete[] m_pColumnIds;
}

void CColumn::SetDefaultColumns() {}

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
    // The range test comes first, so an id outside 0 ... 172 answers false without the array being
    // read.
    return nColumn >= 0 && nColumn < kColumnIdCount && m_bVisible[nColumn];
}

bool CColumn::SetColumnVisible(int nColumn, bool bShow)
{
    const bool bOffered =
        std::find(m_pColumnIds, m_pColumnIds + m_nColumnCount, nColumn) != m_pColumnIds + m_nColumnCount;
    if (!bOffered && ReportAssertion(0, nColumn, __FILE__, __LINE__))
        ExitCurrentThread(-1);
    // Leaving early on an unchanged flag keeps the count right: showing a column twice must add 1,
    // not 2.
    if (m_bVisible[nColumn] == bShow)
        return false;
    m_bVisible[nColumn] = bShow;
    m_nVisibleCount += bShow ? 1 : -1;
    return true;
}

int CColumn::GetVisibleColumnId(int n) const
{
    if (n < 0)
        return kNoColumn;
    for (int i = 0; i < m_nColumnCount; ++i) {
        // The countdown runs only for shown ids, because && skips it for hidden ones. With ids 0,
        // 3 and 7 offered, 3 hidden and n = 1, id 0 lowers n to 0, id 3 is passed over and id 7 is
        // returned.
        if (m_bVisible[m_pColumnIds[i]] && n-- == 0)
            return m_pColumnIds[i];
    }
    return kNoColumn;
}

CString CColumn::GetColumnKeyName(int nColumn)
{
    if (nColumn == kNoColumn)
        return _T("NONE");
    if (nColumn >= kFirstProDataColumn && nColumn < kNoColumn) {
        CString strName(_T("Pro Data "));
        // Id 146 gives "Pro Data A", 148 gives "Pro Data C" and 171 gives "Pro Data Z".
        strName += static_cast<TCHAR>(u'A' + (nColumn - kFirstProDataColumn));
        return strName;
    }
    // The null test catches id 5, whose table entry is empty; the range tests must precede it
    // because they guard the index.
    if (nColumn < 0 || nColumn >= kFirstProDataColumn || !kKeyNames[nColumn])
        return _T("Unknown Column");
    return kKeyNames[nColumn];
}

int CColumn::FindColumnByKeyName(const CString& strKeyName, int nDefault) const
{
    if (strKeyName.IsEmpty())
        return nDefault;
    for (int i = 0; i < m_nColumnCount; ++i) {
        // Goes through the same naming as GetColumnKeyName, so made names such as "pro data c" are
        // found too, provided the set offers that id.
        if (GetColumnKeyName(m_pColumnIds[i]).CompareNoCase(strKeyName) == 0)
            return m_pColumnIds[i];
    }
    return nDefault;
}

void CColumn::SetOfferedColumns(const int* pColumnIds, int nCount)
{
    delete[] m_pColumnIds;
    // Ids past the 173rd are dropped and a negative count becomes 0, so the copy below cannot
    // overrun the array.
    m_nColumnCount = std::clamp(nCount, 0, static_cast<int>(kColumnIdCount));
    // Allocated at full size whatever the count; m_nColumnCount alone tells how many entries are
    // filled, and those after it are left uninitialized.
    m_pColumnIds = new int[kColumnIdCount];
    std::copy(pColumnIds, pColumnIds + m_nColumnCount, m_pColumnIds);
}
