// The shape comparator: how each list column of a shape compares.
#include "document/Sort.h"

#include "document/SortRulesPrivate.h"
#include "objects/Shape.h"

CSortShape::CSortShape(CTerraDoc* pDoc, CShape* pShape, int nColumn)
    : m_pShape(pShape), m_nColumn(nColumn), m_pDoc(pDoc)
{
    CheckSortColumn(nColumn, __LINE__);
}

BOOL CSortShape::Compare(const CSortShape& other) const
{
    return CompareLinesByRule(GetTrackShapeSortRule(m_nColumn), *m_pShape, *other.m_pShape, m_pDoc, m_nColumn);
}
