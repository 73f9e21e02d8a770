// Sound buttons and sound uploads against the simulated sound port.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>

#include "test_app.hpp"
#include "actions/action_runner.hpp"
#include "actions/sound_playback.hpp"
#include "actions/sound_upload.hpp"
#include "platform/sim/sim_sound.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;
using Commands = std::vector<std::string>;

// Waits until the port has recorded `count` commands (the sounds' threads
// run on by themselves).
Commands wait_for_commands(const SimSound& port, std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (port.commands().size() < count && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return port.commands();
}

class SoundTest : public ::testing::Test {
protected:
    void use_port(SimSound::Options options) {
        port_ = std::make_shared<SimSound>(options);
        app_.ports.sound = port_;
    }
    void SetUp() override { use_port({}); }

    std::string file(const std::string& name, std::string_view contents = "RIFF") {
        auto path = app_.config_dir() / name;
        EXPECT_TRUE(write_file_in_place(path, contents));
        return path.string();
    }

    ActionResult play(std::string app_path) { return app_.run(play_sound_action(app_.app, app_path)); }

    TestApp app_;
    std::shared_ptr<SimSound> port_;
};

TEST_F(SoundTest, PathChecksComeBeforeThePlayer) {
    std::string bell = file("Bell.MP3");
    file("bell");
    file("bell.");
    file(".wav");
    std::filesystem::create_directory(app_.config_dir() / "clips.wav");
    auto dir = app_.config_dir().string();
    struct Case {
        std::string app_path;
        std::optional<std::string> error;
    } cases[] = {
        {"  \"" + bell + "\" ", std::nullopt},
        {dir + "/bell", "Unsupported sound file type"},
        {dir + "/bell.", "Unsupported sound file type"},
        {dir + "/.wav", "Unsupported sound file type"},
        {dir + "/missing.txt", "Unsupported sound file type"},
        {dir + "/missing.wav", "Sound file not found"},
        {dir + "/clips.wav", "Sound file not found"},
    };
    for (const auto& c : cases) {
        auto result = play(c.app_path);
        EXPECT_EQ(result ? std::nullopt : std::optional(result.error()), c.error) << c.app_path;
    }
    EXPECT_EQ(wait_for_commands(*port_, 3), (Commands{"open " + bell + " as velmora1", "play velmora1", "close velmora1"}));
}

TEST_F(SoundTest, TwoPressesPlayTwiceUnderConsecutiveAliases) {
    use_port({.play_time = 200ms});
    std::string bell = file("bell.wav");
    auto button = test_button("s", "sound");
    button.app_path = bell;
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(app_.run(run_button_action(app_.app, button)));
    ASSERT_TRUE(app_.run(run_button_action(app_.app, button)));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 200ms);  // neither waited for its sound
    auto commands = wait_for_commands(*port_, 6);
    std::sort(commands.begin(), commands.end());
    EXPECT_EQ(commands, (Commands{"close velmora1", "close velmora2", "open " + bell + " as velmora1",
                                  "open " + bell + " as velmora2", "play velmora1", "play velmora2"}));
}

TEST_F(SoundTest, OpenFailureGivesItsCodeAndNothingIsClosed) {
    use_port({.open_error = 407});
    std::string bell = file("bell.ogg");
    auto result = play(bell);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Could not open sound file (GStreamer error 407)");
    EXPECT_EQ(port_->commands(), (Commands{"open " + bell + " as velmora1"}));
}

TEST_F(SoundTest, ALateOpenFailsTheActionButStillPlays) {
    use_port({.open_delay = 300ms});
    SoundAliases aliases;
    auto result = play_sound_file(port_, aliases, "/x.wav", 20ms);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Sound player did not respond");
    EXPECT_EQ(wait_for_commands(*port_, 3), (Commands{"open /x.wav as velmora1", "play velmora1", "close velmora1"}));
}

TEST_F(SoundTest, PlayerRefusals) {
    SoundAliases aliases;
    EXPECT_EQ(play_sound_file(port_, aliases, "/a\"b.wav").error(), "Sound file path contains a quote");
    EXPECT_EQ(play_sound_file(nullptr, aliases, "/a.wav").error(), "Could not open sound file (GStreamer error 1)");
    EXPECT_TRUE(port_->commands().empty());
    EXPECT_TRUE(play_sound_file(port_, aliases, "/a.wav"));
    // The quote is refused before a name is taken; the missing player took one.
    EXPECT_EQ(wait_for_commands(*port_, 1).front(), "open /a.wav as velmora2");
}

TEST_F(SoundTest, AFailedPlayStillCloses) {
    use_port({.play_error = 308});
    EXPECT_TRUE(play(file("bell.m4a")));
    EXPECT_EQ(wait_for_commands(*port_, 3).back(), "close velmora1");
}

// Uploads: a layout with the sound button "btn_3" and the shortcut "key".
class SoundUploadTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        ASSERT_TRUE(write_file_in_place(app_.config_dir() / "layout.json", R"({"buttons": [
            {"id": "btn_3", "label": "x", "backgroundColor": "#000", "actionType": "sound"},
            {"id": "key", "label": "x", "backgroundColor": "#000", "actionType": "shortcut", "shortcutValue": "a"}]})"));
    }

    std::filesystem::path sounds() const { return app_.config_dir() / "sounds"; }

    std::vector<std::string> sound_files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(sounds())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    SoundUpload upload(std::string stored_id, std::string bytes, std::string extension = "mp3") {
        return SoundUpload{stored_id, stored_id, std::move(extension), {bytes.begin(), bytes.end()}};
    }
};

