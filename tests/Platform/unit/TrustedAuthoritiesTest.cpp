#include <gtest/gtest.h>

#include "NuvloDeployment.h"
#include "Platform/Network/TrustedAuthorities.h"

namespace {

using nuvlo::platform::honoursExtraCAFile;

TEST(TrustedAuthorities, OnlyLocalAndTestBuildsHonourAnExtraAuthorityFromTheEnvironment) {
    EXPECT_TRUE(honoursExtraCAFile("local"));
    EXPECT_TRUE(honoursExtraCAFile("test"));
    for (const char* kind : {"live", "", "Local", "local "}) EXPECT_FALSE(honoursExtraCAFile(kind)) << kind;
    // The default build is the local deployment, which the tests themselves rely on.
    EXPECT_STREQ(nuvlo::deployment::deploymentKind, "local");
}

}  // namespace
