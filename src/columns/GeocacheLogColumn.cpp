// The column set of the geocache logs list.
#include "columns/GeocacheLogColumn.h"

#include <iterator>

namespace {
constexpr int kGeocacheLogListKind = 8;
// Column ids in the list's natural order, and the ones shown by default.
constexpr int kOffered[] = {125, 126, 127, 128, 129, 130, 131, 98, 99, 23, 24, 25, 26, 27, 28, 29, 30};
constexpr int kDefault[] = {125, 126, 127, 128, 98, 99};
} // namespace

CGeocacheLogColumn::CGeocacheLogColumn() : CColumn(kGeocacheLogListKind)
{
    m_strName = _T("Geocache Log");
    SetOfferedColumns(kOffered, static_cast<int>(std::size(kOffered)));
}

void CGeocacheLogColumn::SetDefaultColumns()
{
    for (int nColumn : kDefault)
        SetColumnVisible(nColumn, true);
}
