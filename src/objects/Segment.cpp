// One block of a track's or shape's points in append order.
#include "objects/Segment.h"

#include "foundation/Errors.h"
#include "geodesy/Datum.h"
#include "objects/SegmentGuard.h"
#include "objects/TrackpointBase.h"
#include "projections/ProjectionEquirectangular.h"
#include "projections/ProjectionUTM.h"
#include "win/WinSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// Stores the points of a segment as an array of pointers and, beside it, coordinate caches for the
// projections asked for. Slot 0 is the latitude/longitude cache, with longitude as x and latitude
// as y; its arrays are made only on demand, and the other slots are projected from it. AddPoint
// appends to the pointers and to each cache that exists, so all of them stay m_nCount long within
// a common capacity that Grow doubles. GetCoordinates finds or builds a cache, while bounds, hit
// test and area read latitudes and longitudes from slot 0 or, without it, from the points
// themselves.
const char kSegmentSourceFile[] = "src\\core\\Segment";

namespace {
// Counted per thread, so a scope opened on one thread has no effect on IsActive in another. A
// count instead of a flag lets scopes nest: IsActive stays true until the outermost one ends.
thread_local int t_nReadScopes = 0;
} // namespace

CStorageMemoryToReader::CStorageMemoryToReader()
{
    ++t_nReadScopes;
}

CStorageMemoryToReader::~CStorageMemoryToReader()
{
    --t_nReadScopes;
}

bool CStorageMemoryToReader::IsActive()
{
    return t_nReadScopes > 0;
}

// Gives an empty string for a null exception or one without a message. The extra element leaves
// room for the terminating null.
CString StorageExceptionText(CException* e, UINT nMaxChars)
{
    std::vector<TCHAR> buffer(nMaxChars + 1, 0);
    if (!e || !e->GetErrorMessage(buffer.data(), nMaxChars + 1))
        return CString();
    return CString(buffer.data());
}

namespace {
// A zeroed array from calloc: the fresh pages past the count are not touched (and take no
// memory) until points arrive. A grown array is not zeroed past its old size.
CTrackpointBase** NewPointArray(int nSize)
{
    return static_cast<CTrackpointBase**>(
        AfxAllocateZeroedOnSmallPages(static_cast<size_t>(nSize), sizeof(CTrackpointBase*)));
}

// A new array of the size with the first nCopy values of the old one.
template <class T>
AfxLargeArray<T> GrownCopy(const AfxLargeArray<T>& pOld, int nCopy, int nSize)
{
    // Only the first nCopy values are meaningful; those after them are written as points are
    // added.
    AfxLargeArray<T> pNew = AfxNewLargeArray<T>(static_cast<size_t>(nSize));
    if (pOld)
        std::copy(pOld.get(), pOld.get() + nCopy, pNew.get());
    return pNew;
}
} // namespace

void CSegment::FreePointArray::operator()(CTrackpointBase** p) const noexcept
{
    // Frees the array alone. The points it refers to are not deleted by the segment.
    std::free(p);
}

// At least 1, because Grow doubles the capacity and zero would stay zero.
CSegment::CSegment(int nInitialCapacity) : m_nCapacity(std::max(nInitialCapacity, 1)) {}

CSegment::~CSegment() = default;

