// The column set of the travel bugs list.
#include "columns/TravelBugColumn.h"

#include <iterator>

namespace {
constexpr int kTravelBugListKind = 9;
// Column ids in the list's natural order, and the ones shown by default.
constexpr int kOffered[] = {132, 133, 134, 135, 136, 137, 138, 98, 139, 105, 23, 24, 25, 26, 27, 28, 29, 30};
constexpr int kDefault[] = {132, 133, 98, 139};
} // namespace

CTravelBugColumn::CTravelBugColumn() : CColumn(kTravelBugListKind)
{
    m_strName = _T("Travel Bug");
    SetOfferedColumns(kOffered, static_cast<int>(std::size(kOffered)));
}

void CTravelBugColumn::SetDefaultColumns()
{
    for (int nColumn : kDefault)
        SetColumnVisible(nColumn, true);
}
