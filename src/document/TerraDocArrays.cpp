// The filtered arrays: the rows the lists show, kept with each object's row index, sorted
// by each kind's sort column in the order of the link nodes' merge sort.

#include "document/PhotoLink.h"
#include "document/RouteLink.h"
#include "document/Sort.h"
#include "document/TerraDoc.h"
#include "document/TerraDocPrivate.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "geocaches/Geocache.h"
#include "geocaches/GeocacheLink.h"
#include "geodesy/Geodesic.h"
#include "objects/LinkSort.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/TrackColumn.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "win/WinSystemInfo.h"

#include <exception>
#include <thread>

namespace {

// Keeps the rows whose marked flag differs from the mark, renumbered; TRUE when one left.
template <class TArray>
BOOL CompactMarked(TArray& rows, int32_t& nCount, BYTE nMark)
{
    const int nOldCount = nCount;
    int k = 0;
    for (int j = 0; j < nOldCount; ++j) {
        auto* pObject = rows.GetAt(j);
        if (static_cast<BYTE>(pObject->IsMarked() ? 1 : 0) != nMark) {
            rows.SetAt(k, pObject);
            pObject->SetIndex(k);
            ++k;
        } else {
            pObject->SetIndex(-1);
        }
    }
    rows.SetSize(k);
    nCount = k;
    return k < nOldCount;
}

// The wait cursor of a rebuild or a column click, for as long as the scope lasts.
class CWaitCursorScope
{
public:
    CWaitCursorScope()
    {
        if (CWinApp* pApp = AfxGetApp())
            pApp->DoWaitCursor(1);
    }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;
    ~CWaitCursorScope()
    {
        if (CWinApp* pApp = AfxGetApp())
            pApp->DoWaitCursor(-1);
    }
};

// What one kind's rebuild needs to know of the kind.
struct RebuildNames
{
    LPCTSTR lpszFinderSection; // the section of its one-shot "NumberToShow"
    LPCSTR pszSortStep;        // the names its failures are reported under
    LPCSTR pszRebuild;
};

// Runs work(begin, end) over 0 ... n-1 in slices on a few threads. Each index is worked on by
// one call alone, so what is computed does not depend on how the threads run. The first
// exception of a slice passes on once every thread has ended.
template <class Work>
void ForSlices(size_t n, Work work)
{
    constexpr size_t kMinSlice = 16384;
    const size_t nThreads = std::clamp<size_t>(AfxUsableProcessorCount(), 1, 4);
    const size_t nSlices = std::clamp<size_t>(n / kMinSlice, 1, nThreads);
    std::vector<std::exception_ptr> failures(nSlices);
    auto runSlice = [&](size_t k) {
        try {
            work(n * k / nSlices, n * (k + 1) / nSlices);
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    size_t nStarted = 0;
    try {
        threads.reserve(nSlices - 1);
        for (; nStarted + 1 < nSlices; ++nStarted)
            threads.emplace_back(runSlice, nStarted);
    } catch (...) {
        // No more threads to be had: this one works the rest.
    }
    for (size_t k = nStarted; k < nSlices; ++k)
        runSlice(k);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& pFailure : failures) {
        if (pFailure)
            std::rethrow_exception(pFailure);
    }
}

// The source positions of the objects to place, in the order of the link merge sort, made by a
// kind whose comparators compare their objects at every step.
template <class TPayload, class TArray, class MakePayload>
class ComparedSortOrder
{
public:
    // Makes the comparator of source row i.
    void Add(const TArray& source, int i, MakePayload& makePayload)
    {
        m_payloads.push_back(makePayload(source.GetAt(i)));
    }
    void Reserve(int n) { m_payloads.reserve(static_cast<size_t>(n)); }
    void Sort()
    {
        m_order = MergeSortPositions(static_cast<int>(m_payloads.size()), [&](int nSecond, int nFirst) {
            return m_payloads[static_cast<size_t>(nSecond)].Compare(m_payloads[static_cast<size_t>(nFirst)]);
        });
    }
    size_t Count() const { return m_order.size(); }
    int PositionAt(size_t j) const { return m_order[j]; }

private:
    std::vector<TPayload> m_payloads;
    std::vector<int> m_order;
};

// The same for a kind whose comparators compute one key each: the keys are laid out in one
// array, so a large sort moves small entries instead of looking up scattered comparators.
// Distances from the reference, the costly key, are worked out on a few threads at once.
template <class TPayload, class TArray, class MakePayload>
class KeyedSortOrder
{
public:
    void Add(const TArray& source, int i, MakePayload& makePayload)
    {
        if (m_bAllAdded)
            return;
        const TPayload payload = makePayload(source.GetAt(i));
        const PointSortKey& key = payload.GetKey();
        m_rule = key.rule;
        if (i == 0) {
            if (m_rule == SortRule::Text) {
                m_texts.Reserve(16 * m_nExpected);
                m_textEntries.reserve(m_nExpected);
            } else {
                m_valueEntries.reserve(m_nExpected);
            }
        }
        if (m_rule == SortRule::Text)
            m_textEntries.push_back(m_texts.Add(key, i));
        else if (i == 0 && m_rule == SortRule::Distance)
            AddDistances(source, CGeodesicPosition(payload.m_dRefLat, payload.m_dRefLon));
        else
            m_valueEntries.push_back(PointValueEntry{key.dValue, i});
    }
    // The rule comes with the first key: only its entries are reserved then.
    void Reserve(int n) { m_nExpected = static_cast<size_t>(n); }
    void Sort()
    {
        const SortRule rule = m_rule;
        if (rule == SortRule::Text && m_texts.IsWide()) {
            const char16_t* pTexts = m_texts.WideUnits();
            MergeSortAsLinks(m_textEntries, [pTexts](const PointTextEntry& second, const PointTextEntry& first) {
                return PointTextEntry::After(second, first, pTexts);
            });
        } else if (rule == SortRule::Text) {
            const char* pTexts = m_texts.NarrowUnits();
            MergeSortAsLinks(m_textEntries, [pTexts](const PointTextEntry& second, const PointTextEntry& first) {
                return PointTextEntry::After(second, first, pTexts);
            });
        } else {
            MergeSortAsLinks(m_valueEntries, [rule](const PointValueEntry& second, const PointValueEntry& first) {
                return PointValueEntry::After(rule, second, first);
            });
        }
    }
    size_t Count() const { return m_rule == SortRule::Text ? m_textEntries.size() : m_valueEntries.size(); }
    int PositionAt(size_t j) const
    {
        return m_rule == SortRule::Text ? m_textEntries[j].nPosition : m_valueEntries[j].nPosition;
    }

private:
    // Every row's entry at once, each distance as GetDistanceFrom gives it.
    void AddDistances(const TArray& source, const CGeodesicPosition& ref)
    {
        std::vector<PointValueEntry>& entries = m_valueEntries;
        entries.resize(m_nExpected);
        try {
            ForSlices(m_nExpected, [&](size_t nBegin, size_t nEnd) {
                for (size_t j = nBegin; j < nEnd; ++j)
                    entries[j] = {source.GetAt(static_cast<INT_PTR>(j))->GetDistanceFrom(ref), static_cast<int>(j)};
            });
        } catch (...) {
            // The entries must never name more objects than were added before the failure.
            entries.clear();
            throw;
        }
        m_bAllAdded = true;
    }

    FoldedTextPool m_texts;
    std::vector<PointTextEntry> m_textEntries;
    std::vector<PointValueEntry> m_valueEntries;
    SortRule m_rule = SortRule::Text;
    size_t m_nExpected = 0;
    bool m_bAllAdded = false;
};

template <class TPayload, class TArray, class MakePayload>
using SortOrderOf = std::conditional_t < requires(const TPayload& p)
{
    p.GetKey();
}
, KeyedSortOrder<TPayload, TArray, MakePayload>, ComparedSortOrder < TPayload, TArray, MakePayload >> ;

// Makes each object's comparator, sorts the objects in the order of the link merge sort and
// places the first "NumberToShow" (all without one) in the rows, ascending or from the last
// row up. makePayload makes the comparator of one object.
template <class TPayload, class TArray, class TList, class MakePayload>
void RebuildRows(const TList& objects, TArray& rows, int32_t& nCount, const TArray& source, bool bAscending,
                 const RebuildNames& names, MakePayload makePayload)
{
    const CWaitCursorScope waitCursor;
    const int n = static_cast<int>(source.GetSize());
    // From the sort on until every row is placed, the rows may still name objects that left.
    bool bRowsStale = false;
    try {
        for (POSITION pos = objects.GetHeadPosition(); pos != nullptr;)
            objects.GetNext(pos)->SetIndex(-1);

        // The source may be the rows themselves.
        std::vector<decltype(source.GetAt(0))> sourceObjects;
        SortOrderOf<TPayload, TArray, MakePayload> sortOrder;
        int i = 0;
        try {
            sourceObjects.reserve(static_cast<size_t>(n));
            sortOrder.Reserve(n);
            for (; i < n; ++i) {
                sourceObjects.push_back(source.GetAt(i));
                sortOrder.Add(source, i, makePayload);
            }
        } catch (CException* e) {
            ReportExceptionA(static_cast<DWORD>(i), __FILE__, __LINE__, "ArrayToLinks - Build", e);
            e->Delete();
        }

        bool bSorted = false;
        try {
            sortOrder.Sort();
            bSorted = true;
        } catch (CException* e) {
            ReportExceptionA(0, __FILE__, __LINE__, names.pszSortStep, e);
            e->Delete();
        }

        bRowsStale = true;
        nCount = 0;
        int nPlace = n;
        const int nLimit = GetSettingInt(names.lpszFinderSection, _T("NumberToShow"), 0);
        if (nLimit > 0) {
            nPlace = std::min(nPlace, nLimit);
            SetSettingInt(names.lpszFinderSection, _T("NumberToShow"), 0);
        }
        if (!bSorted)
            rows.RemoveAll();
        else {
            const int k = std::clamp(nPlace, 0, static_cast<int>(sortOrder.Count()));
            // Placed in source order, the objects are touched one after the other in memory.
            std::vector<int> rowOfPosition(sourceObjects.size(), -1);
            for (int j = 0; j < k; ++j)
                rowOfPosition[static_cast<size_t>(sortOrder.PositionAt(static_cast<size_t>(j)))] =
                    bAscending ? j : k - 1 - j;
            // Every row 0 ... k-1 is written below, so the array keeps its memory too.
            try {
                rows.SetSize(k);
            } catch (CException* e) {
                ReportExceptionA(static_cast<DWORD>(k), __FILE__, __LINE__,
                                 bAscending ? "LinksToArray - Sort Ascending" : "LinksToArray - Sort Decending", e);
                e->Delete();
                rows.RemoveAll();
            }
            if (rows.GetSize() == k) {
                for (size_t nPosition = 0; nPosition < sourceObjects.size(); ++nPosition) {
                    if (const int nRow = rowOfPosition[nPosition]; nRow >= 0) {
                        rows.SetAt(nRow, sourceObjects[nPosition]);
                        sourceObjects[nPosition]->SetIndex(nRow);
                    }
                }
            }
        }
        bRowsStale = false;
        nCount = static_cast<int32_t>(rows.GetSize());
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(n), __FILE__, __LINE__, names.pszRebuild, e);
        e->Delete();
        if (bRowsStale)
            rows.RemoveAll();
        nCount = static_cast<int32_t>(rows.GetSize());
    }
}

// A click on a column header: the same column turns the direction round, another one sorts
// ascending; the choice is stored under "Sort".
void ChooseSortColumn(int32_t& nSortColumn, bool& bAscending, int nColumn, LPCTSTR lpszColumnKey,
                      LPCTSTR lpszAscendingKey, LPCTSTR lpszRankKey, bool bRankAscending)
{
    bAscending = nColumn == nSortColumn ? !bAscending : true;
    nSortColumn = nColumn;
    SetDocumentSettingString(_T("Sort"), lpszColumnKey, CColumn::GetColumnKeyName(nColumn));
    SetSettingInt(_T("Sort"), lpszAscendingKey, bAscending ? 1 : 0);
    if (lpszRankKey != nullptr)
        SetSettingInt(_T("Sort"), lpszRankKey, bRankAscending ? 1 : 0);
}

template <class TArray>
auto RowAt(const TArray& rows, int nIndex, LPCSTR pszFunction) -> decltype(rows.GetAt(0))
{
    if (nIndex < 0 || nIndex >= rows.GetSize()) {
        CInvalidArgException error;
        ReportExceptionA(static_cast<DWORD>(nIndex), __FILE__, __LINE__, pszFunction, &error);
        return nullptr;
    }
    return rows.GetAt(nIndex);
}

template <class TList, class TOut>
void FilteredInListOrder(const TList& objects, TOut& out)
{
    for (POSITION pos = objects.GetHeadPosition(); pos != nullptr;) {
        auto* pObject = objects.GetNext(pos);
        if (pObject->GetIndex() != -1)
            out.AddTail(pObject);
    }
}

} // namespace

