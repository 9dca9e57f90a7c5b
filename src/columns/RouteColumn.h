#pragma once
// The column set of the routes list (settings key "Route").

#include "columns/Column.h"

class CRouteColumn : public CColumn
{
public:
    CRouteColumn();
    // Shows label, type, description, name, total distance and the number of waypoints.
    void SetDefaultColumns() override;
};
