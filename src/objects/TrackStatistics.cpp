// The track statistics in one pass, the interpolations by distance and by time, and the
// distance along a track or shape of a position on its line.

#include "objects/Track.h"

#include "afx/AfxVectorState.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "geodesy/Geodesic.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/Units.h"
#include "geodesy/ValueTexts.h"
#include "objects/Segment.h"
#include "objects/Trackpoint.h"
#include "win/WinLargeMemory.h"
#include "win/WinSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {
// Stands in for the time of a leg whose two points carry the same time, so that a speed can still
// be worked out. It goes into the speed alone; the total time grows by the real 0.
constexpr double kSameTimeLeg = 0.5;

// The float marker is rounded more coarsely than the double one, so widening it would give a
// number other than kNoValue. It is therefore exchanged for the exact marker, which the blending
// and the callers compare with.
double NoValueOrWidened(float f)
{
    return IsNoValue(f) ? kNoValue : static_cast<double>(f);
}

// Between two values where either may be unset: the set one, else the blend.
double BlendSet(double a, double b, double x)
{
    // If both are unset this returns a, which is itself unset, so the result stays without a
    // value. With 100, 200 and x = 0.25 the blend is 125; with 200 unset it is 100 for every x.
    if (IsNoValue(b))
        return a;
    if (IsNoValue(a))
        return b;
    return a + x * (b - a);
}

// Puts the distance of every leg inside the segment, from point j - 1 to point j, into point
// j's cumulative distance, which the statistics pass reads and then overwrites with the sum:
// no array of a million legs beside the points. The legs do not depend on each other, so a
// long segment is shared out among threads: the geodesics of a million legs are much of the
// time a large file takes.
void MeasureLegs(const CSegment* pSegment, bool b3DDistance)
{
    // Below two full portions the legs stay on the calling thread: 65535 points still give one
    // thread, 65536 allow two.
    constexpr int kLegsPerThread = 32768;
    const int n = pSegment->GetCount();
    // Each point's end of the geodesic is worked out once, for both legs it belongs to.
    auto measure = [&](int nFirst, int nEnd) {
        // Leg j ends at point j and needs point j - 1, so the range that begins at 0 starts with
        // leg 1. Other ranges read the position and elevation of the last point of the range
        // before them, fields that no worker writes.
        const int nStart = std::max(nFirst, 1);
        // Also ends the call for an empty range, such as the remainder when every share has found
        // a thread, or a segment with fewer than two points.
        if (nStart >= nEnd)
            return;
        const CTrackpointBase* a = pSegment->GetPoint(__LINE__, nStart - 1);
        CGeodesicPosition from(a->m_dLatitude, a->m_dLongitude);
        float fFrom = a->m_fElevation;
        for (int j = nStart; j < nEnd; ++j) {
            CTrackpointBase* b = pSegment->GetPoint(__LINE__, j);
            const CGeodesicPosition to(b->m_dLatitude, b->m_dLongitude);
            // Each range writes to its own points and to this one field, so the threads need no
            // lock.
            b->m_dCumulativeDistance = Get3DDistance(from, fFrom, to, b->m_fElevation, b3DDistance);
            from = to;
            fFrom = b->m_fElevation;
        }
    };
    // The workers inherit this thread's vector state, which a library may have left slow.
    AfxClearUpperVectorState();
    // The clamp turns the 0 of a short or empty segment into 1 and stops at 8. For example 100000
    // points on a machine with four usable processors give 100000 / 32768 = 3 threads, this one
    // included.
    const int nThreads = std::clamp(std::min(n / kLegsPerThread, static_cast<int>(AfxUsableProcessorCount())), 1, 8);
    if (nThreads == 1) {
        measure(0, n);
        return;
    }
    std::vector<std::thread> workers;
    // Rounded up so that the shares together cover all points. With 100000 points and 3 threads a
    // share is 33334: 0 to 33334, 33334 to 66668, and 66668 to 100000, where the end is cut to the
    // count.
    const int nShare = (n + nThreads - 1) / nThreads;
    // Shares from the first up to nStarted have a thread, or are this one's own.
    int nStarted = 1;
    // nStarted grows only after a thread has been stored, so when a start fails it names the first
    // share that nobody measures. Reserving first keeps push_back from having to allocate once a
    // thread is running.
    try {
        workers.reserve(static_cast<size_t>(nThreads - 1));
        for (; nStarted < nThreads; ++nStarted)
            workers.push_back(AfxStartWorkerThread(measure, nStarted * nShare, std::min(n, (nStarted + 1) * nShare)));
    } catch (...) {
        // No more threads to be had: this one measures the rest.
    }
    // This thread takes the first share, then whatever lies behind the last share that was
    // started. If all were started, nStarted * nShare reaches the count and the second call finds
    // nothing to do.
    measure(0, nShare);
    measure(std::min(n, nStarted * nShare), n);
    // The workers refer to this call's parameters, and the statistics pass reads the distances
    // straight after the return, so all of them must have ended here.
    for (std::thread& worker : workers)
        worker.join();
}