void CTerraDoc::WaypointCreateFilteredArray(const CWaypointArray& source)
{
    double dLat = 0, dLon = 0;
    GetActivePoint(dLat, dLon);
    const int nColumn = m_nWaypointSortColumn;
    RebuildRows<CSortWaypoint>(*m_pWaypointList, m_waypointArray, m_nWaypointArrayCount, source, m_bWaypointAscending,
                               {_T("WaypointFinder"), "WaypointSortLinks", "WaypointCreateFilteredArray"},
                               [&](CWaypoint* p) { return CSortWaypoint(p, this, nColumn, dLat, dLon); });
}

void CTerraDoc::RouteCreateFilteredArray(const CRouteArray& source)
{
    const int nColumn = m_nRouteSortColumn;
    RebuildRows<CSortRoute>(*m_pRouteList, m_routeArray, m_nRouteArrayCount, source, m_bRouteAscending,
                            {_T("RouteFinder"), "RouteSortLinks", "RouteCreateFilteredArray"},
                            [&](CRoute* p) { return CSortRoute(p, this, nColumn); });
}

void CTerraDoc::TrackCreateFilteredArray(const CTrackArray& source)
{
    const int nColumn = m_nTrackSortColumn;
    RebuildRows<CSortTrack>(*m_pTrackList, m_trackArray, m_nTrackArrayCount, source, m_bTrackAscending,
                            {_T("TrackFinder"), "TrackSortLinks", "TrackCreateFilteredArray"},
                            [&](CTrack* p) { return CSortTrack(this, p, nColumn); });
}

