// The track comparator: how each list column of a track compares.
#include "document/Sort.h"

#include "document/SortRulesPrivate.h"
#include "objects/Track.h"

CSortTrack::CSortTrack(CTerraDoc* pDoc, CTrack* pTrack, int nColumn)
    : m_pTrack(pTrack), m_nColumn(nColumn), m_pDoc(pDoc)
{
    CheckSortColumn(nColumn, __LINE__);
}

BOOL CSortTrack::Compare(const CSortTrack& other) const
{
    return CompareLinesByRule(GetTrackShapeSortRule(m_nColumn), *m_pTrack, *other.m_pTrack, m_pDoc, m_nColumn);
}
