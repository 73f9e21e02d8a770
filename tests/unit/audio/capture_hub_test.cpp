#include "audio/capture_hub.hpp"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vl {
namespace {

using namespace std::chrono_literals;

// A hub over a stand-in capture thread whose behaviour each test picks.
class CaptureHubTest : public ::testing::Test {
protected:
    CaptureHubTest() : state_(nullptr, nullptr, cells_, flags_) {
        state_.request_now_playing_refresh = [this] { ++refreshes_; };
    }
    ~CaptureHubTest() override { EXPECT_TRUE(state_.wait_for_threads(5s)) << "a capture thread did not end"; }

    // A thread that reports 48000 Hz stereo, sends one chunk per `chunks`
    // request and runs until stopped.
    void use_streaming_thread() {
        state_.capture_thread_body = [this](CaptureState& s, CaptureThreadArgs args) {
            ++threads_started_;
            args.ready.set_value(CaptureFormat{48000, 2});
            while (!args.stop.wait_for(5ms)) {
                for (; pending_chunks_ > 0; --pending_chunks_) args.chunks.send(std::make_shared<const std::string>("pcm"));
            }
            clear_capture_hub(s, args.generation);
        };
    }

    std::expected<CaptureSubscription, std::string> start() { return start_capture_hub(state_, {}); }

    EndpointVolumeCells cells_;
    CoreFlags flags_;
    CaptureState state_;
    std::atomic<int> refreshes_{0};
    std::atomic<int> threads_started_{0};
    std::atomic<int> pending_chunks_{0};
    std::atomic<bool> fail_now_{false};
};

// Waits (bounded) for the next thing a receiver gets.
ChunkReceive next(ChunkReceiver& receiver) {
    for (int i = 0; i < 2000; ++i) {
        auto got = receiver.try_receive();
        if (got.kind != ChunkReceive::Kind::empty) return got;
        std::this_thread::sleep_for(1ms);
    }
    return {};
}

TEST_F(CaptureHubTest, TwoStartsAtOnceShareOneThread) {
    use_streaming_thread();
    std::optional<std::expected<CaptureSubscription, std::string>> first_result, second_result;
    std::thread first([&] { first_result.emplace(start()); });
    std::thread second([&] { second_result.emplace(start()); });
    first.join();
    second.join();
    auto& a = *first_result;
    auto& b = *second_result;
    ASSERT_TRUE(a && b);
    EXPECT_EQ(threads_started_, 1);
    EXPECT_EQ(a->generation, b->generation);
    EXPECT_EQ(audio_subscriber_count(state_), 2u);
    EXPECT_EQ(refreshes_, 2);
    EXPECT_EQ(a->sampleRate, 48000u);
    EXPECT_EQ(b->channels, 2);

    pending_chunks_ = 1;
    EXPECT_EQ(*next(a->receiver).chunk, "pcm");
    EXPECT_EQ(*next(b->receiver).chunk, "pcm");
    release_capture_hub(state_, a->generation);
    release_capture_hub(state_, b->generation);
}

TEST_F(CaptureHubTest, TheThreadStopsOnlyAfterTheLastRelease) {
    use_streaming_thread();
    std::vector<CaptureSubscription> subs;
    for (int i = 0; i < 3; ++i) subs.push_back(std::move(*start()));
    EXPECT_EQ(audio_subscriber_count(state_), 3u);
    for (std::uint64_t want : {2u, 1u}) {
        release_capture_hub(state_, subs[0].generation);
        EXPECT_EQ(audio_subscriber_count(state_), want);
        EXPECT_EQ(state_.running_threads(), 1u);
    }
    release_capture_hub(state_, subs[0].generation);
    EXPECT_EQ(audio_subscriber_count(state_), 0u);
    ASSERT_TRUE(state_.wait_for_threads(2s));
    for (auto& s : subs) EXPECT_EQ(next(s.receiver).kind, ChunkReceive::Kind::closed);
    // Further releases change nothing.
    release_capture_hub(state_, subs[0].generation);
    EXPECT_EQ(audio_subscriber_count(state_), 0u);
}

TEST_F(CaptureHubTest, AStaleGenerationChangesNothing) {
    use_streaming_thread();
    auto old_sub = start();
    std::uint64_t old_generation = old_sub->generation;
    release_capture_hub(state_, old_generation);
    ASSERT_TRUE(state_.wait_for_threads(2s));
    auto fresh = start();
    auto other = start();
    ASSERT_TRUE(fresh && other);
    EXPECT_EQ(fresh->generation, old_generation + 1);
    release_capture_hub(state_, old_generation);
    clear_capture_hub(state_, old_generation);
    EXPECT_EQ(audio_subscriber_count(state_), 2u);
    release_capture_hub(state_, fresh->generation);
    release_capture_hub(state_, fresh->generation);
}

TEST_F(CaptureHubTest, ThreadEndingByItselfClosesTheSessionsAndTheNextStartIsFresh) {
    state_.capture_thread_body = [this](CaptureState& s, CaptureThreadArgs args) {
        ++threads_started_;
        args.ready.set_value(CaptureFormat{44100, 1});
        while (!fail_now_ && !args.stop.wait_for(5ms)) {
        }
        clear_capture_hub(s, args.generation);
    };
    auto sub = start();
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->sampleRate, 44100u);
    fail_now_ = true;
    EXPECT_EQ(next(sub->receiver).kind, ChunkReceive::Kind::closed);
    EXPECT_EQ(audio_subscriber_count(state_), 0u);
    ASSERT_TRUE(state_.wait_for_threads(2s));
    fail_now_ = false;
    auto again = start();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->generation, sub->generation + 1);
    EXPECT_EQ(threads_started_, 2);
    release_capture_hub(state_, sub->generation);  // the old session ending late
    EXPECT_EQ(audio_subscriber_count(state_), 1u);
    fail_now_ = true;
}

