#include "platform/descriptor_budget.hpp"

#include <deque>
#include <optional>

#include <gtest/gtest.h>

namespace vl {
namespace {

TEST(DescriptorBudget, ConnectionsGetAllButTheReserve) {
    struct Case {
        std::size_t open_files;
        std::size_t share;
    };
    for (const Case& c : {Case{20000, 19872}, Case{1024, 896}, Case{400, 272}, Case{256, 128}, Case{255, 127},
                          Case{64, 32}}) {
        EXPECT_EQ(connection_share_of(c.open_files), c.share) << c.open_files;
    }
}

// Shares run out at the limit; past it, only the few a burst may hold while
// the connections shed for it close; each share given back makes room.
TEST(DescriptorBudget, SharesRunOutAtTheLimitAndFewBeyondIt) {
    DescriptorBudget budget(3);
    std::deque<DescriptorShare> held;
    for (int i = 0; i < 3; ++i) held.push_back(std::move(*budget.try_take()));
    EXPECT_FALSE(budget.try_take());
    for (std::size_t i = 0; i < kDescriptorOvercommit; ++i) held.push_back(std::move(*budget.take_beyond()));
    EXPECT_FALSE(budget.take_beyond());
    EXPECT_EQ(budget.in_use(), 3 + kDescriptorOvercommit);
    for (std::size_t i = 0; i < kDescriptorOvercommit; ++i) held.pop_front();
    EXPECT_EQ(budget.in_use(), 3u);
    EXPECT_FALSE(budget.try_take());
    held.pop_back();
    EXPECT_TRUE(budget.try_take());
    EXPECT_EQ(budget.in_use(), 2u) << "the share taken above went back at once";
}

}  // namespace
}  // namespace vl
