#pragma once
// The column set of the waypoint list (settings section "Waypoint").

#include "columns/Column.h"

class CWaypointColumn : public CColumn
{
public:
    CWaypointColumn();
    void SetDefaultColumns() override;
};
