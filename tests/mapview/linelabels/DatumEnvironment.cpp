// The datum table, which the view's projections need, is built once for the whole run.

#include "common/DatumFixtures.h"

#include <gtest/gtest.h>

namespace {
class DatumTableEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { AfxTestEnsureDatumTable(); }
};

[[maybe_unused]] ::testing::Environment* const g_pDatumTable =
    ::testing::AddGlobalTestEnvironment(new DatumTableEnvironment);
} // namespace
