/*
 * Fails when the version text that kvVersion returns is empty.
 */
#include <gtest/gtest.h>

extern const char* kvVersion();

TEST(Core, VersionIsStamped) { EXPECT_STRNE(kvVersion(), ""); }