TEST_F(CaptureHubTest, FailedStartsLeaveNoHub) {
    struct Case {
        const char* name;
        CaptureThreadBody body;
        std::string error;
    };
    const Case cases[] = {
        {"error report", [](CaptureState&, CaptureThreadArgs args) { args.ready.set_value(std::string("natv.audioNoOutput|")); },
         "natv.audioNoOutput|"},
        {"dies without report", [](CaptureState&, CaptureThreadArgs) {}, "natv.audioCapture|receiving on a closed channel"},
        {"hangs", [](CaptureState&, CaptureThreadArgs args) { args.stop.wait_for(10s); },
         "natv.audioCapture|capture start timed out"},
    };
    state_.start_timeout = 200ms;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state_.capture_thread_body = c.body;
        auto got = start();
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), c.error);
        EXPECT_EQ(audio_subscriber_count(state_), 0u);
        EXPECT_TRUE(state_.wait_for_threads(2s));  // the hung one was told to stop
    }
    EXPECT_EQ(refreshes_, 0);
    use_streaming_thread();
    auto working = start();
    ASSERT_TRUE(working);
    release_capture_hub(state_, working->generation);
}

TEST_F(CaptureHubTest, ReleaseDoesNotWaitForAStartInProgress) {
    use_streaming_thread();
    auto running = start();
    ASSERT_TRUE(running);
    release_capture_hub(state_, running->generation);
    ASSERT_TRUE(state_.wait_for_threads(2s));

    std::promise<void> go;
    auto gate = go.get_future().share();
    state_.capture_thread_body = [gate](CaptureState& s, CaptureThreadArgs args) {
        gate.wait();
        args.ready.set_value(CaptureFormat{48000, 2});
        args.stop.wait_for(10s);
        clear_capture_hub(s, args.generation);
    };
    std::optional<std::expected<CaptureSubscription, std::string>> result;
    std::thread starter([&] { result.emplace(start()); });
    while (state_.running_threads() == 0) std::this_thread::yield();
    // A session of the old capture ends while the new one starts.
    release_capture_hub(state_, running->generation);
    clear_capture_hub(state_, running->generation);
    go.set_value();
    starter.join();
    auto& pending = *result;
    ASSERT_TRUE(pending);
    EXPECT_EQ(audio_subscriber_count(state_), 1u);
    release_capture_hub(state_, pending->generation);
}

TEST_F(CaptureHubTest, ThreadEndingRightAfterItsReportLeavesNoHubBehind) {
    state_.capture_thread_body = [](CaptureState& s, CaptureThreadArgs args) {
        args.ready.set_value(CaptureFormat{48000, 2});
        clear_capture_hub(s, args.generation);
    };
    auto sub = start();
    ASSERT_TRUE(sub);
    EXPECT_EQ(next(sub->receiver).kind, ChunkReceive::Kind::closed);
    ASSERT_TRUE(state_.wait_for_threads(2s));
    EXPECT_EQ(audio_subscriber_count(state_), 0u);
}

}  // namespace
}  // namespace vl
