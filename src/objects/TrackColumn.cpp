// The column set of the track list.
#include "objects/TrackColumn.h"

#include "objects/LinkSort.h"
#include "objects/Track.h"

#include <initializer_list>
#include <iterator>

namespace {
// Sets which columns the track list offers and which it shows by default, and gives tracks and
// shapes the list nodes they are sorted on. The constructor registers the full table with the
// CColumn base, and SetDefaultColumns switches on six of those columns. The two link classes are
// built alike and leave sorting and merging to the same two helpers, so a change to the node
// layout has to be made in both.
constexpr int kTrackListKind = 3;
constexpr int kTrackColumns[] = {COLUMN_LABEL,
                                 COLUMN_TYPE,
                                 COLUMN_DESCRIPTION,
                                 COLUMN_NAME,
                                 COLUMN_ROUTE_DISTANCE,
                                 COLUMN_TRACK_DURATION,
                                 COLUMN_AREA,
                                 COLUMN_TRACK_NUM_TRACKPOINTS,
                                 COLUMN_TRACK_ASCENT,
                                 COLUMN_TRACK_DESCENT,
                                 COLUMN_TRACK_MINIMUM_ELEVATION,
                                 COLUMN_TRACK_MAXIMUM_ELEVATION,
                                 COLUMN_TRACK_MINIMUM_SPEED,
                                 COLUMN_TRACK_MAXIMUM_SPEED,
                                 COLUMN_TRACK_AVERAGE_SPEED,
                                 COLUMN_TRACK_MINIMUM_PACE,
                                 COLUMN_TRACK_MAXIMUM_PACE,
                                 COLUMN_TRACK_AVERAGE_PACE,
                                 COLUMN_CREATED,
                                 COLUMN_MODIFIED};
} // namespace

CTrackColumn::CTrackColumn() : CColumn(kTrackListKind)
{
    m_strName = _T("Track");
    // std::size takes the count from the table, so a column added there is offered without a
    // second edit.
    SetOfferedColumns(kTrackColumns, static_cast<int>(std::size(kTrackColumns)));
}

void CTrackColumn::SetDefaultColumns()
{
    // This only switches columns on; one that is already visible stays visible.
    for (int nColumn : std::initializer_list<int>{COLUMN_TYPE, COLUMN_LABEL, COLUMN_DESCRIPTION, COLUMN_NAME,
                                                  COLUMN_ROUTE_DISTANCE, COLUMN_TRACK_NUM_TRACKPOINTS})
        SetColumnVisible(nColumn, true);
}

// Pointing at itself makes IsEnd true, so a walk along next stops here without meeting null.
CTrackLink::CTrackLink() : m_pPayload(nullptr), m_pNext(this) {}

CTrackLink::CTrackLink(CSortTrack* pPayload) : m_pPayload(pPayload), m_pNext(nullptr) {}

CTrackLink* CTrackLink::Sort()
{
    // This node may land anywhere in the sorted order, so callers must go on with the returned
    // one.
    return SortLinkList(this);
}

CTrackLink* CTrackLink::Merge(CTrackLink* pFirst, CTrackLink* pSecond)
{
    return MergeLinkRuns(pFirst, pSecond);
}

CShapeLink::CShapeLink() : m_pPayload(nullptr), m_pNext(this) {}

CShapeLink::CShapeLink(CSortShape* pPayload) : m_pPayload(pPayload), m_pNext(nullptr) {}

CShapeLink* CShapeLink::Sort()
{
    return SortLinkList(this);
}

CShapeLink* CShapeLink::Merge(CShapeLink* pFirst, CShapeLink* pSecond)
{
    return MergeLinkRuns(pFirst, pSecond);
}
