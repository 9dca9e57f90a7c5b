#pragma once
// The driver of Garmin units, the phones and apps, and the generic NMEA receiver. Garmin units
// on USB or a serial line speak the Garmin packet protocol through it: framed packets, each
// acknowledged on serial lines, the product data and protocol array that name the record
// layouts the unit uses, and record transfers announced by a count and closed by a
// transfer-complete packet.

#include "receivers/GPS.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IGarminUsbTransport;
struct GarminDeviceDescription;
class CTrackpoint;

// Results beside those of every driver.
constexpr int GPS_ERROR_USB_FAILED = 5;
constexpr int GPS_ERROR_USB_NOT_INSTALLED = 6;
constexpr int GPS_ERROR_USB_NO_DEVICE = 7;
constexpr int GPS_ERROR_REFUSED = 11;
constexpr int GPS_ERROR_BAD_PACKET = 25;

// Packet ids of the application layer.
constexpr int kGarminPidAck = 6;
constexpr int kGarminPidCommandData = 10;
constexpr int kGarminPidXferCmplt = 12;
constexpr int kGarminPidPrxWptData = 19;
constexpr int kGarminPidNak = 21;
constexpr int kGarminPidRecords = 27;
constexpr int kGarminPidRteHdr = 29;
constexpr int kGarminPidRteWptData = 30;
constexpr int kGarminPidTrkData = 34;
constexpr int kGarminPidWptData = 35;
constexpr int kGarminPidRteLnkData = 98;
constexpr int kGarminPidTrkHdr = 99;
constexpr int kGarminPidExtProductData = 248;
constexpr int kGarminPidProtocolArray = 253;
constexpr int kGarminPidProductRqst = 254;
constexpr int kGarminPidProductData = 255;
// Of the USB protocol layer (packet type 0).
constexpr int kGarminPidStartSession = 5;
constexpr int kGarminPidSessionStarted = 6;

constexpr int kGarminCommandTransferPrx = 3;
constexpr int kGarminCommandTransferRte = 4;
constexpr int kGarminCommandTransferTrk = 6;
constexpr int kGarminCommandTransferWpt = 7;

constexpr int kGarminBufferSize = 10000;
constexpr int kGarminUsbHeaderSize = 12;
constexpr BYTE kGarminDLE = 16;
constexpr BYTE kGarminETX = 3;

// One packet in memory: the id (one byte on a serial line, 16 bits on USB) and its data.
class CGarminPacket
{
public:
    CGarminPacket(int nId, int nSize, const void* pData);
    int GetId() const { return m_nId; }
    int GetSize() const { return static_cast<int>(m_data.size()); }
    const BYTE* GetData() const { return m_data.data(); }
    // The 16-bit value at the offset, 0 past the end.
    int GetWord(int nOffset) const;

private:
    int m_nId;
    std::vector<BYTE> m_data;
};

// The record layouts, as indices.
enum GarminWaypointType : int
{
    GARMIN_D100 = 0,
    GARMIN_D101,
    GARMIN_D102,
    GARMIN_D103,
    GARMIN_D104,
    GARMIN_D105,
    GARMIN_D106,
    GARMIN_D107,
    GARMIN_D108,
    GARMIN_D109,
    GARMIN_D110,
    GARMIN_D150,
    GARMIN_D151,
    GARMIN_D152,
    GARMIN_D154,
    GARMIN_D155,
    GARMIN_WAYPOINT_NONE
};
enum GarminRouteHeaderType : int
{
    GARMIN_D200 = 0,
    GARMIN_D201,
    GARMIN_D202,
    GARMIN_ROUTE_HEADER_NONE
};
enum GarminTrackHeaderType : int
{
    GARMIN_TRACK_NO_HEADER = 0,
    GARMIN_D310,
    GARMIN_D311,
    GARMIN_D312,
    GARMIN_TRACK_HEADER_NONE
};
enum GarminTrackPointType : int
{
    GARMIN_D300 = 0,
    GARMIN_D301,
    GARMIN_D302,
    GARMIN_D303,
    GARMIN_D304,
    GARMIN_TRACK_POINT_NONE
};

// The index of a waypoint D-type number; 16 for one without.
GarminWaypointType GarminWaypointTypeOfNumber(int nNumber);

// ---- Frames -------------------------------------------------------------------------------

// The serial frame of a packet (DLE, id, size, data, checksum, DLE ETX, each DLE of size, data
// and checksum doubled); empty when the data do not fit one byte of size.
std::vector<BYTE> BuildGarminSerialFrame(int nId, const BYTE* pData, int nSize);
std::vector<BYTE> BuildGarminUsbFrame(int nPacketType, int nId, const BYTE* pData, int nSize);

