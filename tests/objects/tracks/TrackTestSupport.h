#pragma once
// Tracks built from tables of points, a document that records which tracks changed, and
// independent distances through GeographicLib.

#include "document/UndoState.h"
#include "objects/Segment.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/objbase/ObjectDoubles.h"

#include <GeographicLib/Geodesic.hpp>

#include <vector>

// The radius of the sphere the program measures distances on.
constexpr double kSphereRadius = 6366707.019;

inline double GeoMeters(double dLat1, double dLon1, double dLat2, double dLon2)
{
    double s12 = 0;
    GeographicLib::Geodesic::WGS84().Inverse(dLat1, dLon1, dLat2, dLon2, s12);
    return s12;
}

// The position at a distance in metres due east or north of a position.
inline void GeoOffset(double dLat, double dLon, double dAzimuth, double dMeters, double& dLat2, double& dLon2)
{
    GeographicLib::Geodesic::WGS84().Direct(dLat, dLon, dAzimuth, dMeters, dLat2, dLon2);
}

struct PointRow
{
    double dLat;
    double dLon;
    double dElevation = kNoValue;
    double dTime = kNoValue;
};

class TrackTest : public ObjectTest
{
protected:
    // One segment per inner table; the statistics are computed once at the end.
    static void Fill(CTrack& track, const std::vector<std::vector<PointRow>>& segments)
    {
        CString strError;
        for (size_t s = 0; s < segments.size(); ++s) {
            for (size_t j = 0; j < segments[s].size(); ++j) {
                const PointRow& r = segments[s][j];
                auto* p = new CTrackpoint(&track, r.dLat, r.dLon, r.dElevation, r.dTime, kNoValue, kNoValue, 0, 0);
                ASSERT_TRUE(track.AddPoint(nullptr, 0, p, j == 0 && s > 0, 4, true, strError)) << U8(strError);
            }
        }
        track.UpdateStatsEntireTrack(0, true);
    }
    static CTrackpoint* Point(const CTrack& track, int nIndex)
    {
        return static_cast<CTrackpoint*>(track.GetPoint(0, nIndex));
    }
    // The points on the equator 0.001 degrees apart.
    static std::vector<PointRow> Equator(int nCount, double dStartLon = 0.0)
    {
        std::vector<PointRow> rows;
        for (int i = 0; i < nCount; ++i)
            rows.push_back({0.0, dStartLon + 0.001 * i});
        return rows;
    }
    static std::vector<double> Longitudes(const CTrack& track)
    {
        std::vector<double> values;
        for (int i = 0; i < track.GetPointCount(); ++i)
            values.push_back(track.GetPoint(0, i)->m_dLongitude);
        return values;
    }

    CTrack track{_T("Name"), _T("Description"), _T("Type"), _T("Label"), kNoOwnColor};
};
