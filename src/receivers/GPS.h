#pragma once
// The receiver driver as the data objects use it: the name and comment rules of the
// current receiver model. The application holds the current driver (null when no
// receiver is set up).

#include "afx/afx.h"

class CGPS
{
public:
    virtual ~CGPS() = default;

    // The name as the model's waypoint-name rule makes it (length and character set).
    virtual void ConvertWaypointName(CString& strOut, const CString& strName) = 0;
    virtual void ConvertComment(CString& strOut, const CString& strComment) = 0;
    // The name the model would give a route or track: shortened to its name length and
    // filtered by its character rule.
    virtual void ConvertTrackName(CString& strOut, const CString& strName) = 0;
};

// The application's current driver; null without an application or a receiver.
CGPS* GetCurrentGPS();
