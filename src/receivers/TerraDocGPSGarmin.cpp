// The Garmin steps of this version: none talks to a unit yet.
#include "receivers/TerraDocGPSGarmin.h"

#include "receivers/GPS.h"

int OnSendWaypoints(CTerraDocGPS*, int*, CPtrList*, CDlgProgress*)
{
    return GPS_NOT_IMPLEMENTED;
}

int OnSendRouteGarmin(CTerraDocGPS*, int*, CPtrList*, CDlgProgress*)
{
    return GPS_NOT_IMPLEMENTED;
}

int OnSendTrackGarmin(CTerraDocGPS*, int*, CPtrList*, CDlgProgress*)
{
    return GPS_NOT_IMPLEMENTED;
}

int OnGPSReceiveWaypointsGarmin(CTerraDocGPS*, int*, CDlgProgress*, CPtrList*, double)
{
    return GPS_NOT_IMPLEMENTED;
}

int OnGPSReceiveRoutesGarmin(CTerraDocGPS*, int*, CDlgProgress*, CPtrList*, double, int)
{
    return GPS_NOT_IMPLEMENTED;
}
