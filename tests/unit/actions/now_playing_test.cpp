#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "actions/media_control.hpp"
#include "actions/now_playing.hpp"
#include "platform/sim/sim_input.hpp"
#include "platform/sim/sim_media.hpp"

namespace vl {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

MediaProperties track(std::string title, bool playing, std::optional<std::string> art) {
    MediaProperties state{std::move(title), "Artist", "Album", playing, std::nullopt};
    if (art) state.artwork = bytes(*art);
    return state;
}

// One poll: the state and whether a refresh was asked for.
struct Poll {
    MediaProperties state;
    bool force = false;
};

// "-" nothing sent, "S" sent without the picture, "A" sent with it.
std::string run_polls(const std::vector<Poll>& polls) {
    NowPlayingRules rules;
    std::string out;
    for (const auto& poll : polls) {
        auto message = rules.poll(poll.state, poll.force);
        out += !message ? '-' : message->payload.contains("artwork") ? 'A' : 'S';
    }
    return out;
}

std::vector<Poll> repeat(const Poll& poll, int count) { return std::vector<Poll>(count, poll); }

std::vector<Poll> operator+(std::vector<Poll> a, const std::vector<Poll>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(NowPlayingRules, ChangesAndHeartbeatsOverSequencesOfPolls) {
    const Poll a{track("A", true, "png-1")};
    const Poll a_paused{track("A", false, "png-1")};
    const Poll a_forced{track("A", true, "png-1"), true};
    const Poll b_new_cover{track("B", true, "png-2")};
    const Poll b_same_cover{track("B", true, "png-1")};
    const Poll a_no_art{track("A", true, std::nullopt)};
    const Poll nothing{MediaProperties{}};
    struct Case {
        const char* name;
        std::vector<Poll> polls;
        std::string expected;
    } cases[] = {
        {"first poll sends the picture, then every tenth poll without it", repeat(a, 21), "A---------S---------S"},
        {"a refresh sends the picture again and restarts the count", repeat(a, 4) + std::vector{a_forced} + repeat(a, 10),
         "A---A---------S"},
        {"pausing changes only playing", repeat(a, 3) + repeat(a_paused, 2), "A--S-"},
        {"a new track with a new cover sends the picture once", repeat(a, 2) + repeat(b_new_cover, 11),
         "A-A---------S"},
        {"a new title under the same cover sends no picture", repeat(a, 2) + repeat(b_same_cover, 2), "A-S-"},
        {"losing the picture sends the state without one", repeat(a, 2) + repeat(a_no_art, 2), "A-S-"},
        {"nothing playing is sent once and then every tenth poll", repeat(nothing, 11), "S---------S"},
    };
    for (const auto& c : cases) EXPECT_EQ(run_polls(c.polls), c.expected) << c.name;
}

TEST(NowPlayingRules, ForgettingMakesTheNextPollSendThePicture) {
    NowPlayingRules rules;
    auto state = track("A", true, "png-1");
    ASSERT_TRUE(rules.poll(state, false));
    EXPECT_FALSE(rules.poll(state, false));
    rules.forget();
    auto again = rules.poll(state, false);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->artwork_changed);
    EXPECT_TRUE(again->payload.contains("artwork"));
}

TEST(NowPlayingPayload, KeysInOrderWithTheArtworkIdAlwaysAndThePictureOnRequest) {
    auto state = track("Song", true, "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(now_playing_payload(state, true).dump(),
              R"({"album":"Album","artist":"Artist","artwork":"iVBORw0KGgo=","artworkId":"86b322c8dde2bcc0",)"
              R"("playing":true,"title":"Song"})");
    EXPECT_EQ(now_playing_payload(state, false).dump(),
              R"({"album":"Album","artist":"Artist","artworkId":"86b322c8dde2bcc0","playing":true,"title":"Song"})");
    EXPECT_EQ(now_playing_payload(MediaProperties{}, true).dump(),
              R"({"album":"","artist":"","playing":false,"title":""})");
}

// Expected ids from CPython's own SipHash-1-3 (hash() of the same bytes with
// PYTHONHASHSEED=0, whose keys are zero).
TEST(NowPlayingPayload, ArtworkIdHashesTheLengthThenTheBytes) {
    std::vector<std::uint8_t> long_picture;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 256; ++i) long_picture.push_back(static_cast<std::uint8_t>(i));
    }
    EXPECT_EQ(artwork_id({}), "bd60acb658c79e45");
    EXPECT_EQ(artwork_id(bytes("\x89PNG\r\n\x1a\n")), "86b322c8dde2bcc0");
    EXPECT_EQ(artwork_id(long_picture), "fbf3cb08b6532f64");
}

TEST(QueryNowPlaying, ABlankTitleCountsAsNoSession) {
    struct Case {
        std::vector<std::string> titles;
        bool session;
    } cases[] = {{{"Song"}, true}, {{" \t "}, false}, {{}, false}};
    for (const auto& c : cases) {
        SimMedia::Options options;
        options.titles = c.titles;
        SimMedia media(options);
        EXPECT_EQ(query_now_playing(media).has_value(), c.session) << c.titles.size();
    }
}

TEST(ControlMediaSession, SessionCommandsElseTheMediaKey) {
    struct Case {
        const char* action;
        bool player_controls;
        bool session;
        std::size_t session_commands;
        std::size_t keys;
        std::optional<std::string> error;
    } cases[] = {
        {"play_pause", true, true, 1, 0, std::nullopt},
        {"next", true, true, 1, 0, std::nullopt},
        {"prev", true, true, 1, 0, std::nullopt},
        {"next", false, true, 1, 1, std::nullopt},    // the player refuses: the key
        {"play_pause", true, false, 1, 1, std::nullopt},  // no session: the key
        {"mute", true, true, 0, 1, std::nullopt},     // no session command for it
        {"stop", true, true, 0, 0, "Unsupported media key: stop"},
    };
    for (const auto& c : cases) {
        SimMedia::Options options;
        options.control = c.player_controls;
        if (!c.session) options.titles.clear();
        SimMedia media(options);
        SimInput input;
        InputState state(input);
        auto result = control_media_session(media, state, c.action);
        EXPECT_EQ(result.has_value(), !c.error) << c.action;
        if (c.error) {
            EXPECT_EQ(result.error(), *c.error);
        }
        EXPECT_EQ(media.commands().size(), c.session_commands) << c.action;
        EXPECT_EQ(input.events().size(), c.keys * 2) << c.action;  // down and up
    }
}

TEST(SimMedia, CommandsMoveThroughTheScript) {
    SimMedia media;
    ASSERT_TRUE(media.control_current_session(MediaCommand::next));
    EXPECT_EQ(media.current_session()->title, "Track 2");
    ASSERT_TRUE(media.control_current_session(MediaCommand::prev));
    ASSERT_TRUE(media.control_current_session(MediaCommand::prev));
    EXPECT_EQ(media.current_session()->title, "Track 3");
    ASSERT_TRUE(media.control_current_session(MediaCommand::play_pause));
    EXPECT_FALSE(media.current_session()->playing);
    auto knobs = SimMedia::options_from_knobs("titles=One,Two;playing=0;control=0;artist=X");
    ASSERT_TRUE(knobs);
    EXPECT_EQ(knobs->titles, (std::vector<std::string>{"One", "Two"}));
    EXPECT_FALSE(knobs->playing);
    EXPECT_FALSE(SimMedia::options_from_knobs("volume=1"));
}

}  // namespace
}  // namespace vl
