// Closing, reversing, splitting and thinning out a track. Each builds a complete new storage
// from copies of the points before it replaces the old one, so a failure changes nothing.

#include "objects/Track.h"

#include "foundation/Errors.h"
#include "geodesy/Geodesic.h"
#include "objects/Segment.h"
#include "objects/SegmentGuard.h"
#include "objects/Trackpoint.h"

#include <algorithm>
#include <vector>

namespace {
// Edits the points of a track as a whole. Reverse, SplitAt and Simplify queue detached copies as
// PendingPoint entries that say whether a point opens a segment, let BuildStorage turn the queue
// into a new segment manager, and swap that in with ReplaceStorage; Close only adds one point
// through AddPoint. The copies belong to the local vectors until BuildStorage takes the queue, so
// a null result leaves nothing of that queue to free here, while the CException handlers free what
// the vectors still hold. A storage that was built but is not wanted goes to DiscardStorage.
CTrackpoint* DetachedCopy(const CTrackpointBase* pPoint, CTrackShapeBase* pOwner)
{
    auto* pCopy = new CTrackpoint(*static_cast<const CTrackpoint*>(pPoint));
    pCopy->SetTrack(pOwner);
    pCopy->m_pNext = nullptr;
    return pCopy;
}

void DeleteAll(std::vector<CTrackpoint*>& points)
{
    for (CTrackpoint* p : points)
        delete p;
    points.clear();
}
} // namespace

bool CTrack::Close(CTerraDoc* pDoc, int nCommandHint, CString& strError)
{
    try {
        // A track that is already closed succeeds at once, with no message and no modified mark.
        if (IsClosed())
            return true;
        const CTrackpointBase* pFirst = GetFirstPoint(__LINE__);
        const int nCount = GetPointCount();
        const CTrackpointBase* pLast = nCount > 0 ? GetPoint(__LINE__, nCount - 1) : nullptr;
        if ((!pFirst || !pLast) && ReportAssertion(0, nCount, kTrackShapeSourceFile, __LINE__))
            ExitCurrentThread(-1);
        bool bOk = true;
        // The coordinates are compared exactly. The copy is the track's once AddPoint succeeds;
        // after a failure it still has to be deleted here.
        if (pFirst->m_dLatitude != pLast->m_dLatitude || pFirst->m_dLongitude != pLast->m_dLongitude) {
            CTrackpoint* pCopy = DetachedCopy(pFirst, this);
            bOk = AddPoint(pDoc, nCommandHint, pCopy, false, 0, true, strError);
            if (!bOk)
                delete pCopy;
        }
        UpdateStatsEntireTrack(__LINE__, true);
        PostObjectMessage(kTrackPointsChanged);
        SetModified(pDoc, nCommandHint);
        ResetElevationStats();
        return bOk;
    } catch (CInternalErrorException*) {
        // Internal errors are passed on to the caller. This handler must stay ahead of the
        // CException one, which turns an error into a false result.
        throw;
    } catch (CException* e) {
        ReportExceptionA(0, kTrackShapeSourceFile, __LINE__, "CTrack::Close", e);
        e->Delete();
        return false;
    }
}

void CTrack::DiscardStorage(CSegmentManager* pStorage)
{
    // ReplaceStorage disposes of the storage the track currently holds, so the unwanted one is
    // made current first and the track's own is then put back in its place.
    CSegmentManager* pOwn = m_pSegments;
    m_pSegments = pStorage;
    ReplaceStorage(pOwn);
}