// Outputs are optional: a null pointer means the caller does not want the value. The value is
// still computed before the call, so places that want to save that work test the pointer
// themselves.
template <class T>
void Put(T* p, T value)
{
    if (p)
        *p = value;
}
} // namespace

// A point is completed one turn late, when its successor is known: the loop writes link,
// cumulative distance and cumulative time into pPrevious, and the last point gets its own after
// the loop. False means that an exception was reported and the statistics may be half built.
bool CTrack::UpdateStatsEntireTrack(int nCallSite, bool bWithDistances)
{
    // Goes into the exception report as the code and tells which stage failed: 1 the reset, 2 the
    // walk over the points, 3 the last point, 4 the line state, 5 the average speed.
    int nStep = 1;
    try {
        m_dArea = kNoValue;
        m_nClosed = kClosedUnknown;
        // Without distances the length is left stale rather than 0, so that GetLength later knows
        // it must run the pass with distances.
        m_dLength = bWithDistances ? 0.0 : kNoValue;
        m_dTotalTime = 0.0;
        ResetElevationRange();
        m_dMinSpeed = kNoMinSpeed;
        m_dMaxSpeed = kNoMaxSpeed;
        ResetBounds();

        auto widen = [this](const CTrackpoint* p) {
            WidenElevationRange(p);
            WidenBounds(p);
        };

        nStep = 2;
        const bool b3DDistance = bWithDistances && Uses3DDistance();
        CTrackpoint* pPrevious = nullptr;
        int nPreviousSegment = 0;
        int i = 0;
        const int nSegments = GetSegmentCount();
        for (int s = 0; s < nSegments; ++s) {
            const CSegment* pSegment = GetSegment(s);
            if (bWithDistances)
                MeasureLegs(pSegment, b3DDistance);
            // h is the speed of the leg before and l that of the one before it. Both restart at 0
            // with each segment, so that fast legs at the end of one segment do not support a
            // maximum in the next.
            double h = 0.0;
            double l = 0.0;
            for (int j = 0; j < pSegment->GetCount(); ++j) {
                auto* p = static_cast<CTrackpoint*>(pSegment->GetPoint(__LINE__, j));
                // The index counts through all segments, whereas j starts again in each one.
                p->m_nIndex = i;
                if (p->GetTrack() != this && ReportAssertion(0, nCallSite, kTrackShapeSourceFile, __LINE__))
                    ExitCurrentThread(-1);
                // The leg below compares segment numbers, so the point's own must be right.
                p->m_nSegmentIndex = s;
                if (pPrevious) {
                    // The link is set before GetTimeToNext is asked for the time up to the next
                    // point.
                    pPrevious->m_pNext = p;
                    pPrevious->m_nSegmentIndex = nPreviousSegment;
                    if (bWithDistances) {
                        // A segment's first point starts no leg of its own: the step across
                        // the break is the one GetDistanceToNext gives there.
                        const double d = j > 0 ? p->m_dCumulativeDistance : MetersToRadians(0.0001);
                        const double o = pPrevious->GetTimeToNext();
                        // A time step of 0 has two causes: if the earlier point has a time, both
                        // points share it and the substitute applies; if it has none, the time
                        // stays 0.
                        const double t = o != 0.0 ? o : !IsNoValue(pPrevious->m_dTime) ? kSameTimeLeg : 0.0;
                        const double u = CalcSpeed(d, t);
                        // Stored before the leg is added, so a point holds the distance up to
                        // itself. Legs of 3 and 4 give 0, 3 and, after the loop, 7. The current
                        // point still holds its bare leg length, which was read into d above and
                        // is replaced on the next turn.
                        pPrevious->m_dCumulativeDistance = m_dLength;
                        m_dLength += d;
                        pPrevious->SetCumulativeTime(m_dTotalTime);
                        m_dTotalTime += o;
                        if (u < m_dMinSpeed)
                            m_dMinSpeed = u;
                        // The highest speed held over three consecutive legs of a segment.
                        if (u > m_dMaxSpeed && h > m_dMaxSpeed && l > m_dMaxSpeed)
                            m_dMaxSpeed = std::min({l, h, u});
                        // With a maximum of 4 so far and legs at speeds 5, 9, 7 and 8, the third
                        // leg raises it to 5 and the fourth to 7. A single outlier such as the 9
                        // does not become the maximum.
                        l = h;
                        h = u;
                    }
                }
                widen(p);
                pPrevious = p;
                nPreviousSegment = s;
                ++i;
            }
        }

        nStep = 3;
        if (nSegments > 0) {
            if (!pPrevious && ReportAssertion(0, nCallSite, kTrackShapeSourceFile, __LINE__))
                ExitCurrentThread(-1);
            // The last point has no successor to complete it in the loop. Any link left from an
            // earlier arrangement of the points is cut here, since walks along the links stop at
            // null.
            if (pPrevious) {
                pPrevious->m_pNext = nullptr;
                pPrevious->m_nSegmentIndex = nPreviousSegment;
                widen(pPrevious);
                pPrevious->m_dCumulativeDistance = m_dLength;
                pPrevious->SetCumulativeTime(m_dTotalTime);
            }
        }

        nStep = 4;
        // Has to wait until the length is final, because positions on the line are compared with
        // it.
        ClampLineStateToLength();
        nStep = 5;
        // A track without times has a total of 0 and gets no average instead of a division by
        // zero. A pass without distances ends up here too, as it adds no times.
        m_dAverageSpeed = m_dTotalTime <= 0.0 ? kNoValue : m_dLength / m_dTotalTime;
        return true;
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), kTrackShapeSourceFile, __LINE__, "CTrack::UpdateStatsEntireTrack",
                         e);
        e->Delete();
        return false;
    }
}

