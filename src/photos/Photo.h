#pragma once
// The photo as the waypoints use it: a point object whose columns and location the photo
// kind answers. Waypoints write the position and the changed flag directly.

#include "objects/GeoPointObject.h"

class CPhoto : public CGeoPointObject
{
public:
    CPhoto(double dLatitude, double dLongitude, float fElevation)
        : CGeoPointObject(dLatitude, dLongitude, fElevation), m_nChanged(0)
    {
    }

    // Validates and stores the position (false with strError for an invalid one), marks
    // the geotag for writing back and tells the document.
    virtual bool SetLocation(CTerraDoc* pDoc, int nCommandHint, double dLatitude, double dLongitude,
                             CString& strError) = 0;

    // 1: the geotag is to be written back to the file.
    uint8_t m_nChanged;
};

// The photo's title column.
constexpr int COLUMN_PHOTO_TITLE = 59;
