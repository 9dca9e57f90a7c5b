#pragma once
// The transfer steps with Garmin units over USB or a serial port: the record count, one record
// per object and the transfer-complete packet, driven through the current Garmin driver.

#include "afx/afx.h"

class CDlgProgress;
class CTerraDocGPS;

int OnSendWaypoints(CTerraDocGPS* pDoc, int* pWarnings, CPtrList* pList, CDlgProgress* pProgress);
int OnSendRouteGarmin(CTerraDocGPS* pDoc, int* pWarnings, CPtrList* pList, CDlgProgress* pProgress);
int OnSendTrackGarmin(CTerraDocGPS* pDoc, int* pWarnings, CPtrList* pList, CDlgProgress* pProgress);
int OnGPSReceiveWaypointsGarmin(CTerraDocGPS* pDoc, int* pWarnings, CDlgProgress* pProgress, CPtrList* pList,
                                double dNow);
// The routes go into the list; their points wait for AddGarminRoutePoints, since the step runs
// on a worker while the views may read the document.
int OnGPSReceiveRoutesGarmin(CTerraDocGPS* pDoc, int* pWarnings, CDlgProgress* pProgress, CPtrList* pList, double dNow,
                             int nToken);
// On the user-interface thread after a route step: the collected points become the routes'
// legs, each a document waypoint found or added. Discard drops them (a failed step).
void AddGarminRoutePoints(CTerraDocGPS* pDoc, int nToken);
void DiscardGarminRoutePoints();
