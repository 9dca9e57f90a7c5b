// The column set of the routes list.
#include "columns/RouteColumn.h"

#include <iterator>

namespace {
constexpr int kRouteListKind = 2;
// Column ids in the list's natural order, and the ones shown by default.
constexpr int kOffered[] = {0, 1, 2, 3, 4, 10, 51, 52, 46, 12};
constexpr int kDefault[] = {1, 0, 2, 3, 4, 46};
} // namespace

CRouteColumn::CRouteColumn() : CColumn(kRouteListKind)
{
    m_strName = _T("Route");
    SetOfferedColumns(kOffered, static_cast<int>(std::size(kOffered)));
}

void CRouteColumn::SetDefaultColumns()
{
    for (int nColumn : kDefault)
        SetColumnVisible(nColumn, true);
}