enum class GarminParse
{
    Complete,
    Underflow, // more bytes are needed
    Bad,
};
struct GarminFrame
{
    int nId = 0; // -1 when the frame broke off before its id
    std::vector<BYTE> data;
    size_t nLength = 0; // bytes of the frame on the wire
    bool bChecksumOk = true;
};
// A serial frame from the start of the bytes.
GarminParse ParseGarminSerialFrame(const BYTE* pBytes, size_t nCount, GarminFrame& frame);
// A USB packet from the start of the bytes; a packet type other than 20 is bad data.
GarminParse ParseGarminUsbPacket(const BYTE* pBytes, size_t nCount, GarminFrame& frame);

// ---- Records ------------------------------------------------------------------------------

// The values of one waypoint record, as the unit holds them.
struct GarminWaypointRecord
{
    std::string strName;    // ANSI bytes
    std::string strComment; // ANSI bytes
    int32_t nLatitude = 0;  // semicircles
    int32_t nLongitude = 0;
    float fAltitude = 1e25f;
    float fDepth = 1e25f;
    float fProximity = 1e25f; // metres
    float fTemperature = 1e25f;
    uint32_t nTime = 0xFFFFFFFF;
    bool bHasTime = false; // the layout carries a time
    int nSymbol = 0;       // the 16-bit GPS symbol code
    bool bHasSymbol = false;
    int nDisplay = 1; // 0 symbol only, 1 with name, 2 with comment
    bool operator==(const GarminWaypointRecord& other) const;
};
struct GarminTrackPointRecord
{
    int32_t nLatitude = 0;
    int32_t nLongitude = 0;
    uint32_t nTime = 0xFFFFFFFF;
    float fAltitude = 1e25f;
    float fDepth = 1e25f;
    float fTemperature = 1e25f;
    float fDistance = 0;
    uint8_t nHeartRate = 0;
    uint8_t nCadence = 0;
    bool bNewTrack = false;
    bool bValid = true; // D303 and D304 points may have no position
};
struct GarminRouteHeaderRecord
{
    int nNumber = 0;
    std::string strName;
};
struct GarminTrackHeaderRecord
{
    int nColorIndex = 255;
    std::string strName;
};

// The record of a waypoint in a layout; empty for the index without a layout.
std::vector<BYTE> EncodeGarminWaypoint(int nType, const GarminWaypointRecord& record);
// 0, or 25 when the size does not fit the layout (or it has none).
int DecodeGarminWaypoint(int nType, const BYTE* pData, int nSize, GarminWaypointRecord& record);
std::vector<BYTE> EncodeGarminTrackPoint(int nType, const GarminTrackPointRecord& record);
int DecodeGarminTrackPoint(int nType, const BYTE* pData, int nSize, GarminTrackPointRecord& record);
std::vector<BYTE> EncodeGarminRouteHeader(int nType, const GarminRouteHeaderRecord& record);
int DecodeGarminRouteHeader(int nType, const BYTE* pData, int nSize, GarminRouteHeaderRecord& record);
std::vector<BYTE> EncodeGarminTrackHeader(int nType, const GarminTrackHeaderRecord& record);
int DecodeGarminTrackHeader(int nType, const BYTE* pData, int nSize, GarminTrackHeaderRecord& record);
// The 54-byte link record after every D108 to D110 route point.
std::vector<BYTE> EncodeGarminRouteLink();

BYTE GetD103SymbolFromGPSCode(int16_t nCode);
int GetGPSCodeFromD103Symbol(BYTE nSymbol);
bool IsGarminFactoryWaypointName(const std::string& strName);

class CGarmin;
// The driver's conversions to objects; 0, or 25 with nothing made.
int GetWaypointFromPacket(CGarmin* pGarmin, const CGarminPacket& packet, int* pWarnings, int nSelector, double dTime,
                          bool bKeepFactory, CWaypoint** ppWaypoint);
int GetRouteFromRouteHeaderPacket(CGarmin* pGarmin, CTerraDoc* pDoc, const CGarminPacket& packet, CRoute** ppRoute);
int GetTrackFromTrackHeaderPacket(CGarmin* pGarmin, const CGarminPacket& packet, CTrack** ppTrack);
int GetTrackpointFromTrackPacket(CGarmin* pGarmin, const CGarminPacket& packet, CTrack* pTrack, bool& bNewTrack,
                                 CTrackpoint** ppPoint);
// Sets the driver's record layouts from a protocol array's entries (3 bytes each).
bool ParsePCPArray(CGarmin* pGarmin, int nCount, const BYTE* pEntries);

class CGarmin : public CGPS
{
public:
    explicit CGarmin(CGPSReceiver* pReceiver);
    ~CGarmin() override;

