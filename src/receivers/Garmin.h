#pragma once
// The driver of Garmin units, the phones and apps, and the generic NMEA receiver. This version
// exchanges GPX files with them through the file dialogs; the Garmin protocol over USB or the
// serial line is not built yet, and a transfer that needs it says so.

#include "receivers/GPS.h"

#include <vector>

struct GarminDeviceDescription;

class CGarmin : public CGPS
{
public:
    explicit CGarmin(CGPSReceiver* pReceiver);
    // 2, the detail saying that this version does not talk to Garmin units over USB yet.
    int GPSBeginTransaction() override;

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
    // free name (never replacing a file); the paths written are added to pWritten.
    bool WriteGPXFiles(const CString& strFolder, const CString& strExtension, CTerraDoc* pDoc,
                       CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes, CGPSTrackList* pTracks,
                       CGPSGeocacheList* pGeocaches, CString& strError, std::vector<CString>* pWritten = nullptr);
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
