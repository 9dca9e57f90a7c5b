// The column set of the geocaches list.
#include "columns/GeocacheColumn.h"

#include <iterator>

namespace {
constexpr int kGeocacheListKind = 7;
// Column ids in the list's natural order, and the ones shown by default.
constexpr int kOffered[] = {98, 99, 111, 112, 119, 120, 3, 32, 23, 24, 25, 26, 27, 28, 29, 30, 118, 103, 104};
constexpr int kDefault[] = {98, 99, 111, 112, 3, 32, 23, 104, 103, 118, 119, 120};
} // namespace

CGeocacheColumn::CGeocacheColumn() : CColumn(kGeocacheListKind)
{
    m_strName = _T("Geocache");
    SetOfferedColumns(kOffered, static_cast<int>(std::size(kOffered)));
}

void CGeocacheColumn::SetDefaultColumns()
{
    for (int nColumn : kDefault)
        SetColumnVisible(nColumn, true);
}