// Makes room in the pointer array and all caches at once, since they share one capacity. nStep
// belongs to the caller, which reports it if an allocation throws.
void CSegment::Grow(int& nStep)
{
    nStep = 2;
    const int nNewCapacity = m_nCapacity * 2;
    // Everything that can fail is done before anything is replaced, so running out of memory
    // leaves the segment as it was.
    std::vector<AfxLargeArray<double>> xs, ys;
    for (int c = 0; c < m_nCacheCount; ++c) {
        // The latitude/longitude cache may not have been made yet; it stays unmade.
        xs.push_back(m_pCacheX[c] ? GrownCopy(m_pCacheX[c], m_nCount, nNewCapacity) : nullptr);
        ys.push_back(m_pCacheY[c] ? GrownCopy(m_pCacheY[c], m_nCount, nNewCapacity) : nullptr);
    }
    if (m_pPoints) {
        // A large array is moved by the system rather than copied, and only its new half
        // takes fresh pages: a million-point track's pointers are copied and faulted in once,
        // not twice. A failed realloc leaves the old array as it was.
        void* p =
            AfxReallocateOnSmallPages(m_pPoints.get(), static_cast<size_t>(nNewCapacity) * sizeof(CTrackpointBase*));
        (void)m_pPoints.release();
        // The old pointer was released, not freed, because the reallocation has already disposed
        // of that block; freeing it again would corrupt the heap. From here on there are only
        // moves, which cannot fail.
        m_pPoints.reset(static_cast<CTrackpointBase**>(p));
    }
    for (int c = 0; c < m_nCacheCount; ++c) {
        m_pCacheX[c] = std::move(xs[c]);
        m_pCacheY[c] = std::move(ys[c]);
    }
    m_nCapacity = nNewCapacity;
}

// Appends one point and keeps the caches and the box in step. nStep records how far the work got,
// so that an error message can tell which part failed. When slot 0 has no arrays, the box of the
// first point is read from pPoint, so its coordinates must be set before the call.
bool CSegment::AddPoint(double dLatitude, double dLongitude, int nCommandHint, CTrackpointBase* pPoint,
                        CString& strError)
{
    int nStep = 1;
    return GuardStorageStep(
        [&]() -> bool {
            if (!pPoint && ReportAssertion(0, 1, kSegmentSourceFile, __LINE__))
                ExitCurrentThread(-1);
            if (m_nCount >= m_nCapacity)
                Grow(nStep);
            nStep = 3;
            // Allocated with the first point and at full capacity, so a segment that stays empty
            // takes no memory for it.
            if (!m_pPoints)
                m_pPoints.reset(NewPointArray(m_nCapacity));
            nStep = 4;
            if (m_nCacheCount == 0) {
                nStep = 5;
                // Only the projection of slot 0 is set up here. Its arrays stay null until
                // MakeLatLonCache is called, and until then the points are the sole source of
                // coordinates.
                m_pCacheProjection[0] = std::make_unique<CProjectionEquirectangular>(GetDatumWGS84(), kLatLonStyleDD);
                m_nCacheCount = 1;
            }
            nStep = 6;
            // Grow has made room by now, so this holds only if capacity and count disagree. It
            // stops the writes below from running past the arrays.
            if (m_nCount >= m_nCapacity) {
                nStep = 7;
                CString strMessage;
                strMessage.Format(_T("An error occurred while adding points to a track segment.  Points: %d, Max: %d"),
                                  m_nCount, m_nCapacity);
                ReportFatalError(0, kSegmentSourceFile, __LINE__, strMessage);
                return false;
            }
            const int i = m_nCount;
            m_pPoints[i] = pPoint;
            if (m_pCacheX[0]) {
                m_pCacheX[0][i] = dLongitude;
                m_pCacheY[0][i] = dLatitude;
            }
            // Raised before the box is updated, because UpdateBounds(0) loops up to m_nCount and
            // would otherwise miss the first point.
            m_nCount = i + 1;
            if (i == 0)
                UpdateBounds(0);
            else
                WidenBounds(dLatitude, dLongitude);
            // Each projected cache gets this one point as well, so a later GetCoordinates need not
            // project the segment afresh.
            nStep = 8;
            // Any other cache was projected from the latitude/longitude one, so that one is made.
            for (int c = 1; c < m_nCacheCount; ++c)
                m_pCacheProjection[c]->ForwardArray(1, &m_pCacheY[0][i], &m_pCacheX[0][i], &m_pCacheX[c][i],
                                                    &m_pCacheY[c][i]);
            return true;
        },
        [&](CException* e) -> bool {
            FreeMemoryReserve();
            strError.Format(_T("The program exceeded its 3GB process address space while adding points to a track ")
                            _T("segment.  Points: %d, Max: %d  Cmd: %d, Error %d\r\n%s"),
                            m_nCount, m_nCapacity, nCommandHint, nStep, StorageExceptionText(e, 4000));
            ReportException(0, kSegmentSourceFile, __LINE__, strError, e);
            return false;
        },
        [&](CException* e) -> bool {
            strError.Format(_T("An error occurred while adding points to a track segment.  Points: %d, Max: %d  Cmd: ")
                            _T("%d, Error %d"),
                            m_nCount, m_nCapacity, nCommandHint, nStep);
            ReportException(0, kSegmentSourceFile, __LINE__, strError, e);
            return false;
        });
}

