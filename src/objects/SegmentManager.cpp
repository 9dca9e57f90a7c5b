// The segmented point storage of tracks and shapes with its one global index.
#include "objects/SegmentManager.h"

#include "foundation/Errors.h"
#include "geodesy/PositionValidation.h"
#include "objects/Segment.h"
#include "objects/SegmentGuard.h"

// Keeps a list of segments and, in a parallel array, the global index at which each one starts.
// Appending touches the last segment alone, so a start written when its segment was begun stays
// right. A lookup is a binary search over those starts followed by a local access in the segment
// found. Failed internal checks travel on as exceptions, while other MFC exceptions caught here
// turn into a null result, except that memory exhaustion in NewSegment passes through while a
// reader has asked for it.
CSegmentManager::CSegmentManager() = default;

// The pointer array does not free what its elements point to, so each segment is deleted by hand;
// the points in them stay with their owner.
CSegmentManager::~CSegmentManager()
{
    for (INT_PTR i = 0; i < m_segments.GetSize(); ++i)
        delete m_segments.GetAt(i);
    m_segments.RemoveAll();
    m_startIndices.RemoveAll();
}

CSegment* CSegmentManager::NewSegment(int nInitialCapacity, CString& strError)
{
    if (nInitialCapacity < 1)
        nInitialCapacity = 1;
    return GuardStorageStep(
        [&]() -> CSegment* {
            UINT nStart = 0;
            const INT_PTR nSegments = m_segments.GetSize();
            // A new segment starts where the last one ends: with 3 and 2 points starting at 0 and
            // 3, the third gets 3 + 2 = 5. After an empty segment two starts are equal.
            if (nSegments == 0)
                m_startIndices.RemoveAll();
            else
                nStart = m_startIndices.GetAt(nSegments - 1) +
                         static_cast<UINT>(m_segments.GetAt(nSegments - 1)->GetCount());
            // The unique_ptr frees the segment if either Add below throws; ownership passes to the
            // list only with release().
            std::unique_ptr<CSegment> pSegment(new CSegment(nInitialCapacity));
            if (!pSegment && ReportAssertion(0, nInitialCapacity, kSegmentSourceFile, __LINE__))
                ExitCurrentThread(-1);
            m_startIndices.Add(nStart);
            // Both arrays must keep the same length, since GetPoint uses one index for both. When
            // the pointer cannot be added, its start is taken back before the exception goes on to
            // the handlers below.
            try {
                m_segments.Add(pSegment.get());
            } catch (...) {
                m_startIndices.RemoveAt(m_startIndices.GetSize() - 1);
                throw;
            }
            return pSegment.release();
        },
        [&](CException* e) -> CSegment* {
            FreeMemoryReserve();
            strError.Format(_T("The program exceeded its 3GB process address space while creating a new track ")
                            _T("segment.  Points: %d\r\n%s"),
                            nInitialCapacity, StorageExceptionText(e, 4000));
            ReportException(0, kSegmentSourceFile, __LINE__, strError, e);
            return nullptr;
        },
        [&](CException* e) -> CSegment* {
            // Unlike the memory handler, this one only fills strError and leaves the telling to
            // the caller.
            CString strMessage = StorageExceptionText(e, 1000);
            strMessage.Replace(_T("_"), _T(" "));
            strError.Format(_T("An error occurred while creating a new track segment. %s"), strMessage);
            return nullptr;
        });
}

bool CSegmentManager::AddPoint(int nInitialCapacity, double dLatitude, double dLongitude, int nCommandHint,
                               CTrackpointBase* pPoint, CString& strError)
{
    if (!ValidateLatLon(dLatitude, dLongitude, strError, kSegmentSourceFile, __LINE__))
        return false;
    CSegment* pSegment = nullptr;
    const INT_PTR nSegments = m_segments.GetSize();
    if (nSegments == 0) {
        // A first segment that could not be made is an ordinary failure, its message
        // already in strError.
        pSegment = NewSegment(nInitialCapacity, strError);
        if (!pSegment)
            return false;
    } else {
        pSegment = m_segments.GetAt(nSegments - 1);
        if (!pSegment && ReportAssertion(0, static_cast<int>(nSegments), kSegmentSourceFile, __LINE__))
            ExitCurrentThread(-1);
    }
    // If this append fails, a first segment just made stays in the list, empty, and the next
    // append goes into it with the capacity chosen now.
    return pSegment->AddPoint(dLatitude, dLongitude, nCommandHint, pPoint, strError);
}

