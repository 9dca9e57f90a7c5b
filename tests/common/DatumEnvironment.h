#pragma once
// Included by one source file of a test executable whose tests need the datum table (for
// the projections of maps and stored positions): it is built once, before the first test.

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