// Needs at least two points, so a segment is not emptied this way. Cache values past the new count
// are simply ignored and overwritten by the next point. The box is not narrowed here;
// UpdateBounds(0) computes it anew.
CTrackpointBase* CSegment::RemoveLastPoint()
{
    if (m_nCount < 2 && ReportAssertion(m_nCount, 2, kSegmentSourceFile, __LINE__))
        ExitCurrentThread(-1);
    --m_nCount;
    return m_pPoints[m_nCount];
}

// nCallSite is passed to the assertion report, so that a bad index can be traced to its caller.
CTrackpointBase* CSegment::GetPoint(int nCallSite, int nIndex) const
{
    if ((nIndex < 0 || nIndex >= m_nCount) && ReportAssertion(0, nCallSite, kSegmentSourceFile, __LINE__))
        ExitCurrentThread(-1);
    return m_pPoints[nIndex];
}

// Compares projections by value, not by address, so an equal projection held by another caller
// finds the same cache.
int CSegment::FindCache(const CProjection* pProjection) const
{
    for (int c = 0; c < m_nCacheCount; ++c)
        if (m_pCacheProjection[c] && m_pCacheProjection[c]->IsEqual(pProjection))
            return c;
    return -1;
}

int CSegment::TakeCacheSlot()
{
    if (m_nCacheCount < kMaxSegmentCaches)
        return m_nCacheCount;
    // The table is full: the projection asked for least recently gives up its cache.
    int nOldest = 1;
    for (int c = 2; c < kMaxSegmentCaches; ++c)
        if (m_nCacheUse[c] < m_nCacheUse[nOldest])
            nOldest = c;
    return nOldest;
}

// Lends out the cache arrays, valid for m_nCount values. The segment still owns them: a later
// AddPoint may replace them when it grows, and a later call here may give their slot to another
// projection. An empty segment returns true with both pointers null.
bool CSegment::GetCoordinates(const CProjection* pProjection, const double*& pX, const double*& pY)
{
    pX = nullptr;
    pY = nullptr;
    int nStep = 1;
    return GuardStorageStep(
        [&]() -> bool {
            if (m_nCount == 0 || m_nCacheCount == 0)
                return true;
            int c = FindCache(pProjection);
            // Slot 0 is needed as the source of a new projection, or as the answer itself. When a
            // projected cache was found, its source already exists and MakeLatLonCache returns at
            // once.
            if (c != 0 || !m_pCacheX[0]) {
                nStep = 6;
                MakeLatLonCache();
            }
            if (c < 0) {
                nStep = 2;
                // The slot keeps its own copy, so the caller's projection may go away after the
                // call.
                std::unique_ptr<CProjection> pCopy(pProjection->Clone());
                nStep = 3;
                // Sized by capacity and not by count, so that AddPoint can append to the arrays
                // without allocating.
                AfxLargeArray<double> pNewX = AfxNewLargeArray<double>(static_cast<size_t>(m_nCapacity));
                AfxLargeArray<double> pNewY = AfxNewLargeArray<double>(static_cast<size_t>(m_nCapacity));
                nStep = 4;
                pCopy->ForwardArray(m_nCount, m_pCacheY[0].get(), m_pCacheX[0].get(), pNewX.get(), pNewY.get());
                nStep = 5;
                // A slot is taken only after the projection has succeeded; an exception before
                // this point costs no existing cache.
                c = TakeCacheSlot();
                m_pCacheProjection[c] = std::move(pCopy);
                m_pCacheX[c] = std::move(pNewX);
                m_pCacheY[c] = std::move(pNewY);
                // Equal only when an unused slot was taken. Replacing an old cache leaves the
                // count alone.
                if (c == m_nCacheCount)
                    ++m_nCacheCount;
            }
            // The clock rises with each request, so the smallest stamp marks the slot unused for
            // longest.
            m_nCacheUse[c] = ++m_nUseClock;
            pX = m_pCacheX[c].get();
            pY = m_pCacheY[c].get();
            return true;
        },
        [&](CException* e) -> bool {
            CString strMessage;
            strMessage.Format(_T("The program exceeded its 3GB process address space while trying to allocate %d ")
                              _T("bytes for a new segment."),
                              m_nCapacity * 16);
            // Two arrays of 8-byte doubles: a capacity of 1000 is reported as 16000 bytes.
            ReportException(static_cast<DWORD>(nStep), kSegmentSourceFile, __LINE__, strMessage, e);
            return false;
        },
        [&](CException* e) -> bool {
            ReportExceptionA(static_cast<DWORD>(nStep), kSegmentSourceFile, __LINE__, "CSegment::GetCoordinates", e);
            return false;
        });
}

