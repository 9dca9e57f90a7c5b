// The records a Garmin unit sends, in every layout: the first byte picks the layout, the rest
// is the record. A record read is written again and must read the same.

#include "FuzzSupport.h"

#include "receivers/Garmin.h"

#include <cstring>

namespace {

bool Same(float a, float b)
{
    return std::memcmp(&a, &b, 4) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    if (size < 1)
        return 0;
    const int nChoice = data[0];
    const BYTE* pRecord = data + 1;
    const int nSize = static_cast<int>(size - 1);
    switch (nChoice % 4) {
    case 0: {
        const int nType = (nChoice / 4) % 17;
        GarminWaypointRecord r;
        if (DecodeGarminWaypoint(nType, pRecord, nSize, r) != GPS_OK)
            break;
        // The other sizes of D103 read as other layouts; the aviation layouts write no proximity.
        if (nType == GARMIN_D103 && nSize != 60)
            break;
        if (nType >= GARMIN_D151)
            r.fProximity = 0.0f;
        const std::vector<BYTE> built = EncodeGarminWaypoint(nType, r);
        FuzzCheck(!built.empty());
        GarminWaypointRecord again;
        // Long texts make a record larger than a unit sends: not read again.
        if (DecodeGarminWaypoint(nType, built.data(), static_cast<int>(built.size()), again) != GPS_OK)
            break;
        FuzzCheck(again == r);
        break;
    }
    case 1: {
        const int nType = (nChoice / 4) % 6;
        GarminTrackPointRecord r;
        if (DecodeGarminTrackPoint(nType, pRecord, nSize, r) != GPS_OK)
            break;
        const std::vector<BYTE> built = EncodeGarminTrackPoint(nType, r);
        GarminTrackPointRecord again;
        FuzzCheck(DecodeGarminTrackPoint(nType, built.data(), static_cast<int>(built.size()), again) == GPS_OK);
        FuzzCheck(again.nLatitude == r.nLatitude && again.nLongitude == r.nLongitude && again.nTime == r.nTime &&
                  Same(again.fAltitude, r.fAltitude) && Same(again.fDepth, r.fDepth) &&
                  Same(again.fTemperature, r.fTemperature) && again.nHeartRate == r.nHeartRate &&
                  again.bNewTrack == r.bNewTrack && again.bValid == r.bValid);
        break;
    }
    case 2: {
        const int nType = (nChoice / 4) % 4;
        GarminRouteHeaderRecord r;
        if (DecodeGarminRouteHeader(nType, pRecord, nSize, r) != GPS_OK)
            break;
        const std::vector<BYTE> built = EncodeGarminRouteHeader(nType, r);
        GarminRouteHeaderRecord again;
        FuzzCheck(DecodeGarminRouteHeader(nType, built.data(), static_cast<int>(built.size()), again) == GPS_OK);
        FuzzCheck(again.nNumber == r.nNumber && again.strName == r.strName.substr(0, 20));
        break;
    }
    default: {
        const int nType = (nChoice / 4) % 5;
        GarminTrackHeaderRecord r;
        if (DecodeGarminTrackHeader(nType, pRecord, nSize, r) != GPS_OK)
            break;
        const std::vector<BYTE> built = EncodeGarminTrackHeader(nType, r);
        GarminTrackHeaderRecord again;
        FuzzCheck(DecodeGarminTrackHeader(nType, built.data(), static_cast<int>(built.size()), again) == GPS_OK);
        FuzzCheck(again.nColorIndex == (r.nColorIndex & 0xFF) && again.strName == r.strName);
        break;
    }
    }
    return 0;
}