    // ---- Link -------------------------------------------------------------------------------
    // The frame of the connection, written whole; nothing is read back.
    bool WritePacket(const CGarminPacket& packet);
    // One packet: 0 with it, 20, 22 (nothing whole came), 23 (bytes that form no frame).
    int GetPacket(std::unique_ptr<CGarminPacket>& pPacket);
    // GetPacket while it brings nothing, until the seconds have passed.
    int GetPacketOrTimeoutNoAck(std::unique_ptr<CGarminPacket>& pPacket, int nSeconds);
    // The same, then the ACK on a serial line.
    int GetPacketAndAck(std::unique_ptr<CGarminPacket>& pPacket, int nSeconds);
    // Writes the packet and on a serial line waits for its ACK: 0, 11 NAK, 10 two stray
    // replies, 22 silence.
    int SendPacket(const CGarminPacket& packet);

    // ---- USB --------------------------------------------------------------------------------
    int ConnectUSB();
    bool DisconnectUSB();
    int GetPacketUSB(std::unique_ptr<CGarminPacket>& pPacket);
    int GetUsbMode() const { return m_nUsbMode; }
    uint32_t GetHeldCount() const { return m_nHeld; }

    // ---- Transaction ------------------------------------------------------------------------
    int GPSBeginTransaction() override;
    int GPSEndTransaction() override;
    int GPSSendNumRecords(uint16_t nCount);
    int GPSSendXferCmplt(uint16_t nCommand);
    int GetWaypointType(int nKind) const;
    int GetRouteHeaderType() const;
    int GetTrackHeaderType() const { return m_nTrackHeaderType; }
    int GetTrackPointType() const { return m_nTrackPointType; }
    int GetProductId() const { return m_nProductId; }
    int GetSoftwareVersion() const { return m_nSoftwareVersion; }
    const CString& GetProductDescription() const { return m_strProductDescription; }
    const CStringList& GetPacketLog() const { return m_packetLog; }
    bool ConnectsViaUSB() const;

    // ---- Receiving --------------------------------------------------------------------------
    int GPSBeginReceiveWaypoints() override;
    virtual int GPSBeginReceiveProximityWaypoints();
    int GPSBeginReceiveRoutes() override;
    int GPSBeginReceiveTracks();
    int GPSReceiveNumRecords(uint16_t& nCount);
    int GPSReceiveWaypoint(CWaypoint** ppWaypoint, int* pWarnings, int nIndex, double dTime) override;
    // The next record of a route transfer: a new CRoute (29), a new CWaypoint (30), or
    // nothing (98).
    int GPSReceiveRouteHeaderWaypointOrLink(CTerraDoc* pDoc, void** ppObject, int* pWarnings, int& nPacketId,
                                            double dTime);
    int GPSReceiveXferCmplt();
    int ReceiveTracks(CPtrList* pTracks, int* pWarnings, CDlgProgress* pProgress) override;
    int GPSGetProductString(CString& strProduct) override;
    bool IsSavedTrack(CTrack* pTrack) override;
    bool GPSReadFromFileInternal(CTerraDoc*, const CString&, const GPSReadOptions&, CString&) override { return false; }

    // ---- Sending ----------------------------------------------------------------------------
    int GPSSendWaypoint(CWaypoint* pWaypoint, CTerraDoc* pDoc, int nIndex, int nKind) override;
    int GPSSendRouteHeader(CTerraDoc* pDoc, CRoute* pRoute);
    int GPSSendTrackHeader(CTrack* pTrack, CTerraDoc* pDoc);
    // pTrackOrPoint is the CTrackpoint; bFlag its new-segment flag.
    int GPSSendTracks(void* pTrackOrPoint, bool bFlag) override;

    // The seconds the link's waits count; tests advance a clock of their own. Returns the
    // previous one; an empty one counts the serial clock's seconds.
    using Clock = std::function<time_t()>;
    static Clock SetClock(Clock clock);
    // The removable volumes (root, label) the USB diagnosis looks through for a unit that
    // works through its files; tests give their own.
    using VolumeLister = std::function<std::vector<std::pair<CString, CString>>()>;
    static VolumeLister SetVolumeLister(VolumeLister lister);

