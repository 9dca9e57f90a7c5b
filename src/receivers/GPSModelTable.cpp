// The receiver model catalogue read by row index.
#include "receivers/GPSModelTable.h"

#include "receivers/GPSModelTableRows.h"

#include "afx/AfxConv.h"

#include <iterator>

namespace {

// Answers questions about a receiver model from constant tables. A row index picks a name and a
// profile number, and the profile, which several rows can share, supplies the family, limits and
// capability bits. Names take a second path: the raw text is cleaned, joined to the maker's string
// resource and compared by the search. Nothing here is modified, so calls may come in any order,
// but row indexes are used unchecked and the search's -1 must be caught by the caller first.
struct GPSManufacturerInfo
{
    uint32_t nFamily;
    UINT nNameID;
};

// GetManufacturerFamily and GetManufacturerNameID take a position in this array.
// GPS_FAMILY_GARMIN_OTHER has no row, so it gets its maker name through kGarminFamilies alone.
constexpr GPSManufacturerInfo kManufacturers[] = {
    {GPS_FAMILY_GARMIN_AUTOMOTIVE, 5983},
    {GPS_FAMILY_GARMIN_MARINE, 5984},
    {GPS_FAMILY_GARMIN_OUTDOORS, 5982},
    {GPS_FAMILY_GARMIN_AVIATION, 5985},
    {GPS_FAMILY_MAGELLAN, 1888},
    {GPS_FAMILY_LOWRANCE, 1886},
    {GPS_FAMILY_SIMRAD, 1887},
    {GPS_FAMILY_BANDG, 1910},
    {GPS_FAMILY_BRYTON, 1911},
    {GPS_FAMILY_EAGLE, 1882},
    {GPS_FAMILY_APPLE, 3037},
    {GPS_FAMILY_ANDROID, 3038},
    {GPS_FAMILY_WINDOWS, 3039},
};

constexpr UINT kGarminNameID = 1884;
constexpr uint32_t kGarminFamilies = GPS_FAMILY_GARMIN_AUTOMOTIVE | GPS_FAMILY_GARMIN_MARINE |
                                     GPS_FAMILY_GARMIN_AVIATION | GPS_FAMILY_GARMIN_OUTDOORS | GPS_FAMILY_GARMIN_OTHER;

const gpsmodels::GPSModelProfile& Profile(int i)
{
    return gpsmodels::kProfiles[gpsmodels::kRows[i].nProfile];
}

// Turns the -1 of a profile into a count that can be added to. GetMaxTracks relies on this: -1
// plus the active track must give 1, not 0.
int NoneAsZero(int nValue)
{
    return nValue == -1 ? 0 : nValue;
}

} // namespace

int GPSModelTable::GetModelCount()
{
    return gpsmodels::kModelCount;
}

int GPSModelTable::GetManufacturerCount()
{
    return static_cast<int>(std::size(kManufacturers));
}

uint32_t GPSModelTable::GetManufacturerFamily(int m)
{
    return kManufacturers[m].nFamily;
}

UINT GPSModelTable::GetManufacturerNameID(int m)
{
    return kManufacturers[m].nNameID;
}

UINT GPSModelTable::GetModelMakerNameID(int i)
{
    const uint32_t nFamily = GetFamily(i);
    // Tested before the array, whose Garmin rows hold narrower names: family 8 gives 1884 here,
    // while the loop would find 5982.
    if (nFamily & kGarminFamilies)
        return kGarminNameID;
    for (const GPSManufacturerInfo& maker : kManufacturers)
        if (maker.nFamily == nFamily)
            return maker.nNameID;
    // A family without a row, such as 64, ends here.
    return 0;
}

uint32_t GPSModelTable::GetFamily(int i)
{
    return Profile(i).nFamily;
}

CString GPSModelTable::GetRawModelName(int i)
{
    return AfxUtf8ToString(gpsmodels::kRows[i].pszName);
}

