// The Garmin driver as far as this version goes: the file defaults of every driver.
#include "receivers/Garmin.h"

CGarmin::CGarmin(CGPSReceiver* pReceiver) : CGPS(pReceiver)
{
    SetLogging(1);
}

int CGarmin::GPSBeginTransaction()
{
    SetErrorDetail(_T("This version of the program does not yet talk to Garmin units over USB or a serial port. ")
                   _T("Set the receiver to exchange GPX files in its GPS Settings."));
    return GPS_ERROR_UNSUPPORTED_COMMAND;
}