    friend bool ParsePCPArray(CGarmin* pGarmin, int nCount, const BYTE* pEntries);

protected:
    static time_t Now();
    // A track point left out of the received log, with its values.
    void NoteInvalidTrackpoint(const CString& strReason, const CTrackpoint& point);
    void CloseConnection();
    int GetPacketSerial(std::unique_ptr<CGarminPacket>& pPacket);
    // Reads behind the held bytes, returning as soon as some arrive (or after nFirstMs).
    int ReadMore(int nFirstMs, int& nGot);
    bool WriteBytes(const BYTE* pData, int nCount);
    void TakePacket(const GarminFrame& frame, std::unique_ptr<CGarminPacket>& pPacket);
    void DropHeld(size_t nCount);
    int DiagnoseMissingUsbDevice(DWORD dwError);
    // The texts of a record, cut to fit a serial packet.
    void FitSerialRecord(GarminWaypointRecord& record, int nType) const;
    int NotCapable(LPCTSTR lpszKind, bool bSending);
    // The command that asks the unit for one kind of data, once the port is open and the unit takes it.
    int BeginReceive(bool bCapable, LPCTSTR lpszKind, const char* pszLogName, BYTE nCommand);

    BYTE m_receiveBuffer[kGarminBufferSize] = {};
    uint32_t m_nHeld = 0;
    int m_nUsbMode = 0;
    int16_t m_nProductId = -1;
    int16_t m_nSoftwareVersion = -1;
    CString m_strProductDescription;
    int m_nWaypointType = GARMIN_WAYPOINT_NONE;
    int m_nRouteHeaderType = GARMIN_ROUTE_HEADER_NONE;
    int m_nRouteWaypointType = GARMIN_WAYPOINT_NONE;
    int m_nTrackHeaderType = GARMIN_TRACK_HEADER_NONE;
    int m_nTrackPointType = GARMIN_TRACK_POINT_NONE;
    int m_nProximityType = GARMIN_WAYPOINT_NONE;
    CStringList m_packetLog;
    // Set while GetPacketAndAck reads: a serial packet is acknowledged as soon as it is whole.
    bool m_bAckOnTake = false;
    std::unique_ptr<IGarminUsbTransport> m_pUsb;

    // ---- Units on mass storage and MTP (GarminMassStorage.cpp, GarminMTP.cpp) ------------
public:
    // A unit on MTP is handed to the MTP forms; otherwise the unit's volume is found by its
    // description and GPX files are written to, or its files read from, its folders.
    bool GPSWriteToFile(CTerraDoc* pDoc, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes, CGPSTrackList* pTracks,
                        CGPSGeocacheList* pGeocaches, CString& strError, CString& strHelpPage) override;
    bool GPSReadFromFile(CTerraDoc* pDoc, const GPSReadOptions& options, CString& strError,
                         CString& strHelpPage) override;
    virtual bool GPSSendViaMTP(CTerraDoc* pDoc, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes,
                               CGPSTrackList* pTracks, CGPSGeocacheList* pGeocaches, CString& strError,
                               CString& strHelpPage);
    virtual bool GPSReceiveViaMTP(CTerraDoc* pDoc, const GPSReadOptions& options, CString& strError,
                                  CString& strHelpPage);
    // One file for the waypoints and geocaches, one a route and one a track, each under a
    // free name (never replacing a file or writing through a link); the paths written are
    // added to pWritten. The folder must lie within strRoot (the folder itself when empty).
    bool WriteGPXFiles(const CString& strFolder, const CString& strExtension, CTerraDoc* pDoc,
                       CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes, CGPSTrackList* pTracks,
                       CGPSGeocacheList* pGeocaches, CString& strError, std::vector<CString>* pWritten = nullptr,
                       const CString& strRoot = CString());
    // The first removable volume holding Garmin/GarminDevice.xml (or under "Internal
    // Storage"): its path and the volume's root; the volumes tried as "root label, ...".
    static bool GetPathToGarminDeviceXML(CString& strPath, CString& strDrivesSearched, CString& strRoot);
    // An empty root gives the device-relative paths of a unit on MTP.
    static bool ParseGarminDeviceXML(CString strDriveRoot, CString strDescriptionPath,
                                     GarminDeviceDescription& description, CString& strError);
    // After no MTP device answered: a unit on a volume switches the receiver to files.
    bool MTPCheckIfInMassStorageMode(CString& strMessage);

private:
    // The prompt of a unit not found; true when its answer names a folder or volume label
    // that holds a description (path and root then set).
    bool ReportNotConnected(const CString& strDrivesSearched, LPCTSTR pszHelpPattern, CString& strError,
                            CString& strHelpPage, CString& strPath, CString& strRoot);
    bool FindDescription(LPCTSTR pszHelpPattern, CString& strError, CString& strHelpPage, CString& strPath,
                         CString& strRoot);
    bool ReadMassStoragePass(CTerraDoc* pDoc, const GPSReadOptions& options, double dNewerThan, CString& strError,
                             CString& strHelpPage, bool& bReadNew, bool& bSkippedOld, int& nStep);
};
