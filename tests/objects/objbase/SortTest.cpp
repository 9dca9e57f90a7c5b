/*
 * Tests the sort wrappers of shapes and notes: each wraps an object with a column, and Compare
 * tells whether it sorts after its argument.
 */
#include "ObjectDoubles.h"
#include "common/TestSupport.h"

#include "document/Sort.h"
#include "objects/Shape.h"

class SortTest : public ObjectTest
{};

TEST_F(SortTest, ShapesSortByTheirLabelTextWithoutCase)
{
    CShape alpha(_T(""), _T("Alpha"), _T(""), 0), beta(_T(""), _T("beta"), _T(""), 0),
        beta2(_T(""), _T("BETA"), _T(""), 0);
    CSortShape a(nullptr, &alpha, COLUMN_LABEL), b(nullptr, &beta, COLUMN_LABEL), b2(nullptr, &beta2, COLUMN_LABEL);
    EXPECT_TRUE(b.Compare(a));
    EXPECT_FALSE(a.Compare(b));
    EXPECT_FALSE(b.Compare(b2)); // equal texts do not sort after each other
    EXPECT_FALSE(b2.Compare(b));
}

TEST_F(SortTest, NoColumnIsNeverASortColumn)
{
    CShape shape(_T(""), _T("A"), _T(""), 0);
    // The constructor itself throws, and each of the two attempts files one report, hence the
    // count of 2 below.
    EXPECT_AFX_THROW(CSortShape(nullptr, &shape, COLUMN_NONE), CInternalErrorException*);
    CNote note(1, 1);
    EXPECT_AFX_THROW(CSortNote(&note, nullptr, COLUMN_NONE, 0, 0), CInternalErrorException*);
    EXPECT_EQ(2u, reports.size());
}
