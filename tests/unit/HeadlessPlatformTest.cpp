#include <gtest/gtest.h>

#include "tests/support/TestEngine.h"

// Reachability on the headless platform is scripted, never read from the host's interfaces: a
// machine with only loopback runs the same tests as one on a network.
TEST(HeadlessPlatform, TheNetworkIsReachableUnlessMadeOffline) {
    {
        testing_support::TestEngine online;
        EXPECT_TRUE(online.platform().networkReachable());
        for (const char* host : {"127.0.0.1", "[::1]", "localhost", "example.org"})
            EXPECT_TRUE(online.platform().hostReachable(host)) << host;
    }
    testing_support::TestEngineOptions options;
    options.offline = true;
    testing_support::TestEngine offline(options);
    EXPECT_FALSE(offline.platform().networkReachable());
    // The offline switch holds for a back end on this device too.
    for (const char* host : {"127.0.0.1", "[::1]", "localhost", "example.org"})
        EXPECT_FALSE(offline.platform().hostReachable(host)) << host;
}
