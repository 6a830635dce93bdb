#include "engine/core/Log.h"

#include <gtest/gtest.h>

TEST(Log, KeepsLinesInOrderAndFeedsSinks) {
    engine::Log::setEcho(false);
    engine::Log::clearHistory();
    std::vector<std::string> seen;
    int id = engine::Log::addSink([&](std::string_view l) { seen.emplace_back(l); });
    engine::Log::line("[A] one");
    engine::Log::line("[B] two");
    engine::Log::removeSink(id);
    engine::Log::line("[C] three");
    EXPECT_EQ(seen, (std::vector<std::string>{"[A] one", "[B] two"}));
    EXPECT_EQ(engine::Log::history().size(), 3u);
    EXPECT_TRUE(engine::Log::contains("two"));
    EXPECT_FALSE(engine::Log::contains("four"));
}
