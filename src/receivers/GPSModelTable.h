#pragma once
// The catalogue of receiver models: names, families, limits and capability bits, all read by
// row index. Indexes come from FindModelByName, from lists filled from the table or from a
// configured receiver, so they are valid.

#include "afx/afx.h"

#include <cstdint>

// Families (one bit per model row).
constexpr uint32_t GPS_FAMILY_GARMIN_AUTOMOTIVE = 1;
constexpr uint32_t GPS_FAMILY_GARMIN_MARINE = 2;
constexpr uint32_t GPS_FAMILY_GARMIN_AVIATION = 4;
constexpr uint32_t GPS_FAMILY_GARMIN_OUTDOORS = 8;
constexpr uint32_t GPS_FAMILY_GARMIN_OTHER = 16;
constexpr uint32_t GPS_FAMILY_MAGELLAN = 32;
constexpr uint32_t GPS_FAMILY_LOWRANCE = 128;
constexpr uint32_t GPS_FAMILY_EAGLE = 256;
constexpr uint32_t GPS_FAMILY_SIMRAD = 512;
constexpr uint32_t GPS_FAMILY_BANDG = 1024;
constexpr uint32_t GPS_FAMILY_BRYTON = 2048;
constexpr uint32_t GPS_FAMILY_APPLE = 0x10000000;
constexpr uint32_t GPS_FAMILY_ANDROID = 0x20000000;
constexpr uint32_t GPS_FAMILY_WINDOWS = 0x40000000;

// Capability bits.
constexpr uint32_t GPS_CAN_SEND_WAYPOINTS = 0x1;
constexpr uint32_t GPS_CAN_SEND_ROUTES = 0x2;
constexpr uint32_t GPS_CAN_SEND_TRACKS = 0x4;
constexpr uint32_t GPS_CAN_RECEIVE_WAYPOINTS = 0x10;
constexpr uint32_t GPS_CAN_RECEIVE_ROUTES = 0x20;
constexpr uint32_t GPS_CAN_RECEIVE_TRACKS = 0x40;
constexpr uint32_t GPS_CAN_TRANSFER_ANYTHING = 0xFF;
constexpr uint32_t GPS_CONNECTS_SERIAL = 0x1000;
constexpr uint32_t GPS_CONNECTS_GARMIN_USB = 0x2000;
constexpr uint32_t GPS_EXCHANGES_FILES = 0x4000;
constexpr uint32_t GPS_EXCHANGES_USR_FILES = 0x8000;
constexpr uint32_t GPS_CONNECTS_MTP = 0x80000;
constexpr uint32_t GPS_GPX_ON_DATA_CARD = 0x100000;
constexpr uint32_t GPS_ASKS_BASESTATION_MODE = 0x1000000;

constexpr int GPS_DEVICE_KIND_WATCH = 32;

class GPSModelTable
{
public:
    static int GetModelCount();
    static int GetManufacturerCount();
    static uint32_t GetManufacturerFamily(int m);
    static UINT GetManufacturerNameID(int m);
    // 1884 ("Garmin") for every Garmin family, else the first manufacturer row of the family.
    static UINT GetModelMakerNameID(int i);

    static uint32_t GetFamily(int i);
    static CString GetRawModelName(int i);
    // Without the "!" marks, with the makers' accented spellings.
    static CString GetModelName(int i);
    // Maker, one blank, model name: the key under which configured receivers are stored.
    static CString GetDisplayName(int i);
    // The first row whose display name equals the text exactly; -1 when none.
    static int FindModelByName(const CString& strName);

    static int GetDeviceKind(int i);
    static uint32_t GetSymbolSet(int i);
    static int GetNameCharacterRule(int i);
    static int GetMaxWaypointNameLength(int i);
    static int GetMaxCommentLength(int i);
    static int GetMaxRouteNameLength(int i);
    static int GetMaxTrackNameLength(int i);
    static int GetMaxWaypoints(int i);
    static int GetMaxGeocaches(int i);
    static int GetMaxRoutes(int i);
    // The active track counts as one more on units that can be sent tracks.
    static int GetMaxTracks(int i);
    static int GetMaxRouteWaypoints(int i);
    static int GetMaxSavedTrackPoints(int i);
    static int GetMaxActiveTrackPoints(int i);
    // True when the row's capabilities share any bit with the mask.
    static bool HasCapability(int i, uint32_t nMask);
    // Appends the family's serial speeds; nothing for families without a serial link.
    static void GetBaudRates(int i, CUIntArray& rates);
};
