#pragma once
// The column set of the geocache logs list (settings key "Geocache Log").

#include "columns/Column.h"

class CGeocacheLogColumn : public CColumn
{
public:
    CGeocacheLogColumn();
    // Shows type, finder, date, text and the cache's id and name.
    void SetDefaultColumns() override;
};
