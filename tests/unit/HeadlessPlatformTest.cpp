#include <gtest/gtest.h>

#include "tests/support/TestEngine.h"

// Reachability on the headless platform is scripted, never read from the host's interfaces: a
// machine with only loopback runs the same tests as one on a network.
TEST(HeadlessPlatform, TheNetworkIsReachableUnlessMadeOffline) {
    {
        testing_support::TestEngine online;
        EXPECT_TRUE(online.platform().networkReachable());
    }
    testing_support::TestEngineOptions options;
    options.offline = true;
    testing_support::TestEngine offline(options);
    EXPECT_FALSE(offline.platform().networkReachable());
}
