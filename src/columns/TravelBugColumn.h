#pragma once
// The column set of the travel bugs list (settings key "Travel Bug").

#include "columns/Column.h"

class CTravelBugColumn : public CColumn
{
public:
    CTravelBugColumn();
    // Shows name, id and the cache that holds it.
    void SetDefaultColumns() override;
};
