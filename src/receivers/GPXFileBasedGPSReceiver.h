#pragma once
// Receivers that keep GPX or FIT files on their storage: sending writes a file the user names,
// receiving reads each file the user picks. No connection, no transaction.

#include "receivers/GPS.h"

class CGPXFileBasedGPSReceiver : public CGPS
{
public:
    explicit CGPXFileBasedGPSReceiver(CGPSReceiver* pReceiver) : CGPS(pReceiver) {}
    bool GPSWriteToFile(CTerraDoc* pDoc, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes, CGPSTrackList* pTracks,
                        CGPSGeocacheList* pGeocaches, CString& strError, CString& strErrorDetails) override;
    bool GPSReadFromFile(CTerraDoc* pDoc, const GPSReadOptions& options, CString& strError,
                         CString& strErrorDetails) override;
    // Garmin models with saved tracks keep every track but those named "active" as saved.
    bool IsSavedTrack(CTrack* pTrack) override;
};

class CFITFileBasedGPSReceiver : public CGPS
{
public:
    explicit CFITFileBasedGPSReceiver(CGPSReceiver* pReceiver) : CGPS(pReceiver) {}
    // Writing FIT files is not offered: fails with a text that says so, writing nothing.
    bool GPSWriteToFile(CTerraDoc* pDoc, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes, CGPSTrackList* pTracks,
                        CGPSGeocacheList* pGeocaches, CString& strError, CString& strErrorDetails) override;
    bool GPSReadFromFile(CTerraDoc* pDoc, const GPSReadOptions& options, CString& strError,
                         CString& strErrorDetails) override;
};

// The chosen files of an open dialog for the receiver's files (GPX or FIT), in the dialog's
// order; false when the user cancelled.
bool ChooseReceiverFiles(LPCTSTR lpszFilter, LPCTSTR lpszTitle, std::vector<CString>& paths);