// Takes the values of one point as they are, without blending. InterpolateAlong uses it for the
// last point, when no leg contains the distance.
void CTrack::GetPointValues(const CTrackpoint* p, double* pLatitude, double* pLongitude, double* pElevation,
                            double* pTime, double* pSpeed, double* pCumulativeTime, double* pBearing, double* pDepth)
{
    Put(pLatitude, p->m_dLatitude);
    Put(pLongitude, p->m_dLongitude);
    Put(pElevation, NoValueOrWidened(p->m_fElevation));
    Put(pDepth, p->GetDepth());
    Put(pTime, p->GetTime());
    Put(pCumulativeTime, p->GetCumulativeTime());
    Put(pBearing, p->GetTrueBearingToNext());
    Put(pSpeed, p->GetSpeed());
}

// Expects a distance from a's cumulative distance up to b's, with b's being the greater one. Both
// searches below deliver such a leg, because they pick b as a point lying strictly beyond the
// distance.
void CTrack::InterpolateLeg(const CTrackpoint* a, const CTrackpoint* b, double dDistance, double* pLatitude,
                            double* pLongitude, double* pElevation, double* pTime, bool* pExact, double* pSpeed,
                            double* pCumulativeTime, double* pBearing, double* pDepth)
{
    const double dFrom = a->GetCumulativeDistance();
    const double dTo = b->GetCumulativeDistance();
    if (dDistance < dFrom && ReportAssertion(0, 1, kTrackShapeSourceFile, __LINE__))
        ExitCurrentThread(-1);
    if (dDistance > dTo && ReportAssertion(0, 2, kTrackShapeSourceFile, __LINE__))
        ExitCurrentThread(-1);
    // The share of the leg already covered: for a leg from 10 to 14 the distance 11 gives 0.25.
    // Because b lies strictly beyond the distance, the divisor cannot be 0.
    const double x = (dDistance - dFrom) / (dTo - dFrom);
    // Latitude and longitude are blended linearly in degrees, not along the geodesic between the
    // points.
    Put(pLatitude, a->m_dLatitude + x * (b->m_dLatitude - a->m_dLatitude));
    Put(pLongitude, a->m_dLongitude + x * (b->m_dLongitude - a->m_dLongitude));
    Put(pElevation, BlendSet(NoValueOrWidened(a->m_fElevation), NoValueOrWidened(b->m_fElevation), x));
    Put(pDepth, BlendSet(a->GetDepth(), b->GetDepth(), x));
    if (pSpeed)
        *pSpeed = BlendSet(a->GetSpeed(), b->GetSpeed(), x);
    Put(pTime, BlendSet(a->GetTime(), b->GetTime(), x));
    Put(pCumulativeTime, a->GetCumulativeTime() + x * (b->GetCumulativeTime() - a->GetCumulativeTime()));
    // The whole leg has one bearing, that of its first point, so there is nothing to blend.
    if (pBearing)
        *pBearing = a->GetTrueBearingToNext();
    // Exact means that the distance falls precisely on point a, not merely close to it.
    Put(pExact, x == 0.0);
}