bool CTrack::Reverse(CTerraDoc* pDoc, int nCommandHint, CString& strError)
{
    std::vector<PendingPoint> points;
    try {
        const int nSegments = GetSegmentCount();
        points.reserve(static_cast<size_t>(GetPointCount()));
        // Both the segments and the points within them are walked backwards: segments A B and C D
        // E come out as E D C and B A. The first point taken from each segment opens a new one, so
        // the gaps between segments stay where they were.
        for (int s = nSegments - 1; s >= 0; --s) {
            const CSegment* pSegment = GetSegment(s);
            const int nCount = pSegment->GetCount();
            for (int j = 0; j < nCount; ++j)
                points.push_back({DetachedCopy(pSegment->GetPoint(__LINE__, nCount - 1 - j), this), j == 0, nCount});
        }
        CSegmentManager* pNew = BuildStorage(pDoc, nCommandHint, points, strError);
        if (!pNew)
            return false;
        ReplaceStorage(pNew);
        return true;
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        for (PendingPoint& pending : points)
            delete pending.pPoint;
        bool bOk = true;
        FormatExceptionText(e, bOk, strError, kTrackShapeSourceFile, __LINE__);
        e->Delete();
        return false;
    }
}

namespace {
// Adds the points in order, each starting a new segment when its segment number differs from
// the running one.
template <class Pending>
void QueueBySegment(std::vector<Pending>& queue, const std::vector<CTrackpoint*>& points, int& nSegment)
{
    for (CTrackpoint* p : points) {
        // The running number is the caller's variable, so a second call continues where the first
        // stopped and opens a segment only if the number changes between the two lists.
        const bool bNew = p->m_nSegmentIndex != nSegment;
        if (bNew)
            nSegment = p->m_nSegmentIndex;
        queue.push_back({p, bNew, 0});
    }
}
} // namespace

