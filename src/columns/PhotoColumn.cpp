// The column set of the photos list.
#include "columns/PhotoColumn.h"

#include <iterator>

namespace {
constexpr int kPhotoListKind = 6;
// Column ids in the list's natural order, and the ones shown by default.
constexpr int kOffered[] = {59, 66, 2,  60, 65, 64, 63,  62,  61,  67,  68,  69,  70, 71, 23, 24, 25, 26, 27,
                            28, 29, 30, 7,  13, 14, 140, 141, 142, 143, 144, 145, 72, 73, 74, 75, 11, 12};
constexpr int kDefault[] = {66, 59, 2, 60, 65, 64, 63, 62, 61, 67, 23, 7, 13, 14, 140, 72, 73, 74, 75, 11, 12};
} // namespace

CPhotoColumn::CPhotoColumn() : CColumn(kPhotoListKind)
{
    m_strName = _T("Photo");
    SetOfferedColumns(kOffered, static_cast<int>(std::size(kOffered)));
}

void CPhotoColumn::SetDefaultColumns()
{
    for (int nColumn : kDefault)
        SetColumnVisible(nColumn, true);
}