bool CSegment::GetBounds(double& dMinLatitude, double& dMinLongitude, double& dMaxLatitude, double& dMaxLongitude) const
{
    dMinLatitude = m_dMinLatitude;
    dMinLongitude = m_dMinLongitude;
    dMaxLatitude = m_dMaxLatitude;
    dMaxLongitude = m_dMaxLongitude;
    return true;
}

// Index 0 starts from an inverted box and covers all points; a larger index only widens the
// present box by the points from there on.
void CSegment::UpdateBounds(int nFirstIndex)
{
    if (nFirstIndex == 0) {
        m_dMinLatitude = 90.0;
        m_dMaxLatitude = -90.0;
        m_dMinLongitude = 180.0;
        m_dMaxLongitude = -180.0;
    }
    if (m_nCacheCount == 0)
        return;
    for (int i = std::max(nFirstIndex, 0); i < m_nCount; ++i)
        WidenBounds(Latitude(i), Longitude(i));
}

// Four separate tests and no else: from the inverted box, a first latitude of 10 has to replace
// both the minimum of 90 and the maximum of -90.
void CSegment::WidenBounds(double dLatitude, double dLongitude)
{
    if (dLongitude < m_dMinLongitude)
        m_dMinLongitude = dLongitude;
    if (dLongitude > m_dMaxLongitude)
        m_dMaxLongitude = dLongitude;
    if (dLatitude < m_dMinLatitude)
        m_dMinLatitude = dLatitude;
    if (dLatitude > m_dMaxLatitude)
        m_dMaxLatitude = dLatitude;
}

double CSegment::Latitude(int i) const
{
    return m_pCacheY[0] ? m_pCacheY[0][i] : m_pPoints[i]->m_dLatitude;
}

double CSegment::Longitude(int i) const
{
    return m_pCacheX[0] ? m_pCacheX[0][i] : m_pPoints[i]->m_dLongitude;
}

