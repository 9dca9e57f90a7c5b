// The column set of the waypoint list.
#include "objects/WaypointColumn.h"

#include "objects/GeoObject.h"

#include <iterator>

namespace {
// Sets up the columns of the waypoint list: the constructor gives the base class the list kind, a
// name and the columns on offer, and SetDefaultColumns turns on a subset of those.
constexpr int kWaypointListKind = 1;
constexpr int kOfferedColumns[] = {
    COLUMN_LABEL,       COLUMN_TYPE,     COLUMN_SYMBOL,    COLUMN_DESCRIPTION, COLUMN_NAME,     COLUMN_COMMENT,
    COLUMN_COORDINATES, COLUMN_LATITUDE, COLUMN_LONGITUDE, COLUMN_EASTING,     COLUMN_NORTHING, COLUMN_ZONE,
    COLUMN_X,           COLUMN_Y,        COLUMN_ELEVATION, COLUMN_CREATED,     COLUMN_MODIFIED,
};
constexpr int kDefaultColumns[] = {
    COLUMN_SYMBOL, COLUMN_NAME,        COLUMN_COMMENT,     COLUMN_TYPE,
    COLUMN_LABEL,  COLUMN_DESCRIPTION, COLUMN_COORDINATES, COLUMN_ELEVATION,
};
} // namespace

CWaypointColumn::CWaypointColumn() : CColumn(kWaypointListKind)
{
    m_strName = _T("Waypoint");
    SetOfferedColumns(kOfferedColumns, static_cast<int>(std::size(kOfferedColumns)));
}

void CWaypointColumn::SetDefaultColumns()
{
    // Only turns columns on; nothing here hides a column that was visible before.
    for (int nColumn : kDefaultColumns)
        SetColumnVisible(nColumn, true);
}
