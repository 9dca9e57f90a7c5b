#pragma once
// One block of a track's or shape's points: the point pointers in append order, their
// latitudes and longitudes in flat arrays, a bounding box, and up to 20 caches of the
// projected x/y of every point so the map can draw and hit-test a whole block without
// projecting again. The segment never owns the points it points to.

#include "afx/afx.h"
#include "win/WinLargeMemory.h"

#include <cstdint>
#include <memory>

class CTrackpointBase;
class CProjection;

// Cache 0 (latitude/longitude) included.
constexpr int kMaxSegmentCaches = 20;

class CSegment
{
public:
    // A capacity below 1 becomes 1. Nothing is allocated before the first point.
    explicit CSegment(int nInitialCapacity);
    virtual ~CSegment();
    CSegment(const CSegment&) = delete;
    CSegment& operator=(const CSegment&) = delete;

    // Appends the point at the given position (the owner has validated it). Grows every
    // array by doubling when full; every cache receives the new point at once. The command
    // hint only goes into messages. False, with strError set and reported, when memory ran
    // out; the segment is then as it was. A null point is a failed internal check.
    bool AddPoint(double dLatitude, double dLongitude, int nCommandHint, CTrackpointBase* pPoint, CString& strError);
    // Needs at least two points (a failed internal check otherwise). The caches and the box
    // are left as they are; the caller deletes the point it gets.
    CTrackpointBase* RemoveLastPoint();

    // An index outside 0 ... count - 1 is a failed internal check with the caller's
    // call-site number as the limit.
    CTrackpointBase* GetPoint(int nCallSite, int nIndex) const;
    int GetCount() const { return m_nCount; }
    int GetCapacity() const { return m_nCapacity; }
    int GetCacheCount() const { return m_nCacheCount; }

    // The x and y arrays of the projection's cache, made (projecting every point once) on
    // first use; GetCount entries are valid. They stay valid until an append grows the
    // segment or a 21st projection takes over the least recently used cache (never cache
    // 0). A segment without points answers true with null arrays and makes no cache.
    // False, reported, when memory ran out; no cache is then left half made.
    bool GetCoordinates(const CProjection* pProjection, const double*& pX, const double*& pY);

    // Always true. Before the first point the box is the empty box 90, 180, -90, -180.
    bool GetBounds(double& dMinLatitude, double& dMinLongitude, double& dMaxLatitude, double& dMaxLongitude) const;

    // Even-odd crossing test of the segment taken as a closed ring, latitudes and longitudes
    // as flat x/y; a vertex on the test latitude counts as south of it. The flag only picks
    // the call-site numbers of internal checks.
    bool IsPointInside(double dLatitude, double dLongitude, bool bFlag) const;
    // Square metres enclosed by the ring, by the shoelace formula in the NAD 83 UTM zone of
    // the first point; 0 below 3 points or when a point cannot be projected.
    double GetArea(bool bFlag) const;

    // The cache of an equal projection, or -1.
    int FindCache(const CProjection* pProjection) const;
    // Widens the box by the points from the index on; from 0 the box is reset first.
    void UpdateBounds(int nFirstIndex);

private:
    // Doubles the capacity of every array; nothing changes when memory runs out.
    void Grow(int& nStep);
    void WidenBounds(double dLatitude, double dLongitude);
    // The points' own positions until the latitude/longitude arrays are made.
    double Latitude(int i) const;
    double Longitude(int i) const;
    // The arrays of cache 0 are made on the first request for any cache, not with the first
    // point: a track that is only read and written never needs them. Throws when memory runs out.
    void MakeLatLonCache();
    int TakeCacheSlot();

    int32_t m_nCount = 0;
    int32_t m_nCapacity;
    int32_t m_nCacheCount = 0;
    double m_dMinLatitude = 90.0;
    double m_dMaxLatitude = -90.0;
    double m_dMinLongitude = 180.0;
    double m_dMaxLongitude = -180.0;
    struct FreePointArray
    {
        void operator()(CTrackpointBase** p) const noexcept;
    };
    std::unique_ptr<CTrackpointBase*[], FreePointArray> m_pPoints;
    std::unique_ptr<CProjection> m_pCacheProjection[kMaxSegmentCaches];
    AfxLargeArray<double> m_pCacheX[kMaxSegmentCaches];
    AfxLargeArray<double> m_pCacheY[kMaxSegmentCaches];
    // When each cache was last asked for, to pick the one a 21st projection replaces.
    uint64_t m_nCacheUse[kMaxSegmentCaches] = {};
    uint64_t m_nUseClock = 0;
};

// The source name the storage's reports carry.
extern const char kSegmentSourceFile[];
