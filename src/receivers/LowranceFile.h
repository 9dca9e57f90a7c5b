#pragma once
// Lowrance, Eagle, Simrad and B&G units exchange USR data files on their cards: versions 1 to
// 6 are read, 2 and 4 written. A file is read whole into plain records first; only a file
// read without fault reaches the document.

#include "receivers/GPS.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CFile;
class CTextFileWrite;

struct USRWaypoint
{
    double dLatitude = 0;
    double dLongitude = 0;
    double dElevation = 1e25;
    double dTime = 1e25;
    double dDepth = 1e25;
    double dProximity = 1e25; // radians
    int32_t nSymbol = -1;
    bool bSymbolKnown = true;
    int nSymbolCode = 0;
    bool bSymbolOnly = false;
    CString strName;
    CString strComment;
    int64_t nLinkId = 0;
    int64_t nFirstLinkId = 0;
    bool bIcon = false;
};

struct USRTrackPoint
{
    double dLatitude = 0;
    double dLongitude = 0;
    double dElevation = 1e25;
    double dTime = 1e25;
    double dTemperature = 1e25;
    double dDepth = 1e25;
    bool bNewSegment = false;
};

struct USRTrack
{
    CString strName;
    CString strDescription;
    int32_t nColor = 0xF1F0F1;
    std::vector<USRTrackPoint> points;
};

struct USRRoute
{
    CString strName;
    std::vector<USRWaypoint> points;
};

struct USRContents
{
    int nMajor = 0;
    int nMinor = 0;
    std::vector<USRWaypoint> waypoints;
    std::vector<USRRoute> routes;
    std::vector<USRWaypoint> icons;
    std::vector<USRTrack> tracks;
    // The first invalid trail point position, told once per file.
    CString strPositionReport;
    // Where a damaged file stopped making sense, for the failure report.
    int nWaypoint = 0, nWaypointCount = 0, nRoute = 0, nRouteCount = 0, nIcon = 0, nIconCount = 0, nTrack = 0,
        nTrackCount = 0, nPoint = 0;
};

enum class EUSRRead
{
    Read,
    Refused, // a version this program does not read: strError tells
    Damaged,
};

// Reads the bytes of a USR file. Without icons the USR 2/3 icon section is taken as absent
// (version 3.0 files that lack it). Symbol codes are looked up in the registry when there is
// one. With a dump file, the header fields and counts are written to it as they are read.
EUSRRead ReadUSRContents(const std::string& bytes, bool bNoIcons, USRContents& contents, CString& strError,
                         CTextFileWrite* pDump = nullptr);

// No unit writes a USR file this large: a larger one is refused before it is read.
constexpr uint64_t kMostUSRFileBytes = 64ull * 1024 * 1024;
// The bytes of an open USR file; false with the reason, naming the file and its size, for a
// file above the bound.
bool ReadUSRFileBytes(CFile& file, std::string& bytes, CString& strError);

// The document's waypoints by place, in the document's order: answers what a walk of the
// list answers (the first waypoint within the tolerance in latitude and longitude whose GPS
// name agrees with the probe's over the shorter length) without walking it.
class CUSRWaypointIndex
{
public:
    // With room for nMore waypoints to be added.
    explicit CUSRWaypointIndex(const CGPSWaypointList* pList, size_t nMore = 0);
    CWaypoint* Find(const CWaypoint& probe, double dTolerance) const;
    // A waypoint appended to the end of the list.
    void Add(CWaypoint* pWaypoint);
    // A waypoint of the index whose place or name has changed.
    void Update(CWaypoint* pWaypoint);

private:
    struct Entry
    {
        CWaypoint* pWaypoint;
        CString strName;
        bool bInCell;
        int64_t nLatCell;
        int64_t nLonCell;
    };
    static bool CellOf(double dLatitude, double dLongitude, int64_t& nLatCell, int64_t& nLonCell);
    static uint64_t CellKey(int64_t nLatCell, int64_t nLonCell);
    void Place(size_t nEntry);
    void Unplace(size_t nEntry);

    std::vector<Entry> m_entries;
    std::unordered_map<const CWaypoint*, size_t> m_byWaypoint;
    std::unordered_map<uint64_t, std::vector<size_t>> m_cells;
    // Entries whose place has no cell (far beyond the globe or not a number).
    std::vector<size_t> m_outside;
};

// The bytes of a USR file of major version 2 or 4 for the lists (geocaches first); which
// limits cut what is listed in the warnings, last exceeded last.
struct USRWriteLimits
{
    int nWaypoints = 1000;
    int nRoutes = 99;
    int nTracks = 11;
    int nRouteWaypoints = 99;
    int nTrackPoints = 9999;
    uint32_t nSymbolSet = 0;
};
// Names and comments longer than the format holds (3,999 bytes in a USR 2 file, 39,999
// characters in a USR 4 file) are shortened to fit; the objects concerned go to pShortened.
std::string BuildUSRFile(CTerraDoc* pDoc, int nMajor, const USRWriteLimits& limits, CGPSWaypointList* pWaypoints,
                         CGPSRouteList* pRoutes, CGPSTrackList* pTracks, CGPSGeocacheList* pGeocaches,
                         std::vector<UINT>& exceededMessages, std::vector<CString>& droppedRoutes,
                         std::vector<CString>* pShortened = nullptr);

class CLowranceFileUSR : public CGPS
{
public:
    explicit CLowranceFileUSR(CGPSReceiver* pReceiver);

    bool GPSWriteToFile(CTerraDoc* pDoc, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes, CGPSTrackList* pTracks,
                        CGPSGeocacheList* pGeocaches, CString& strError, CString& strErrorDetails) override;
    bool GPSReadFromFile(CTerraDoc* pDoc, const GPSReadOptions& options, CString& strError,
                         CString& strErrorDetails) override;
    // One file into the document within the open transaction; false, the document as it was,
    // for a refused file (strError tells) or a damaged one (reported here).
    bool GPSReadFromFileInternal(CTerraDoc* pDoc, const CString& strPath, const GPSReadOptions& options,
                                 CString& strError) override;
    // The same from an open file; with a dump file, what is read is described in it.
    bool GPSReadFromFileInternal(CTerraDoc* pDoc, CFile& file, const GPSReadOptions& options, CTextFileWrite* pDump,
                                 CString& strError);
    // Every track of a USR file is a saved track.
    bool IsSavedTrack(CTrack*) override { return true; }

    // Writes the file at the path (through a temporary file beside it); false, the old file
    // as it was, when it cannot be written. The warning box names what did not fit.
    bool StoreUSR(CTerraDoc* pDoc, const CString& strPath, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes,
                  CGPSTrackList* pTracks, CGPSGeocacheList* pGeocaches, CString& strError);

    int GetFileMajorVersion() const;
    // Routes of the last send that the file could not hold: not sent.
    int GetRoutesNotSent() const { return m_nRoutesNotSent; }

private:
    // The file's contents are made whole, then handed to the document; the bytes are given
    // up before the hand-over.
    bool AddUSRContents(CTerraDoc* pDoc, const CString& strPath, std::string& bytes, const GPSReadOptions& options,
                        CTextFileWrite* pDump, CString& strError);

    uint32_t m_nSymbolSet = 0;
    int m_nRoutesNotSent = 0;
};

// The support sentence of the USR messages: " to <address>" or, without one, " to the
// program's support".
CString USRSupportAddress();
