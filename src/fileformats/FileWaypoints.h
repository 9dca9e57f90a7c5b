#pragma once
// Within one file, a route point that repeats a point of the same file (within 0.00005
// degrees and with the same GPS name) stands for the same waypoint: an index of one read's
// points by place and name with the waypoints that stand for them, and the photos read with
// a point handed on to the waypoint that stands for it.

#include "afx/AfxFixedAllocator.h"
#include "afx/afx.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

class CTerraDoc;
class CWaypoint;
class CPhoto;

// Unlike the merge into a document, an empty name repeats only an empty name: two points of
// one file whose names differ are two waypoints.
class CFileWaypoints
{
public:
    // The waypoint that stands for the point of this read that the point repeats, or null.
    CWaypoint* Find(const CWaypoint& point) const;
    // A point as the file has it (its place and GPS name), and the waypoint that stands for
    // it, with its place in a list when it is not yet in the document.
    void Add(double dLatitude, double dLongitude, const CString& strName, CWaypoint* pPlaced,
             POSITION posInList = nullptr);
    // As Find, and the entry found leaves the index; its place in the list is given back.
    CWaypoint* Take(const CWaypoint& point, POSITION& posInList);
    // The document waypoints this read placed: no later object of the same file merges
    // into them by the document's looser rule.
    const std::unordered_set<const CWaypoint*>& Placed() const { return m_placed; }
    // Room for nMore points, added without growing the index step by step.
    void Expect(size_t nMore);
    // For tests: after nAllowed more adds (-1: never), each add fails as memory running out
    // while the index grows.
    static void FailAddsAfterForTesting(long long nAllowed);

private:
    static int64_t Cell(double dLatitude, double dLongitude);
    static int64_t NameKey(const CString& strName);
    struct Entry
    {
        double dLatitude;
        double dLongitude;
        CString strName;
        CWaypoint* pPlaced;
        POSITION posInList;
        size_t nOrder;
    };
    // The entry the point repeats in the index, the first added of several.
    using Cells = std::unordered_multimap<int64_t, Entry, std::hash<int64_t>, std::equal_to<int64_t>,
                                          AfxFixedAllocator<std::pair<const int64_t, Entry>>>;
    Cells::const_iterator Lookup(const CWaypoint& point) const;

    Cells m_cells;
    size_t m_nAdded = 0;
    std::unordered_set<const CWaypoint*> m_placed;
};

// Hands the photos read with the points whose ids the map holds on to the waypoints that
// stand for them: each photo names its new waypoint and is named by it once. A photo whose
// file the new waypoint already shows is the same photo read twice, and is deleted.
void HandPhotosOn(CTypedPtrList<CPtrList, CPhoto*>* pPhotos, const std::unordered_map<int64_t, CWaypoint*>& standIns,
                  CTerraDoc* pDoc, int nToken);
