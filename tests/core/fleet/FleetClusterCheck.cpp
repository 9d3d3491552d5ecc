// The fleet tests need the test run's PostgreSQL cluster. A machine without one (the tests
// under Wine on a machine without PostgreSQL, or the program started outside CTest) skips them
// all, with the reason, before any test makes a database.
#include "support/PgCluster.h"

#include <gtest/gtest.h>

namespace odoline {
namespace {

class TClusterCheck : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (const std::string missing = test::TPgCluster::Missing(); !missing.empty())
            GTEST_SKIP() << missing;
    }
};

[[maybe_unused]] ::testing::Environment* const clusterCheck =
    ::testing::AddGlobalTestEnvironment(new TClusterCheck);

}  // namespace
}  // namespace odoline