void CTerraDoc::ShapeCreateFilteredArray(const CShapeArray& source)
{
    const int nColumn = m_nShapeSortColumn;
    RebuildRows<CSortShape>(*m_pShapeList, m_shapeArray, m_nShapeArrayCount, source, m_bShapeAscending,
                            {_T("ShapeFinder"), "ShapeSortLinks", "ShapeCreateFilteredArray"},
                            [&](CShape* p) { return CSortShape(this, p, nColumn); });
}

void CTerraDoc::PhotoCreateFilteredArray(const CPhotoArray& source)
{
    double dLat = 0, dLon = 0;
    GetActivePoint(dLat, dLon);
    const int nColumn = m_nPhotoSortColumn;
    RebuildRows<CSortPhoto>(*m_pPhotoList, m_photoArray, m_nPhotoArrayCount, source, m_bPhotoAscending,
                            {_T("PhotoFinder"), "PhotoSortLinks", "PhotoCreateFilteredArray"},
                            [&](CPhoto* p) { return CSortPhoto(p, this, nColumn, dLat, dLon); });
}

void CTerraDoc::GeocacheCreateFilteredArray(const CGeocacheArray& source)
{
    double dLat = 0, dLon = 0;
    GetActivePoint(dLat, dLon);
    const int nColumn = m_nGeocacheSortColumn;
    RebuildRows<CSortGeocache>(*m_pGeocacheList, m_geocacheArray, m_nGeocacheArrayCount, source, m_bGeocacheAscending,
                               {_T("GeocacheFinder"), "SortLinks", "GeocacheCreateFilteredArray"},
                               [&](CGeocache* p) { return CSortGeocache(p, this, nColumn, dLat, dLon); });
}

