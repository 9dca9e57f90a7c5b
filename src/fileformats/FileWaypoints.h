#pragma once
// Within one file, a route point that repeats a waypoint of the same file stands for that
// waypoint: the document waypoints one read's route points stand for, looked up by place and
// name, and the photos read with a point handed on to the waypoint that stands for it.

#include "afx/afx.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CTerraDoc;
class CWaypoint;
class CPhoto;

class CFileWaypoints
{
public:
    // Within 0.00005 degrees and with the same GPS name. Unlike the merge into a document,
    // an empty name repeats only an empty name: two points of one file whose names differ
    // are two waypoints.
    static bool Repeats(const CWaypoint& point, const CWaypoint& waypoint);

    // The waypoint of this read that the point repeats, or null.
    CWaypoint* Find(const CWaypoint& point) const;
    void Add(CWaypoint* pWaypoint);
    // The document waypoints this read placed: no later object of the same file merges
    // into them by the document's looser rule.
    const std::unordered_set<const CWaypoint*>& Placed() const { return m_placed; }

private:
    static int64_t Cell(double dLatitude, double dLongitude);

    std::unordered_multimap<int64_t, CWaypoint*> m_cells;
    std::unordered_set<const CWaypoint*> m_placed;
};

// The first waypoint of the list that the point repeats, taken out of the list; null when
// there is none.
CWaypoint* TakeRepeatedWaypoint(CTypedPtrList<CPtrList, CWaypoint*>* pList, const CWaypoint& point);

// Hands the photos read with the points whose ids the map holds on to the waypoints that
// stand for them: each photo names its new waypoint and is named by it once. A photo whose
// file the new waypoint already shows is the same photo read twice, and is deleted.
void HandPhotosOn(CTypedPtrList<CPtrList, CPhoto*>* pPhotos, const std::unordered_map<int64_t, CWaypoint*>& standIns,
                  CTerraDoc* pDoc, int nToken);
