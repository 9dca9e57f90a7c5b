// The photo comparator: the picture's numbers, distance and bearing from the reference point,
// every other column (the camera columns among them) by its text.
#include "document/Sort.h"

#include "document/SortRulesPrivate.h"
#include "photos/Photo.h"

namespace {
SortRule GetPhotoSortRule(int nColumn)
{
    switch (nColumn) {
    case COLUMN_CREATED:
    case COLUMN_MODIFIED:
    case COLUMN_PHOTO_DIMENSIONS:
    case COLUMN_PHOTO_APERTURE:
    case COLUMN_PHOTO_SHUTTER:
    case COLUMN_PHOTO_ISO:
    case COLUMN_PHOTO_FOCAL_LENGTH:
        return SortRule::Number;
    default:
        return GetPointSortRule(nColumn);
    }
}
} // namespace

CSortPhoto::CSortPhoto(CPhoto* pPhoto, CTerraDoc* pDoc, int nColumn, double dRefLat, double dRefLon)
    : m_pPhoto(pPhoto), m_pDoc(pDoc), m_nColumn(nColumn), m_dRefLat(dRefLat), m_dRefLon(dRefLon)
{}

BOOL CSortPhoto::Compare(const CSortPhoto& other) const
{
    return ComparePointsByRule(GetPhotoSortRule(m_nColumn), *m_pPhoto, *other.m_pPhoto, m_pDoc, m_nColumn, m_dRefLat,
                               m_dRefLon);
}