bool CTrack::SplitAt(CTerraDoc* pDoc, int nCommandHint, CTrack* pOther, double dDistance, bool bRotate,
                     CString& strError)
{
    // The step number serves only the exception report, where it tells how far the split had come.
    int nStep = 1;
    std::vector<CTrackpoint*> before;
    std::vector<CTrackpoint*> after;
    std::vector<PendingPoint> own;
    std::vector<PendingPoint> other;
    try {
        if (!pOther && ReportAssertion(0, 1, kTrackShapeSourceFile, __LINE__))
            ExitCurrentThread(-1);
        // An empty track cannot be split; strError is left as it was.
        if (GetPointCount() == 0)
            return false;
        // Before the start is at the start.
        dDistance = std::max(dDistance, 0.0);
        // The result is not used. The call comes first because the cumulative distances are read
        // further down.
        GetLength();
        double dLatitude = 0, dLongitude = 0, dElevation = kNoValue, dTime = kNoValue;
        bool bExact = false;
        GetInterpolatedPoint(dDistance, &dLatitude, &dLongitude, &dElevation, &dTime, &bExact, nullptr, nullptr,
                             nullptr, nullptr);

        nStep = 2;
        for (const CTrackpointBase* p = GetFirstPoint(__LINE__); p; p = p->GetNextPoint()) {
            // A point exactly at the split distance goes to the first part. With points at 0, 100
            // and 250, a split at 100 or at 150 gives 0 and 100 before, 250 after. The first
            // point, at distance 0, keeps the first part from being empty.
            CTrackpoint* pCopy = DetachedCopy(p, this);
            (dDistance >= p->GetCumulativeDistance() ? before : after).push_back(pCopy);
        }

        nStep = 3;
        // Between two points there is nothing to cut at, so an interpolated point is made. It
        // takes the segment number of the point before it and becomes the end of the first part.
        if (!bExact) {
            auto* pSplit = new CTrackpoint(this, dLatitude, dLongitude, dElevation, dTime, kNoValue, kNoValue, 0, 0);
            pSplit->m_nSegmentIndex = before.empty() ? 0 : before.back()->m_nSegmentIndex;
            before.push_back(pSplit);
        }

        nStep = 5;
        int s = 0;
        // Rotating keeps one track and moves its start to the split point. The loop A B C D A
        // split at C gives C D A B C: a copy of C, the rest without its final A, then the first
        // part, which ends in C again.
        if (bRotate) {
            CTrackpoint* pStart = DetachedCopy(before.back(), this);
            own.push_back({pStart, false, 0});
            s = pStart->m_nSegmentIndex;
            // The loop's last point repeats its start.
            if (!after.empty()) {
                delete after.back();
                after.pop_back();
            }
            QueueBySegment(own, after, s);
            after.clear();
        }
        QueueBySegment(own, before, s);

        nStep = 8;
        if (!bRotate) {
            // Both tracks hold the split point: this one ends with it and the other starts with a
            // copy. Taking over its segment number lets the rest of a segment that was cut
            // continue without a gap.
            CTrackpoint* pStart = DetachedCopy(before.back(), pOther);
            other.push_back({pStart, false, 0});
            s = pStart->m_nSegmentIndex;
            for (CTrackpoint* p : after)
                p->SetTrack(pOther);
            QueueBySegment(other, after, s);
            after.clear();
        }
        // The queues own these points now; left in the vectors, they would be freed twice by the
        // handlers.
        before.clear();

        CSegmentManager* pOwnStorage = BuildStorage(pDoc, nCommandHint, own, strError);
        if (!pOwnStorage) {
            for (PendingPoint& pending : other)
                delete pending.pPoint;
            return false;
        }
        // Both storages are built before either track is touched, so a failure of the second only
        // has to discard the first. When rotating, the other track keeps its points.
        CSegmentManager* pOtherStorage = nullptr;
        if (!bRotate) {
            pOtherStorage = pOther->BuildStorage(pDoc, 0, other, strError);
            if (!pOtherStorage) {
                DiscardStorage(pOwnStorage);
                return false;
            }
        }

        // Marker and selection are distances along the line, so values measured on the old points
        // are reset.
        pOther->SetMarkerDistance(-1.0, false);
        pOther->SetSelectionStartAndEnd(__LINE__, -1.0, -1.0, false);
        if (pOtherStorage) {
            pOther->ReplaceStorage(pOtherStorage);
            pOther->UpdateStatsEntireTrack(__LINE__, true);
            if (pOther->GetSegmentCount() < 1 && ReportAssertion(0, 8, kTrackShapeSourceFile, __LINE__))
                ExitCurrentThread(-1);
        }

        nStep = 9;
        ReplaceStorage(pOwnStorage);
        UpdateStatsEntireTrack(__LINE__, true);
        SetSelectionStartAndEnd(__LINE__, -1.0, -1.0, false);
        SetMarkerDistance(-1.0, false);
        return true;
    } catch (CInternalErrorException*) {
        DeleteAll(before);
        DeleteAll(after);
        throw;
    } catch (CException* e) {
        DeleteAll(before);
        DeleteAll(after);
        for (PendingPoint& pending : own)
            delete pending.pPoint;
        for (PendingPoint& pending : other)
            delete pending.pPoint;
        ReportExceptionA(static_cast<DWORD>(nStep), kTrackShapeSourceFile, __LINE__, "CTrack::SplitAt", e);
        bool bOk = true;
        FormatExceptionText(e, bOk, strError, kTrackShapeSourceFile, __LINE__);
        e->Delete();
        return false;
    }
}

