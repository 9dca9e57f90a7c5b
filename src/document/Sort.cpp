#include "document/Sort.h"

#include "foundation/Errors.h"
#include "objects/GeoObject.h"
#include "objects/Note.h"

#include <cmath>

namespace
{
// Numbers compare as plain doubles (no value sorts last); a comparison with a NaN is false.
bool IsAtLeast(double a, double b)
{
    return !std::isnan(a) && !std::isnan(b) && a >= b;
}

void CheckSortColumn(int nColumn, UINT nLine)
{
    if (nColumn == COLUMN_NONE && ReportAssertion(nColumn, COLUMN_NONE, __FILE__, nLine))
        ExitCurrentThread(-1);
}
} // namespace

CSortNote::CSortNote(CNote* pNote, CTerraDoc* pDoc, int nColumn, double dRefLat, double dRefLon)
    : m_pNote(pNote), m_pDoc(pDoc), m_nColumn(nColumn), m_dRefLat(dRefLat), m_dRefLon(dRefLon)
{
    CheckSortColumn(nColumn, __LINE__);
}

BOOL CSortNote::Compare(const CSortNote& other) const
{
    switch (m_nColumn) {
    case COLUMN_ROTATION:
    case COLUMN_LATITUDE:
    case COLUMN_LONGITUDE:
    case COLUMN_EASTING:
    case COLUMN_NORTHING:
    case COLUMN_X:
    case COLUMN_Y:
        return IsAtLeast(m_pNote->GetDouble(m_nColumn), other.m_pNote->GetDouble(m_nColumn));
    case COLUMN_DISTANCE_TO_ACTIVE_POINT:
        return IsAtLeast(m_pNote->GetDistanceFrom(m_dRefLat, m_dRefLon),
                         other.m_pNote->GetDistanceFrom(m_dRefLat, m_dRefLon));
    case COLUMN_BEARING:
        return IsAtLeast(m_pNote->GetBearingFrom(m_dRefLat, m_dRefLon),
                         other.m_pNote->GetBearingFrom(m_dRefLat, m_dRefLon));
    default: {
        CheckSortColumn(m_nColumn, __LINE__);
        CString a, b;
        m_pNote->GetStr(m_pDoc, m_nColumn, a, m_dRefLat, m_dRefLon, false);
        other.m_pNote->GetStr(m_pDoc, m_nColumn, b, m_dRefLat, m_dRefLon, false);
        return a.CompareNoCase(b) > 0;
    }
    }
}
