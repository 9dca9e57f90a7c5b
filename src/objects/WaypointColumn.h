#pragma once
// The column set of the waypoint list (settings section "Waypoint").

#include "lists/Column.h"

class CWaypointColumn : public CColumn
{
public:
    CWaypointColumn();
    void SetDefaultColumns() override;
};