TEST_F(SoundUploadTest, StoringRemovesEarlierUploadsOfTheSameIdOnly) {
    std::filesystem::create_directories(sounds());
    for (auto name : {"btn_3-100.mp3", "btn_3-200.wav", "btn_3-x.mp3", "btn_3-5", "btn_30-1.mp3", "btn-2-1.mp3"}) {
        ASSERT_TRUE(write_file_in_place(sounds() / name, "old"));
    }
    auto stored = store_sound_upload(sounds(), upload("btn_3", "new"), 1700);
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(*stored, sounds() / "btn_3-1700.mp3");
    EXPECT_EQ(sound_files(), (std::vector<std::string>{"btn-2-1.mp3", "btn_3-1700.mp3", "btn_3-x.mp3", "btn_30-1.mp3"}));
    EXPECT_EQ(read_file(*stored), "new");

    ASSERT_TRUE(store_sound_upload(sounds(), upload("btn", "b"), 1800));
    EXPECT_TRUE(std::filesystem::exists(sounds() / "btn-2-1.mp3"));  // "2-" is not all digits up to the "."
}

TEST_F(SoundUploadTest, TheLaterOfTwoUploadsInOneMillisecondReplacesTheEarlier) {
    ASSERT_TRUE(store_sound_upload(sounds(), upload("btn_3", "first"), 42));
    ASSERT_TRUE(store_sound_upload(sounds(), upload("btn_3", "second"), 42));
    EXPECT_EQ(read_file(sounds() / "btn_3-42.mp3"), "second");
    EXPECT_EQ(sound_files(), std::vector<std::string>{"btn_3-42.mp3"});  // no staging file left
}

TEST_F(SoundUploadTest, ALinkInThePlaceOfTheFileIsReplacedNotFollowed) {
    std::filesystem::create_directories(sounds());
    auto outside = app_.config_dir() / "outside.txt";
    ASSERT_TRUE(write_file_in_place(outside, "keep"));
    std::filesystem::create_symlink(outside, sounds() / "btn_3-42.mp3");
    ASSERT_TRUE(store_sound_upload(sounds(), upload("btn_3", "sound"), 42));
    EXPECT_EQ(read_file(outside), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(sounds() / "btn_3-42.mp3"));
    EXPECT_EQ(read_file(sounds() / "btn_3-42.mp3"), "sound");
}

TEST_F(SoundUploadTest, FolderFailures) {
    ASSERT_TRUE(write_file_in_place(sounds(), "a file where the folder goes"));
    auto stored = store_sound_upload(sounds(), upload("btn_3", "x"), 1);
    ASSERT_FALSE(stored);
    EXPECT_TRUE(stored.error().starts_with("Could not create sounds folder: ")) << stored.error();

    std::filesystem::remove(sounds());
    std::filesystem::create_directories(sounds());
    chmod(sounds().c_str(), 0500);
    stored = store_sound_upload(sounds(), upload("btn_3", "x"), 1);
    chmod(sounds().c_str(), 0700);
    if (geteuid() != 0) {  // root writes anyway
        ASSERT_FALSE(stored);
        EXPECT_EQ(stored.error(), "Could not save sound file: Permission denied (os error 13)");
    }
}

TEST_F(SoundUploadTest, ImportStoresTellsTheDashboardAndPreviews) {
    app_.run(import_sound_upload(app_.app, Json{{"buttonId", "btn_3"}, {"name", "Bell.WAV"}, {"data", "UklGRg=="}}));
    auto files = sound_files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].starts_with("btn_3-") && files[0].ends_with(".wav")) << files[0];
    std::string path = (sounds() / files[0]).string();
    EXPECT_EQ(read_file(path), "RIFF");
    EXPECT_EQ(app_.shell.events(), (std::vector<std::pair<std::string, Json>>{
                                       {"sound-imported", Json{{"buttonId", "btn_3"}, {"path", path}}}}));
    EXPECT_EQ(wait_for_commands(*port_, 1).front(), "open " + path + " as velmora1");
    EXPECT_TRUE(app_.pad_messages().empty());
}

TEST_F(SoundUploadTest, ImportFailuresReachEveryPadAsToastsAndWriteNothing) {
    struct Case {
        Json payload;
        std::string toast;
    } cases[] = {
        {Json{{"buttonId", "key"}, {"name", "a.mp3"}, {"data", "QUJD"}},
         R"({"type":"toast","payload":{"buttonId":"key","error":"Sound upload is not for a sound button","kind":"error"}})"},
        {Json{{"buttonId", "btn 3"}, {"name", "a.mp3"}, {"data", "QUJD"}},
         R"({"type":"toast","payload":{"buttonId":"btn 3","error":"Sound upload is not for a sound button","kind":"error"}})"},
        {Json{{"buttonId", "btn_3"}, {"name", "a.txt"}, {"data", "QUJD"}},
         R"({"type":"toast","payload":{"buttonId":"btn_3","error":"Unsupported sound file type","kind":"error"}})"},
        {Json{{"name", "a.mp3"}, {"data", "QUJD"}},
         R"({"type":"toast","payload":{"buttonId":"","error":"Sound upload has no button id","kind":"error"}})"},
    };
    for (const auto& c : cases) {
        app_.run(import_sound_upload(app_.app, c.payload));
        EXPECT_EQ(app_.pad_messages(), std::vector<std::string>{c.toast});
    }
    EXPECT_FALSE(std::filesystem::exists(sounds()));
    EXPECT_TRUE(app_.shell.events().empty());
    EXPECT_TRUE(port_->commands().empty());
}

}  // namespace
}  // namespace vl
