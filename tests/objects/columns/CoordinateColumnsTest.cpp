/*
 * Checks which column ids count as coordinate text and which of these also give a single number,
 * by running a table of ids through both predicates.
 */
#include "objects/GeoPointObject.h"

#include <gtest/gtest.h>

namespace {

TEST(CoordinateColumns, TheCombinedTextAndTheZoneHaveNoNumber)
{
    struct Row
    {
        int nColumn;
        bool bText;
        bool bNumber;
    };
    // Rotation, symbol and the invalid id -1 must be refused by both predicates.
    const Row rows[] = {
        {COLUMN_ROTATION, false, false},
        {COLUMN_COORDINATES, true, false},
        {COLUMN_LATITUDE, true, true},
        {COLUMN_LONGITUDE, true, true},
        {COLUMN_EASTING, true, true},
        {COLUMN_NORTHING, true, true},
        {COLUMN_ZONE, true, false},
        {COLUMN_X, true, true},
        {COLUMN_Y, true, true},
        {COLUMN_SYMBOL, false, false},
        {-1, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IsCoordinateColumn(row.nColumn), row.bText) << row.nColumn;
        EXPECT_EQ(IsProjectedCoordinateColumn(row.nColumn), row.bNumber) << row.nColumn;
    }
}

} // namespace
