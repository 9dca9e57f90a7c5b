#pragma once
// The rows of the receiver model table as built into the program.

#include <cstdint>

namespace gpsmodels {

struct GPSModelProfile
{
    uint32_t nFamily;
    int32_t nDeviceKind;
    uint16_t nActivities;
    uint32_t nSymbolSet;
    int32_t nNameCharacterRule;
    int32_t nWaypointNameLength;
    int32_t nCommentLength;
    int32_t nRouteNameLength;
    int32_t nTrackNameLength;
    int32_t nWaypoints;
    int32_t nRoutes;
    int32_t nRouteWaypoints;
    int32_t nTracks;
    int32_t nSavedTrackPoints;
    int32_t nActiveTrackPoints;
    uint32_t nCapabilities;
};

struct GPSModelRow
{
    const char* pszName; // UTF-8, with its "!" sorting marks
    int nProfile;
};

constexpr int kProfileCount = 73;
constexpr int kModelCount = 994;

extern const GPSModelProfile kProfiles[kProfileCount];
extern const GPSModelRow kRows[kModelCount];

} // namespace gpsmodels
