#pragma once
// The steps of the transfers with Garmin units over USB or a serial port. This version does
// not talk to them yet: the connect step fails first, and a bridge reached anyway answers 30.

#include "afx/afx.h"

class CDlgProgress;
class CTerraDocGPS;

int OnSendWaypoints(CTerraDocGPS* pDoc, int* pWarnings, CPtrList* pList, CDlgProgress* pProgress);
int OnSendRouteGarmin(CTerraDocGPS* pDoc, int* pWarnings, CPtrList* pList, CDlgProgress* pProgress);
int OnSendTrackGarmin(CTerraDocGPS* pDoc, int* pWarnings, CPtrList* pList, CDlgProgress* pProgress);
int OnGPSReceiveWaypointsGarmin(CTerraDocGPS* pDoc, int* pWarnings, CDlgProgress* pProgress, CPtrList* pList,
                                double dNow);
int OnGPSReceiveRoutesGarmin(CTerraDocGPS* pDoc, int* pWarnings, CDlgProgress* pProgress, CPtrList* pList, double dNow,
                             int nToken);