void CTerraDoc::WaypointSetSortColumn(int nColumn)
{
    const CWaitCursorScope waitCursor;
    try {
        m_bWaypointRankAscending = true;
        ChooseSortColumn(m_nWaypointSortColumn, m_bWaypointAscending, nColumn, _T("Waypoint Column"),
                         _T("Waypoint Ascending"), _T("Waypoint Rank Ascending"), m_bWaypointRankAscending);
        WaypointCreateFilteredArray(m_waypointArray);
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nColumn), __FILE__, __LINE__, "WaypointSetSortColumn", e);
        e->Delete();
    }
}

void CTerraDoc::RouteSetSortColumn(int nColumn)
{
    const CWaitCursorScope waitCursor;
    try {
        ChooseSortColumn(m_nRouteSortColumn, m_bRouteAscending, nColumn, _T("Route Column"), _T("Route Ascending"),
                         nullptr, false);
        RouteCreateFilteredArray(m_routeArray);
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nColumn), __FILE__, __LINE__, "RouteSetSortColumn", e);
        e->Delete();
    }
}

void CTerraDoc::TrackSetSortColumn(int nColumn)
{
    const CWaitCursorScope waitCursor;
    try {
        ChooseSortColumn(m_nTrackSortColumn, m_bTrackAscending, nColumn, _T("Track Column"), _T("Track Ascending"),
                         nullptr, false);
        TrackCreateFilteredArray(m_trackArray);
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nColumn), __FILE__, __LINE__, "TrackSetSortColumn", e);
        e->Delete();
    }
}

