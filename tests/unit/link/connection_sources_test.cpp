#include <gtest/gtest.h>

#include "link/connection_sources.hpp"

namespace vl {
namespace {

TEST(TextQueue, APushBeyondTheLimitDropsWhatWaitsAndClosesTheQueue) {
    int wakes = 0;
    TextQueue queue([&] { ++wakes; }, 3);
    for (const char* text : {"a", "b", "c"}) EXPECT_TRUE(queue.push(text));
    EXPECT_EQ(queue.pop(), "a");
    EXPECT_TRUE(queue.push("d"));
    EXPECT_FALSE(queue.overflowed());

    EXPECT_FALSE(queue.push("e"));
    EXPECT_TRUE(queue.overflowed());
    EXPECT_EQ(wakes, 5) << "the writer is woken to see the overflow";
    EXPECT_EQ(queue.pop(), std::nullopt);
    EXPECT_FALSE(queue.push("f"));
    EXPECT_EQ(wakes, 5) << "a closed queue lets its waker go";
}

TEST(TextQueue, ClosingIsNotAnOverflow) {
    TextQueue queue([] {}, 3);
    EXPECT_TRUE(queue.push("a"));
    queue.close();
    EXPECT_FALSE(queue.push("b"));
    EXPECT_FALSE(queue.overflowed());
    EXPECT_EQ(queue.pop(), std::nullopt);
}

}  // namespace
}  // namespace vl
