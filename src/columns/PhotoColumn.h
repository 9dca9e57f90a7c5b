#pragma once
// The column set of the photos list (settings key "Photo").

#include "columns/Column.h"

class CPhotoColumn : public CColumn
{
public:
    CPhotoColumn();
    // Shows every column but the exposure details (aperture, shutter, ISO and focal length).
    void SetDefaultColumns() override;
};
