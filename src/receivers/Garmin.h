#pragma once
// The driver of Garmin units, the phones and apps, and the generic NMEA receiver. This version
// exchanges GPX files with them through the file dialogs; the Garmin protocol over USB or the
// serial line is not built yet, and a transfer that needs it says so.

#include "receivers/GPS.h"

class CGarmin : public CGPS
{
public:
    explicit CGarmin(CGPSReceiver* pReceiver);
    // 2, the detail saying that this version does not talk to Garmin units over USB yet.
    int GPSBeginTransaction() override;
};