bool CTrack::Simplify(CTerraDoc* pDoc, int nCommandHint, double dTolerance, bool bRetry, int nFirst, int nLast,
                      CString& strError)
{
    int nStep = 1;
    const int nCountBefore = GetPointCount();
    std::vector<PendingPoint> kept;
    try {
        // Fewer than four points between nFirst and nLast count as success with nothing changed.
        if (nCountBefore < 3 || nLast - nFirst < 3)
            return true;
        GetLength();

        nStep = 2;
        if (dTolerance <= 0.0) {
            // Without a tolerance, one is taken from the data: the leg a quarter of the way up the
            // sorted lengths. For points 0 to 8, n is 8, seven legs are sorted and the one at
            // index 2 is used. Clearing bRetry makes this the last attempt.
            bRetry = false;
            const int n = nLast - nFirst;
            if (n < 1 && ReportAssertion(n, 1, kTrackShapeSourceFile, __LINE__))
                ExitCurrentThread(-1);
            std::vector<double> legs;
            for (int i = nFirst; i <= nLast - 2; ++i)
                legs.push_back(GetPoint(__LINE__, i)->GetDistanceToNext());
            std::sort(legs.begin(), legs.end());
            dTolerance = legs[static_cast<size_t>(n / 4)];
        }

        nStep = 3;
        auto outside = [nFirst, nLast](int nIndex) { return nIndex < nFirst || nIndex > nLast; };
        // nBase is the track-wide index of the segment's first point, needed because nFirst and
        // nLast count across segments.
        int nBase = 0;
        for (int s = 0; s < GetSegmentCount(); ++s) {
            const CSegment* pSegment = GetSegment(s);
            const int nCount = pSegment->GetCount();
            auto keep = [&](int k) {
                CTrackpoint* pCopy = DetachedCopy(pSegment->GetPoint(__LINE__, k), this);
                pCopy->m_nSegmentIndex = s;
                kept.push_back({pCopy, false, 0});
            };
            // A segment of one point has no ends to preserve, so the point goes unless it lies
            // outside the range.
            if (nCount < 2) {
                for (int k = 0; k < nCount; ++k)
                    if (outside(nBase + k))
                        keep(k);
            } else {
                keep(0);
                const CTrackpointBase* pAnchor = pSegment->GetPoint(__LINE__, 0);
                for (int k = 1; k <= nCount - 2; ++k) {
                    const CTrackpointBase* p = pSegment->GetPoint(__LINE__, k);
                    // Distance is measured from the last point kept, not from the previous one, so
                    // short steps add up. On a straight line with points every 4 units and a
                    // tolerance of 10, those at 4 and 8 go and 12 stays. Points outside the range
                    // are kept and become the anchor too.
                    if (GetDistance(pAnchor->m_dLatitude, pAnchor->m_dLongitude, p->m_dLatitude, p->m_dLongitude) >
                            dTolerance ||
                        outside(nBase + k)) {
                        keep(k);
                        pAnchor = p;
                    }
                }
                // The end of a segment stays even when it is within the tolerance of the anchor.
                keep(nCount - 1);
            }
            nBase += nCount;
        }

        nStep = 5;
        int nSegment = 0;
        // Segment numbers 0 0 2 2 give the flags false, false, true, false, so a segment that lost
        // all its points leaves no empty one behind.
        for (PendingPoint& pending : kept) {
            pending.bNewSegment = pending.pPoint->m_nSegmentIndex != nSegment;
            nSegment = pending.pPoint->m_nSegmentIndex;
        }
        // Counted before BuildStorage takes over the queue.
        const size_t nKept = kept.size();
        CSegmentManager* pNew = BuildStorage(pDoc, nCommandHint, kept, strError);
        if (!pNew)
            return false;

        nStep = 7;
        if (static_cast<int>(nKept) == nCountBefore) {
            // The same points: nothing to replace.
            DiscardStorage(pNew);
            // The retry passes 0 to have a tolerance chosen from the leg lengths, and false so
            // that it cannot recurse again.
            if (bRetry && nCountBefore > 2)
                return Simplify(pDoc, nCommandHint, 0.0, false, nFirst, nLast, strError);
            strError.Format(_T("Found nothing to simplify. %d points."), nCountBefore);
            return false;
        }
        nStep = 6;
        ReplaceStorage(pNew);
        UpdateStatsEntireTrack(__LINE__, true);

        nStep = 8;
        SetMarkerDistance(-1.0, false);
        SetSelectionStartAndEnd(__LINE__, -1.0, -1.0, false);
        PostObjectMessage(kTrackPointsChanged);
        SetModified(pDoc, nCommandHint);
        ResetElevationStats();
        return true;
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        for (PendingPoint& pending : kept)
            delete pending.pPoint;
        CString strMessage = StorageExceptionText(e, 1000);
        strMessage.Replace(_T("_"), _T(" "));
        // The number printed after "line" is nStep, the phase that was reached.
        strError.Format(_T("An exception error occurred on line %d\r\nStart: %d, End: %d, Total %d, Distance: %g, ")
                        _T("Recurse: %d\r\n%s"),
                        nStep, nFirst, nLast, nCountBefore, dTolerance, bRetry ? 1 : 0, (LPCTSTR)strMessage);
        e->Delete();
        return false;
    }
}