// Fills slot 0 from the points, and does nothing when it is already filled or the segment has had
// no point yet.
void CSegment::MakeLatLonCache()
{
    if (m_pCacheX[0] || m_nCacheCount == 0)
        return;
    AfxLargeArray<double> pX = AfxNewLargeArray<double>(static_cast<size_t>(m_nCapacity));
    AfxLargeArray<double> pY = AfxNewLargeArray<double>(static_cast<size_t>(m_nCapacity));
    // Takes a half-open range, so two threads can fill neighbouring ranges without touching the
    // same element.
    const auto copy = [&](int nFrom, int nTo) {
        for (int i = nFrom; i < nTo; ++i) {
            pX[i] = m_pPoints[i]->m_dLongitude;
            pY[i] = m_pPoints[i]->m_dLatitude;
        }
    };
    // The caches of a long segment are fresh memory, which the system hands out as it is first
    // written: a second thread writes half of it, when there is a processor for it.
    constexpr int kPointsForTwoThreads = 1 << 18;
    int nDone = 0;
    if (m_nCount >= kPointsForTwoThreads && AfxUsableProcessorCount() > 1) {
        try {
            // With 500,000 points the second thread copies 250,000 to 499,999 while this one does
            // the rest. If the thread cannot be started, the constructor throws before anything is
            // copied here and nDone stays 0.
            std::thread second(copy, m_nCount / 2, m_nCount);
            copy(0, m_nCount / 2);
            // The thread writes into local arrays, so it must have finished before they are moved
            // into the members.
            second.join();
            nDone = m_nCount;
        } catch (const std::system_error&) {
            // No thread to be had: this one copies it all.
        }
    }
    // Copies everything when no second thread was used, and nothing when nDone equals the count.
    copy(nDone, m_nCount);
    m_pCacheX[0] = std::move(pX);
    m_pCacheY[0] = std::move(pY);
}

// Counts how many edges a line from the position towards greater longitudes crosses; an odd number
// means inside.
bool CSegment::IsPointInside(double dLatitude, double dLongitude, bool /*bFlag*/) const
{
    bool bInside = false;
    if (m_nCount == 0)
        return false;
    // j trails i by one and starts at the last point, so the edge closing the ring is tested too.
    for (int i = 0, j = m_nCount - 1; i < m_nCount; j = i++) {
        const double dLatI = Latitude(i);
        const double dLatJ = Latitude(j);
        // An edge counts only if its ends lie on different sides of the latitude, which also rules
        // out a zero divisor. In a square from 0 to 10 both ways, the position 5, 5 meets the edge
        // at longitude 10 but not the one at 0: one crossing, inside.
        if ((dLatI > dLatitude) != (dLatJ > dLatitude) &&
            Longitude(i) + (Longitude(j) - Longitude(i)) * (dLatitude - dLatI) / (dLatJ - dLatI) > dLongitude)
            bInside = !bInside;
    }
    return bInside;
}

// Treats the points as a closed ring and returns its area in square metres. Fewer than three
// points, a point that cannot be projected, or a reported exception all give 0.0.
double CSegment::GetArea(bool /*bFlag*/) const
{
    int nStep = 1;
    try {
        const int n = m_nCount;
        if (n < 3)
            return 0.0;
        nStep = 2;
        CProjectionUTM utm(GetDatumNAD83(), kUTMStyleMeters);
        CString strError;
        nStep = 3;
        // Selects the first point's zone; every point is then projected in it.
        utm.CheckLatLon(Latitude(0), Longitude(0), strError);
        nStep = 4;
        std::vector<double> x(n + 2), y(n + 2);
        for (int i = 0; i < n; ++i)
            if (!utm.FromLatLon(Latitude(i), Longitude(i), x[i], y[i], strError))
                return 0.0;
        nStep = 5;
        x[n] = x[0];
        y[n] = y[0];
        x[n + 1] = x[1];
        y[n + 1] = y[1];
        double dSum = 0.0;
        // The sum is twice the signed area: for (0,0), (4,0), (0,3) it is 4 * 3 = 12, so the area
        // is 6.
        for (int i = 1; i <= n; ++i)
            dSum += x[i] * (y[i + 1] - y[i - 1]);
        return std::fabs(dSum) / 2.0;
    } catch (CInternalErrorException*) {
        // Passed on to the caller undeleted, unlike other exceptions, which end here with a
        // report.
        throw;
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), kSegmentSourceFile, __LINE__, "CSegment::GetArea", e);
        e->Delete();
        return 0.0;
    }
}