// The result is part of the display name under which receivers are stored. Changing a spelling
// here makes FindModelByName miss the keys saved with the old one.
CString GPSModelTable::GetModelName(int i)
{
    CString strName = GetRawModelName(i);
    strName.Replace(_T("!"), _T(""));
    strName.Replace(_T("dezl"), u"d\u0113zl");
    strName.Replace(_T("zumo"), u"z\u016Bmo");
    strName.Replace(_T("fenix"), u"f\u0113nix");
    return strName;
}

CString GPSModelTable::GetDisplayName(int i)
{
    CString strMaker;
    strMaker.LoadString(GetModelMakerNameID(i));
    return strMaker + _T(" ") + GetModelName(i);
}

int GPSModelTable::FindModelByName(const CString& strName)
{
    // Each pass builds a full display name, loading a string resource, so keep the result instead
    // of searching again in a loop.
    for (int i = 0; i < GetModelCount(); ++i)
        if (GetDisplayName(i) == strName)
            return i;
    return -1;
}

int GPSModelTable::GetDeviceKind(int i)
{
    return Profile(i).nDeviceKind;
}

uint32_t GPSModelTable::GetSymbolSet(int i)
{
    return Profile(i).nSymbolSet;
}

int GPSModelTable::GetNameCharacterRule(int i)
{
    return Profile(i).nNameCharacterRule;
}

int GPSModelTable::GetMaxWaypointNameLength(int i)
{
    return Profile(i).nWaypointNameLength;
}

int GPSModelTable::GetMaxCommentLength(int i)
{
    return Profile(i).nCommentLength;
}

int GPSModelTable::GetMaxRouteNameLength(int i)
{
    return Profile(i).nRouteNameLength;
}

int GPSModelTable::GetMaxTrackNameLength(int i)
{
    return Profile(i).nTrackNameLength;
}

int GPSModelTable::GetMaxWaypoints(int i)
{
    return NoneAsZero(Profile(i).nWaypoints);
}

int GPSModelTable::GetMaxGeocaches(int i)
{
    // Magellan units keep geocaches apart from waypoints, 200 of them.
    if (GetSymbolSet(i) == 0x10000)
        return 200;
    return NoneAsZero(Profile(i).nWaypoints);
}

int GPSModelTable::GetMaxRoutes(int i)
{
    return NoneAsZero(Profile(i).nRoutes);
}

int GPSModelTable::GetMaxTracks(int i)
{
    // A stored 20 becomes 21 when tracks can be sent; -1 becomes 1 with that capability and 0
    // without it.
    return NoneAsZero(Profile(i).nTracks) + (HasCapability(i, GPS_CAN_SEND_TRACKS) ? 1 : 0);
}

int GPSModelTable::GetMaxRouteWaypoints(int i)
{
    return Profile(i).nRouteWaypoints;
}

int GPSModelTable::GetMaxSavedTrackPoints(int i)
{
    return Profile(i).nSavedTrackPoints;
}

int GPSModelTable::GetMaxActiveTrackPoints(int i)
{
    return Profile(i).nActiveTrackPoints;
}

bool GPSModelTable::HasCapability(int i, uint32_t nMask)
{
    // One shared bit is enough. To require two capabilities, call this twice; a mask of 0 gives
    // false.
    return (Profile(i).nCapabilities & nMask) != 0;
}

// The array is not emptied first, so a second call on the same array adds the rates again.
void GPSModelTable::GetBaudRates(int i, CUIntArray& rates)
{
    static constexpr UINT kCommon[] = {1200, 4800, 9600, 19200, 115200};
    static constexpr UINT kWindows[] = {1200, 4800, 9600, 19200, 38400, 57600, 76800, 115200};
    const uint32_t nFamily = GetFamily(i);
    if (nFamily & kGarminFamilies) {
        rates.Add(9600);
    } else if (nFamily == GPS_FAMILY_MAGELLAN || nFamily == 64 || nFamily == GPS_FAMILY_LOWRANCE ||
               nFamily == GPS_FAMILY_EAGLE) {
        for (UINT nRate : kCommon)
            rates.Add(nRate);
    } else if (nFamily == GPS_FAMILY_WINDOWS) {
        for (UINT nRate : kWindows)
            rates.Add(nRate);
    }
}
