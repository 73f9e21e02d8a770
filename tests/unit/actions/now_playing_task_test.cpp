#include <gtest/gtest.h>

#include <atomic>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "actions/media_control.hpp"
#include "actions/now_playing.hpp"
#include "audio/pc_volume_report.hpp"
#include "pad_wait.hpp"
#include "platform/sim/sim_media.hpp"
#include "util/base64.hpp"

namespace vl {
namespace {

// A PNG signature and the IHDR of a 1 x 1 picture: a cover that a pad can show.
const std::string kCover = std::string("\x89PNG\r\n\x1a\n") + std::string("\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0", 25) +
                           "crc.cover";

struct FeedFixture {
    TestApp t;
    std::atomic<std::uint64_t> subscribers{0};
    SimMedia* media = nullptr;

    FeedFixture() {
        SimMedia::Options options;
        options.art = "data:image/png;base64," + base64_encode(kCover);
        auto port = std::make_unique<SimMedia>(options);
        media = port.get();
        t.ports.media = std::move(port);
    }
    ~FeedFixture() { t.runtime.stop(); }

    std::function<std::uint64_t()> count() {
        return [this] { return subscribers.load(); };
    }
};

TEST(NowPlayingTask, SendsOnlyWhileAudioStreamsAndThePictureOnRequest) {
    FeedFixture f;
    boost::asio::co_spawn(f.t.runtime.executor(), now_playing_task(f.t.app, f.count()), boost::asio::detached);
    // Without listeners a refresh is taken and lost.
    request_now_playing_refresh(f.t.actions.now_playing);
    f.subscribers = 1;
    auto first = wait_for_pad_message(f.t, of_type("now_playing"));
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["payload"]["title"], "Track 1");
    EXPECT_EQ((*first)["payload"]["artwork"], base64_encode(kCover));
    // A refresh sends the unchanged state again, with the picture.
    request_now_playing_refresh(f.t.actions.now_playing);
    auto again = wait_for_pad_message(f.t, of_type("now_playing"));
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)["payload"], (*first)["payload"]);
}

TEST(NowPlayingTask, MediaControlReachesThePlayerAndTheNewStateFollows) {
    FeedFixture f;
    f.subscribers = 1;
    boost::asio::co_spawn(f.t.runtime.executor(), now_playing_task(f.t.app, f.count()), boost::asio::detached);
    ASSERT_TRUE(wait_for_pad_message(f.t, of_type("now_playing")));
    boost::asio::co_spawn(f.t.runtime.executor(), media_control_task(f.t.app, "next"), boost::asio::detached);
    auto next = wait_for_pad_message(f.t, of_type("now_playing"));
    ASSERT_TRUE(next);
    EXPECT_EQ((*next)["payload"]["title"], "Track 2");
    EXPECT_FALSE((*next)["payload"].contains("artwork"));  // the same cover
    EXPECT_TRUE((*next)["payload"].contains("artworkId"));
    EXPECT_EQ(f.media->commands(), std::vector<MediaCommand>{MediaCommand::next});
    EXPECT_TRUE(f.t.input.events().empty());
}

TEST(AudioStatsTask, ReportsTheVolumeWhileAudioStreamsAndItsChanges) {
    FeedFixture f;
    EndpointVolumeCells cells;
    cells.store(0.5f, false);
    f.subscribers = 1;
    boost::asio::co_spawn(f.t.runtime.executor(), audio_stats_task(f.t.app, cells, f.count()), boost::asio::detached);
    auto first = wait_for_pad_message(f.t, of_type("pc_volume"));
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["payload"], (Json{{"muted", false}, {"volume", 0.5}}));
    cells.store(0.5f, true);
    auto muted = wait_for_pad_message(f.t, of_type("pc_volume"));
    ASSERT_TRUE(muted);
    EXPECT_EQ((*muted)["payload"], (Json{{"muted", true}, {"volume", 0.5}}));
}

}  // namespace
}  // namespace vl
