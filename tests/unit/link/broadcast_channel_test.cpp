#include "link/broadcast_channel.hpp"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vl {
namespace {

SharedText text(std::string value) { return std::make_shared<const std::string>(std::move(value)); }

// Everything a receiver can take now, as "text" or "lag:<n>".
std::vector<std::string> drain(BroadcastReceiver& receiver) {
    std::vector<std::string> out;
    for (;;) {
        auto got = receiver.try_receive();
        switch (got.kind) {
            case BroadcastReceive::Kind::empty: return out;
            case BroadcastReceive::Kind::closed: out.push_back("closed"); return out;
            case BroadcastReceive::Kind::lagged: out.push_back("lag:" + std::to_string(got.lost)); break;
            case BroadcastReceive::Kind::message: out.push_back(*got.text); break;
        }
    }
}

TEST(BroadcastChannel, SendWithoutSubscriberIsDropped) {
    BroadcastSender sender(4);
    EXPECT_FALSE(sender.send(text("early")));
    auto receiver = sender.subscribe({});
    EXPECT_EQ(drain(receiver), std::vector<std::string>{});
    EXPECT_TRUE(sender.send(text("a")));
    EXPECT_EQ(drain(receiver), std::vector<std::string>{"a"});
}

TEST(BroadcastChannel, SubscribersGetWhatWasSentAfterTheySubscribed) {
    BroadcastSender sender(8);
    auto first = sender.subscribe({});
    sender.send(text("a"));
    auto second = sender.subscribe({});
    sender.send(text("b"));
    EXPECT_EQ(drain(first), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(drain(second), (std::vector<std::string>{"b"}));
}

TEST(BroadcastChannel, SlowSubscriberLearnsHowManyItLostThenGetsTheKeptOnes) {
    BroadcastSender sender(3);
    auto slow = sender.subscribe({});
    for (const char* t : {"1", "2", "3", "4", "5"}) sender.send(text(t));
    EXPECT_EQ(drain(slow), (std::vector<std::string>{"lag:2", "3", "4", "5"}));
    sender.send(text("6"));
    EXPECT_EQ(drain(slow), std::vector<std::string>{"6"});
}

// Large texts are dropped for their bytes before their number runs out; the
// newest is kept whatever its size, and texts every subscriber has taken no
// longer count.
TEST(BroadcastChannel, BytesBoundTheBacklogToo) {
    BroadcastSender sender(100, 10);
    auto slow = sender.subscribe({});
    auto quick = sender.subscribe({});
    for (const char* t : {"aaaa", "bbbb", "cccc", "dddd"}) {
        sender.send(text(t));
        drain(quick);
    }
    EXPECT_EQ(drain(slow), (std::vector<std::string>{"lag:1", "bbbb", "cccc", "dddd"}));
    sender.send(text(std::string(50, 'x')));
    sender.send(text("e"));
    EXPECT_EQ(drain(slow), (std::vector<std::string>{"lag:1", "e"}));
    sender.send(text(std::string(50, 'y')));
    sender.send(text(std::string(50, 'z')));
    EXPECT_EQ(drain(slow), (std::vector<std::string>{"lag:1", std::string(50, 'z')}));
    EXPECT_EQ(drain(quick), (std::vector<std::string>{"lag:3", std::string(50, 'z')}));
    for (int i = 0; i < 20; i++) {
        sender.send(text("12345678"));
        EXPECT_EQ(drain(quick), std::vector<std::string>{"12345678"});
        EXPECT_EQ(drain(slow), std::vector<std::string>{"12345678"});
    }
}

// Skipping after a loss continues with what is sent from then on; the
// skipped texts are freed for the others' sake and counted.
TEST(BroadcastChannel, SkippingTheQueueStartsAfresh) {
    BroadcastSender sender(3);
    auto slow = sender.subscribe({});
    auto other = sender.subscribe({});
    for (const char* t : {"1", "2", "3", "4", "5"}) sender.send(text(t));
    auto got = slow.try_receive();
    ASSERT_EQ(got.kind, BroadcastReceive::Kind::lagged);
    EXPECT_EQ(got.lost, 2u);
    EXPECT_EQ(slow.skip_queued(), 3u);
    EXPECT_EQ(slow.skip_queued(), 0u);
    sender.send(text("6"));
    EXPECT_EQ(drain(slow), std::vector<std::string>{"6"});
    EXPECT_EQ(drain(other), (std::vector<std::string>{"lag:3", "4", "5", "6"}));
}

TEST(BroadcastChannel, WakersAreCalledOnSendAndWhenTheLastSenderGoes) {
    std::atomic<int> wakes{0};
    auto sender = std::make_unique<BroadcastSender>(4);
    auto receiver = sender->subscribe([&wakes] { ++wakes; });
    sender->send(text("a"));
    EXPECT_EQ(wakes, 1);
    {
        BroadcastSender clone = *sender;  // a second sender keeps it open
    }
    EXPECT_EQ(wakes, 1);
    sender.reset();
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(drain(receiver), (std::vector<std::string>{"a", "closed"}));
}

TEST(BroadcastChannel, DroppedReceiverNoLongerCounts) {
    BroadcastSender sender(4);
    {
        auto receiver = sender.subscribe({});
        EXPECT_EQ(sender.subscriber_count(), 1u);
        sender.send(text("unread"));
    }
    EXPECT_EQ(sender.subscriber_count(), 0u);
    EXPECT_FALSE(sender.send(text("nobody")));
}

TEST(BroadcastChannel, ConcurrentSendersDeliverWholeTextsInOneOrderToAll) {
    BroadcastSender sender(4096);
    auto a = sender.subscribe({});
    auto b = sender.subscribe({});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&sender, t] {
            for (int i = 0; i < 500; ++i) sender.send(text(std::to_string(t) + ":" + std::to_string(i)));
        });
    }
    for (auto& thread : threads) thread.join();
    auto got_a = drain(a);
    EXPECT_EQ(got_a.size(), 2000u);
    EXPECT_EQ(got_a, drain(b));
}

}  // namespace
}  // namespace vl