CTrackpointBase* CSegmentManager::GetPoint(int nCallSite, int nIndex, int* pSegmentIndex) const
{
    const int nSegments = static_cast<int>(m_segments.GetSize());
    if (nSegments == 0) {
        if (nIndex == 0)
            return nullptr;
        if (ReportAssertion(0, nCallSite, kSegmentSourceFile, __LINE__))
            ExitCurrentThread(-1);
    }
    if (nIndex < 0 && ReportAssertion(nIndex, nCallSite, kSegmentSourceFile, __LINE__))
        ExitCurrentThread(-1);
    try {
        // The last segment whose start is at most the index, so empty segments (equal
        // starts) give way to the later one.
        int lo = 0;
        int hi = nSegments;
        // Segments before lo start at or below the index, those from hi on start above it. With
        // starts 0, 3, 3, 5 and index 4, mid 2 moves lo to 3, mid 3 moves hi to 3, so s is 2 and
        // nLocal is 4 - 3 = 1.
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            // Start <= index, written in 64 bits so that adding 1 to the largest int cannot
            // overflow and signed and unsigned values are not mixed.
            if (static_cast<INT64>(m_startIndices.GetAt(mid)) < static_cast<INT64>(nIndex) + 1)
                lo = mid + 1;
            else
                hi = mid;
        }
        const int s = lo - 1;
        const int nLocal = nIndex - static_cast<int>(m_startIndices.GetAt(s));
        if (nLocal < 0 && ReportAssertion(nLocal, nCallSite, kSegmentSourceFile, __LINE__))
            ExitCurrentThread(-1);
        const CSegment* pSegment = m_segments.GetAt(s);
        if (nLocal > pSegment->GetCount()) {
            CString strMessage;
            strMessage.Format(
                _T("An error occurred. Attempted to access point %d of %d. Segment %d, index %d of %d. Line %d"),
                nIndex, GetPointCount(), s, nLocal, pSegment->GetCount(), nCallSite);
            ReportFatalError(static_cast<DWORD>(nCallSite), kSegmentSourceFile, __LINE__, strMessage);
        }
        if (pSegmentIndex)
            *pSegmentIndex = s;
        return pSegment->GetPoint(nCallSite, nLocal);
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportExceptionA(0, kSegmentSourceFile, __LINE__, "CSegmentManager", e);
        e->Delete();
        return nullptr;
    }
}

// Summed anew on each call, so the cost grows with the number of segments.
int CSegmentManager::GetPointCount() const
{
    int nCount = 0;
    for (INT_PTR i = 0; i < m_segments.GetSize(); ++i) {
        const CSegment* pSegment = m_segments.GetAt(i);
        if (!pSegment && ReportAssertion(0, static_cast<int>(i), kSegmentSourceFile, __LINE__))
            ExitCurrentThread(-1);
        nCount += pSegment->GetCount();
    }
    return nCount;
}

int CSegmentManager::GetSegmentCount() const
{
    return static_cast<int>(m_segments.GetSize());
}

CSegment* CSegmentManager::GetSegment(int nSegment) const
{
    if (nSegment < 0 || nSegment >= m_segments.GetSize())
        AfxThrowInvalidArgException();
    return m_segments.GetAt(nSegment);
}

// For an empty last segment the result equals GetPointCount(), an index that no point has yet.
int CSegmentManager::GetSegmentStart(int nSegment) const
{
    if (nSegment < 0 || nSegment >= m_startIndices.GetSize())
        AfxThrowInvalidArgException();
    return static_cast<int>(m_startIndices.GetAt(nSegment));
}