namespace {
// Latitude and longitude 0 are also a real position, so a caller has to recognise this case by the
// returned -1 and not by the values.
void PutNoPosition(double* pLatitude, double* pLongitude, double* pElevation, double* pTime, bool* pExact,
                   double* pSpeed, double* pCumulativeTime, double* pBearing, double* pDepth)
{
    Put(pLatitude, 0.0);
    Put(pLongitude, 0.0);
    Put(pElevation, kNoValue);
    Put(pDepth, kNoValue);
    Put(pSpeed, kNoValue);
    Put(pTime, kNoValue);
    Put(pCumulativeTime, 0.0);
    Put(pBearing, 0.0);
    Put(pExact, false);
}
} // namespace

// The frame shared by both searches. findLeg sets a and b to the ends of the leg and returns the
// index of a, or returns -1 if no point lies beyond the distance. The result is the index of the
// point at or before the distance, or -1 when there is no position.
template <typename FindLeg>
int32_t CTrack::InterpolateAlong(double dDistance, LPCSTR pszFunction, const FindLeg& findLeg, double* pLatitude,
                                 double* pLongitude, double* pElevation, double* pTime, bool* pExact, double* pSpeed,
                                 double* pCumulativeTime, double* pBearing, double* pDepth)
{
    try {
        const int nCount = GetPointCount();
        if (dDistance < 0.0 || nCount == 0) {
            PutNoPosition(pLatitude, pLongitude, pElevation, pTime, pExact, pSpeed, pCumulativeTime, pBearing, pDepth);
            return -1;
        }
        if (nCount > 1) {
            const CTrackpoint* a = nullptr;
            const CTrackpoint* b = nullptr;
            const int nLeg = findLeg(nCount, a, b);
            if (nLeg >= 0) {
                InterpolateLeg(a, b, dDistance, pLatitude, pLongitude, pElevation, pTime, pExact, pSpeed,
                               pCumulativeTime, pBearing, pDepth);
                return nLeg;
            }
        }
        // Reached with a single point, or with a distance at or past the end. The last point then
        // answers and counts as exact, even if the distance is greater than the length.
        const auto* pLast = static_cast<const CTrackpoint*>(GetPoint(__LINE__, nCount - 1));
        GetPointValues(pLast, pLatitude, pLongitude, pElevation, pTime, pSpeed, pCumulativeTime, pBearing, pDepth);
        Put(pExact, true);
        return nCount - 1;
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        // Unlike the case without a position above, the outputs are not reset here; they hold
        // whatever they held when the exception came.
        ReportExceptionA(0, kTrackShapeSourceFile, __LINE__, pszFunction, e);
        e->Delete();
        return -1;
    }
}

int32_t CTrack::GetInterpolatedPoint(double dDistance, double* pLatitude, double* pLongitude, double* pElevation,
                                     double* pTime, bool* pExact, double* pSpeed, double* pCumulativeTime,
                                     double* pBearing, double* pDepth)
{
    // Bisects for the first point strictly beyond the distance, which needs cumulative distances
    // that do not decrease. With 0, 3, 3, 7 and the distance 3 it ends at index 3, so the leg runs
    // from the second of the equal points to the last, and legs of length 0 are skipped.
    auto findLeg = [&](int nCount, const CTrackpoint*& a, const CTrackpoint*& b) {
        int lo = 0;
        int hi = nCount;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (dDistance < GetPoint(__LINE__, mid)->GetCumulativeDistance())
                hi = mid;
            else
                lo = mid + 1;
        }
        // At nCount no point lies beyond the distance, and the caller falls back to the last
        // point.
        if (lo <= 0 || lo >= nCount)
            return -1;
        a = static_cast<const CTrackpoint*>(GetPoint(__LINE__, lo - 1));
        b = static_cast<const CTrackpoint*>(a->GetNextPoint());
        if (!b && ReportAssertion(0, lo, kTrackShapeSourceFile, __LINE__))
            ExitCurrentThread(-1);
        return lo - 1;
    };
    return InterpolateAlong(dDistance, "CTrack::GetInterpolatedPoint", findLeg, pLatitude, pLongitude, pElevation,
                            pTime, pExact, pSpeed, pCumulativeTime, pBearing, pDepth);
}

