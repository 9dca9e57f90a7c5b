#pragma once
// The column set of the geocaches list (settings key "Geocache").

#include "columns/Column.h"

class CGeocacheColumn : public CColumn
{
public:
    CGeocacheColumn();
    // Shows id, name, type, container, name on GPS, comment, position, placing, hint and ratings.
    void SetDefaultColumns() override;
};