void CTerraDoc::PhotoSetSortColumn(int nColumn)
{
    const CWaitCursorScope waitCursor;
    try {
        ChooseSortColumn(m_nPhotoSortColumn, m_bPhotoAscending, nColumn, _T("Photo Column"), _T("Photo Ascending"),
                         _T("Photo Rank Ascending"), m_bPhotoRankAscending);
        PhotoCreateFilteredArray(m_photoArray);
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nColumn), __FILE__, __LINE__, "PhotoSetSortColumn", e);
        e->Delete();
    }
}

void CTerraDoc::GeocacheSetSortColumn(int nColumn)
{
    const CWaitCursorScope waitCursor;
    try {
        ChooseSortColumn(m_nGeocacheSortColumn, m_bGeocacheAscending, nColumn, _T("Geocache Column"),
                         _T("Geocache Ascending"), _T("Geocache Rank Ascending"), m_bGeocacheRankAscending);
        GeocacheCreateFilteredArray(m_geocacheArray);
        UpdateViews(HINT_GEOCACHE_ROWS);
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nColumn), __FILE__, __LINE__, "GeocacheSetSortColumn", e);
        e->Delete();
    }
}

CWaypoint* CTerraDoc::WaypointGetInFilteredArray(int nIndex)
{
    return RowAt(m_waypointArray, nIndex, "CTerraDoc::WaypointGetInFilteredArray");
}

CRoute* CTerraDoc::GetRouteInFilteredArray(int nIndex)
{
    return RowAt(m_routeArray, nIndex, "CTerraDoc::GetRouteInFilteredArray");
}

CTrack* CTerraDoc::GetTrackInFilteredArray(int nIndex)
{
    return RowAt(m_trackArray, nIndex, "CTerraDoc::GetTrackInFilteredArray");
}

CShape* CTerraDoc::GetShapeInFilteredArray(int nIndex)
{
    return RowAt(m_shapeArray, nIndex, "CTerraDoc::GetShapeInFilteredArray");
}

CNote* CTerraDoc::NoteGetInFilteredArray(int nIndex)
{
    return RowAt(m_noteArray, nIndex, "CTerraDoc::NoteGetInFilteredArray");
}

CPhoto* CTerraDoc::PhotoGetInFilteredArray(int nIndex)
{
    return RowAt(m_photoArray, nIndex, "CTerraDoc::PhotoGetInFilteredArray");
}

CGeocache* CTerraDoc::GeocacheGetInFilteredArray(int nIndex)
{
    return RowAt(m_geocacheArray, nIndex, "CTerraDoc::GeocacheGetInFilteredArray");
}

void CTerraDoc::RouteGetFilteredList(CRouteList& list)
{
    FilteredInListOrder(*m_pRouteList, list);
}

void CTerraDoc::TrackGetFilteredList(CTrackList& list)
{
    FilteredInListOrder(*m_pTrackList, list);
}

void CTerraDoc::NoteGetFilteredList(CNoteList& list)
{
    FilteredInListOrder(*m_pNoteList, list);
}

void CTerraDoc::PhotoGetFilteredList(CPhotoList& list)
{
    FilteredInListOrder(*m_pPhotoList, list);
}

void CTerraDoc::GeocacheGetFilteredList(CGeocacheList& list)
{
    FilteredInListOrder(*m_pGeocacheList, list);
}

BOOL CTerraDoc::WaypointCompactFilteredArray(BYTE nMark)
{
    return CompactMarked(m_waypointArray, m_nWaypointArrayCount, nMark);
}

BOOL CTerraDoc::RouteCompactFilteredArray(BYTE nMark)
{
    return CompactMarked(m_routeArray, m_nRouteArrayCount, nMark);
}

BOOL CTerraDoc::TrackCompactFilteredArray(BYTE nMark)
{
    return CompactMarked(m_trackArray, m_nTrackArrayCount, nMark);
}

BOOL CTerraDoc::ShapeCompactFilteredArray(BYTE nMark)
{
    return CompactMarked(m_shapeArray, m_nShapeArrayCount, nMark);
}

BOOL CTerraDoc::NoteCompactFilteredArray(BYTE nMark)
{
    return CompactMarked(m_noteArray, m_nNoteArrayCount, nMark);
}

BOOL CTerraDoc::PhotoCompactFilteredArray(BYTE nMark)
{
    return CompactMarked(m_photoArray, m_nPhotoArrayCount, nMark);
}

BOOL CTerraDoc::GeocacheCompactFilteredArray(BYTE nMark)
{
    return CompactMarked(m_geocacheArray, m_nGeocacheArrayCount, nMark);
}