// Gives the same leg as the bisection but walks the links from the first point, so its time grows
// with the position along the track.
int32_t CTrack::GetInterpolatedPointLinearSearch(double dDistance, double* pLatitude, double* pLongitude,
                                                 double* pElevation, double* pTime, bool* pExact, double* pSpeed,
                                                 double* pCumulativeTime, double* pBearing, double* pDepth)
{
    auto findLeg = [&](int, const CTrackpoint*& a, const CTrackpoint*& b) {
        int i = 0;
        for (const CTrackpointBase* p = GetFirstPoint(__LINE__); p; p = p->GetNextPoint(), ++i) {
            if (p->GetCumulativeDistance() <= dDistance)
                continue;
            // The first point stands at distance 0 and negative distances were turned away
            // earlier, so it cannot be the one beyond. Without a point before it there would be no
            // leg.
            if (i <= 0 && ReportAssertion(i, 0, kTrackShapeSourceFile, __LINE__))
                ExitCurrentThread(-1);
            a = static_cast<const CTrackpoint*>(GetPoint(__LINE__, i - 1));
            b = static_cast<const CTrackpoint*>(p);
            return i - 1;
        }
        return -1;
    };
    return InterpolateAlong(dDistance, "CTrack::GetInterpolatedPointLinearSearch", findLeg, pLatitude, pLongitude,
                            pElevation, pTime, pExact, pSpeed, pCumulativeTime, pBearing, pDepth);
}

// Takes the first segment whose first and last times enclose the given one. A time in the gap
// between two segments gives false and leaves the outputs untouched.
bool CTrack::GetTimestampInterpolatedPoint(double dTime, double* pLatitude, double* pLongitude, double* pElevation,
                                           double* pSpeed, double* pCumulativeDistance)
{
    try {
        for (int s = 0; s < GetSegmentCount(); ++s) {
            const CSegment* pSegment = GetSegment(s);
            const int nCount = pSegment->GetCount();
            if (nCount == 0)
                continue;
            const auto* pFirst = static_cast<const CTrackpoint*>(pSegment->GetPoint(__LINE__, 0));
            const auto* pLast = static_cast<const CTrackpoint*>(pSegment->GetPoint(__LINE__, nCount - 1));
            const double dStart = pFirst->GetTime();
            const double dEnd = pLast->GetTime();
            // Both ends belong to the segment. One without a time at either end, or whose last
            // time precedes its first, is passed over.
            if (IsNoValue(dStart) || IsNoValue(dEnd) || dEnd < dStart || dTime < dStart || dTime > dEnd)
                continue;
            const CTrackpoint* pPrevious = pFirst;
            // Looks for the first point at or after the time, starting with the second point, so a
            // segment of a single point yields nothing.
            for (int j = 1; j < nCount; ++j) {
                const auto* p = static_cast<const CTrackpoint*>(pSegment->GetPoint(__LINE__, j));
                if (p->GetTime() < dTime) {
                    pPrevious = p;
                    continue;
                }
                // Two points at the same time give the earlier one.
                const double dSpan = p->GetTime() - pPrevious->GetTime();
                // pPrevious is never later than the given time, since it is the first point or one
                // that compared as earlier, so x does not fall below 0. Times 100 and 110 with 105
                // asked for give 0.5.
                const double x = dSpan == 0.0 ? 0.0 : (dTime - pPrevious->GetTime()) / dSpan;
                const double dLatitude = pPrevious->m_dLatitude + x * (p->m_dLatitude - pPrevious->m_dLatitude);
                const double dLongitude = pPrevious->m_dLongitude + x * (p->m_dLongitude - pPrevious->m_dLongitude);
                Put(pLatitude, dLatitude);
                Put(pLongitude, dLongitude);
                Put(pElevation,
                    BlendSet(NoValueOrWidened(pPrevious->m_fElevation), NoValueOrWidened(p->m_fElevation), x));
                if (pSpeed)
                    *pSpeed = BlendSet(pPrevious->GetSpeed(), p->GetSpeed(), x);
                Put(pCumulativeDistance, pPrevious->GetCumulativeDistance() +
                                             x * (p->GetCumulativeDistance() - pPrevious->GetCumulativeDistance()));
                // The position can be checked only if both coordinates were asked for. The check
                // comes after the outputs are filled, and a failed one is reported without
                // changing the result.
                if (!pLatitude || !pLongitude)
                    return true;
                CString strMessage;
                if (!ValidateLatLon(dLatitude, dLongitude, strMessage, kTrackShapeSourceFile, __LINE__) &&
                    ReportAssertion(0, j, kTrackShapeSourceFile, __LINE__))
                    ExitCurrentThread(-1);
                return true;
            }
        }
        return false;
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportExceptionA(0, kTrackShapeSourceFile, __LINE__, "CTrack::GetTimestampInterpolatedPoint", e);
        e->Delete();
        return false;
    }
}

