#include "SharedLibrary.h"

#include <gtest/gtest.h>

#include <string>

using namespace odoline;

// The fleet server's client library is loaded by name when it is first needed; a library that
// is not there says why, and a name the library does not export gives nothing.
TEST(SharedLibrary, LoadsTheClientLibraryAndSaysWhyAnotherCannotBeLoaded)
{
    TSharedLibrary libpq;
    std::string error;
    ASSERT_TRUE(libpq.Open(PostgresClientLibrary, error)) << error;
    EXPECT_NE(libpq.Symbol("PQconnectStartParams"), nullptr);
    EXPECT_EQ(libpq.Symbol("PQnoSuchFunction"), nullptr);

    TSharedLibrary missing;
    EXPECT_FALSE(missing.Open("libodoline-missing.so.9", error));
    EXPECT_NE(error.find("libodoline-missing.so.9"), std::string::npos) << error;
    EXPECT_EQ(missing.Symbol("PQconnectStartParams"), nullptr);
}
