#pragma once
// The steps of the transfers with Magellan units on a serial line: each asks the driver for
// one object after the other, or hands it one after the other.

#include "afx/afx.h"

class CDlgProgress;
class CTerraDocGPS;

int OnGPSReceiveWaypointsMagellan(CTerraDocGPS* pDoc, int* pWarnings, CDlgProgress* pProgress, CPtrList* pList,
                                  double dNow);
int OnGPSReceiveRoutesMagellan(CTerraDocGPS* pDoc, int* pWarnings, CDlgProgress* pProgress, CPtrList* pList,
                               double dNow, int nToken);
int OnSendWaypointsMagellan(CTerraDocGPS* pDoc, int* pWarnings, CPtrList* pList, CDlgProgress* pProgress);
int OnSendRouteMagellan(CTerraDocGPS* pDoc, int* pWarnings, CPtrList* pList, CDlgProgress* pProgress);
int OnSendTrackMagellan(CTerraDocGPS* pDoc, int* pWarnings, CPtrList* pList, CDlgProgress* pProgress);

// After a successful route step, on the document's thread: the legs the unit named are looked
// up among the document's waypoints and appended.
void AddMagellanRouteLegs(CTerraDocGPS* pDoc, CPtrList* pRoutes, int* pWarnings, int nToken);