// Tries the legs in order and returns the first match, so where a line crosses itself the earlier
// passage wins. Each leg is treated as flat, which suits positions close to it.
double CTrackShapeBase::Intersect(double dLatitude, double dLongitude, int nFirst, int nLast)
{
    try {
        if (nFirst == -1)
            nFirst = 0;
        if (nLast == -1)
            nLast = GetPointCount() - 1;
        // May run the statistics pass, so it comes before any point's cumulative distance is read.
        const double dLength = GetLength();
        // On a line of length 0 no leg can be found.
        if (!(dLength > 0.0) || IsNoValue(dLength))
            return -1.0;
        // One hundredth of the length, turned from radians into degrees, as margin for the box
        // test. A length of 0.01 radians gives about 0.0057 degrees. The box spares distant legs
        // the geodesic calculations.
        const double f = dLength * 0.01 * 180.0 / kPi;
        const CTrackpointBase* p = GetPoint(__LINE__, nFirst);
        if (!p && ReportAssertion(0, nFirst, kTrackShapeSourceFile, __LINE__))
            ExitCurrentThread(-1);
        for (int k = nFirst + 1; k <= nLast; ++k) {
            const CTrackpointBase* q = p->GetNextPoint();
            if (!q && ReportAssertion(0, k, kTrackShapeSourceFile, __LINE__))
                ExitCurrentThread(-1);
            // A step across a segment gap is not part of the line.
            const bool bSameSegment = q->GetSegmentIndex() == p->GetSegmentIndex();
            if (bSameSegment && dLatitude >= std::min(p->m_dLatitude, q->m_dLatitude) - f &&
                dLatitude <= std::max(p->m_dLatitude, q->m_dLatitude) + f &&
                dLongitude >= std::min(p->m_dLongitude, q->m_dLongitude) - f &&
                dLongitude <= std::max(p->m_dLongitude, q->m_dLongitude) + f) {
                const double dLeg =
                    GetBearing(p->m_dLatitude, p->m_dLongitude, q->m_dLatitude, q->m_dLongitude, BEARING_TRUE);
                const double dToPosition =
                    GetBearing(p->m_dLatitude, p->m_dLongitude, dLatitude, dLongitude, BEARING_TRUE);
                // Distance and angle from p form a right triangle with the leg: t times the sine
                // is the offset across it, t times the cosine the way along it. With t = 5, sine
                // 0.6 and cosine 0.8 the position lies 3 beside the leg and 4 along it.
                const double t = GetDistance(p->m_dLatitude, p->m_dLongitude, dLatitude, dLongitude);
                const double dAngle = dToPosition - dLeg;
                // The tolerance is one hundredth of the whole line's length, not of the leg's, so
                // a longer line accepts positions further off.
                if (std::fabs(t * std::sin(dAngle)) / dLength < 0.01) {
                    const double dAlong = t * std::cos(dAngle);
                    // The foot of the perpendicular must fall on the leg itself; before its start
                    // or past its end, the search goes on with the next leg.
                    if (dAlong >= 0.0 &&
                        dAlong <= GetDistance(p->m_dLatitude, p->m_dLongitude, q->m_dLatitude, q->m_dLongitude))
                        return std::clamp(p->GetCumulativeDistance() + dAlong, 0.0, dLength);
                }
            }
            // Moves on even after a step across a gap, so that the legs of the following segment
            // are tested too.
            p = q;
        }
        return -1.0;
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportExceptionA(0, kTrackShapeSourceFile, __LINE__, "CTrackpointBase::Intersect", e);
        e->Delete();
        return -1.0;
    }
}
