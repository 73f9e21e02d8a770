#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "link/pending_connections.hpp"

namespace vl {
namespace {

// Connections named by letter, each admitted from an address; the letters
// evicted along the way, in the order of eviction.
struct Flood {
    std::vector<std::string> evicted;
    std::vector<std::optional<PendingTicket>> tickets;

    void admit(PendingConnections& pending, const std::string& address) {
        std::string name(1, static_cast<char>('a' + tickets.size()));
        tickets.emplace_back(pending.admit(address, [this, name] { evicted.push_back(name); }));
    }
};

struct EvictionCase {
    const char* what;
    PendingLimits limits;
    std::vector<std::string> addresses;  // connection a, b, c … in admission order
    std::vector<std::string> evicted;
};

TEST(PendingConnections, TheOldestIsEvictedNeverTheNewcomer) {
    const std::vector<EvictionCase> cases = {
        {"within both bounds", {2, 4}, {"x", "y", "x", "y"}, {}},
        {"per address: the oldest of that address", {2, 9}, {"x", "y", "x", "x", "y", "y"}, {"a", "b"}},
        {"a flood from one address leaves the others alone", {2, 9}, {"y", "x", "x", "x", "x", "x"}, {"b", "c", "d"}},
        {"in total: the oldest of all", {9, 3}, {"x", "y", "z", "w", "v"}, {"a", "b"}},
        {"both: per address first, then in total", {2, 3}, {"x", "y", "y", "y", "x"}, {"b", "a"}},
        {"bounds below one count as one", {0, 0}, {"x", "y"}, {"a"}},
    };
    for (const auto& c : cases) {
        PendingConnections pending(c.limits);
        Flood flood;
        for (const auto& address : c.addresses) flood.admit(pending, address);
        EXPECT_EQ(flood.evicted, c.evicted) << c.what;
        EXPECT_EQ(pending.pending_count(), c.addresses.size() - c.evicted.size()) << c.what;
        for (std::size_t i = 0; i < flood.tickets.size(); ++i) {
            std::string name(1, static_cast<char>('a' + i));
            bool was_evicted = std::find(c.evicted.begin(), c.evicted.end(), name) != c.evicted.end();
            EXPECT_EQ(flood.tickets[i]->evicted(), was_evicted) << c.what << ", connection " << name;
        }
    }
}

TEST(PendingConnections, ALeavingConnectionMakesRoomAndIsNeverEvictedLater) {
    PendingConnections pending({2, 3});
    Flood flood;
    flood.admit(pending, "x");
    flood.admit(pending, "x");
    flood.tickets[0]->release();  // a: became a pad
    flood.tickets[1].reset();     // b: its task ended
    EXPECT_EQ(pending.pending_count(), 0u);
    flood.admit(pending, "x");
    flood.admit(pending, "x");
    EXPECT_TRUE(flood.evicted.empty());
    flood.admit(pending, "x");
    EXPECT_EQ(flood.evicted, std::vector<std::string>{"c"});
    EXPECT_FALSE(flood.tickets[0]->evicted());
    flood.tickets[2]->release();  // releasing an evicted ticket changes nothing
    EXPECT_EQ(pending.pending_count(), 2u);
}

// Settled connections (sessions under way) keep their place: the oldest
// unsettled one goes first, and with none the newcomer is refused.
TEST(PendingConnections, SettledConnectionsAreNeverEvictedTheNewcomerIsRefusedInstead) {
    PendingConnections pending({2, 3});
    Flood flood;
    flood.admit(pending, "x");  // a
    flood.tickets[0]->settle();
    flood.admit(pending, "x");  // b
    flood.admit(pending, "x");  // c: per address, b goes, not a
    EXPECT_EQ(flood.evicted, std::vector<std::string>{"b"});
    flood.tickets[2]->settle();
    flood.admit(pending, "x");  // d: only settled ones of x: refused
    EXPECT_TRUE(flood.tickets[3]->evicted());
    EXPECT_EQ(flood.evicted, std::vector<std::string>{"b"});  // a refusal calls no one
    flood.admit(pending, "y");  // e
    flood.admit(pending, "z");  // f: in total, e goes
    EXPECT_EQ(flood.evicted, (std::vector<std::string>{"b", "e"}));
    flood.tickets[5]->settle();
    flood.admit(pending, "w");  // g: all three settled: refused
    EXPECT_TRUE(flood.tickets[6]->evicted());
    EXPECT_FALSE(pending.evict_oldest());
    EXPECT_EQ(pending.pending_count(), 3u);
    flood.tickets[0]->release();
    flood.admit(pending, "w");  // h: room again
    EXPECT_FALSE(flood.tickets[7]->evicted());
    EXPECT_TRUE(pending.evict_oldest());  // h, the one not settled
    EXPECT_EQ(flood.evicted, (std::vector<std::string>{"b", "e", "h"}));
}

TEST(PendingConnections, AMovedTicketReleasesOnce) {
    PendingConnections pending({1, 1});
    std::optional<PendingTicket> first(pending.admit("x", {}));
    PendingTicket moved(std::move(*first));
    first.reset();
    EXPECT_EQ(pending.pending_count(), 1u);
    moved.release();
    EXPECT_EQ(pending.pending_count(), 0u);
}

}  // namespace
}  // namespace vl
