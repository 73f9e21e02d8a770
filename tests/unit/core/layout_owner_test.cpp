#include <atomic>
#include <chrono>
#include <stdexcept>
#include <future>
#include <filesystem>
#include <fstream>
#include <string>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/layout_effects.hpp"
#include "core/layout_document.hpp"
#include "core/layout_file.hpp"
#include "core/layout_owner.hpp"
#include "core/layout_saves.hpp"
#include "link/envelope.hpp"
#include "temp_dir.hpp"
#include "test_app.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace fs = std::filesystem;
namespace {

class LayoutOwnerTest : public ::testing::Test {
protected:
    TempDir tmp;
    fs::path dir = tmp.path() / "config";
    fs::path file = dir / "layout.json";
    LayoutOwner owner;

    void put(const std::string& text) {
        fs::create_directories(dir);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    LayoutSnapshot now() { return owner.current(ConfigDir(dir)); }
    static std::string board_layout(const std::string& id) {
        return R"({"activeBoardId":")" + id + R"(","boards":[{"id":")" + id + R"(","pages":[{"id":"p"}]}]})";
    }
    // Asks until a call no longer opens the file: a file changed moments ago
    // is read again until its change time lies far enough back.
    void until_settled() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            auto before = owner.file_reads();
            now();
            if (owner.file_reads() == before) return;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the file never settled";
        }
    }
    // An edit that keeps the size and the modification time.
    void edit_keeping_size_and_time(const std::string& text) {
        auto stamp = fs::last_write_time(file);
        auto size = fs::file_size(file);
        put(text);
        fs::last_write_time(file, stamp);
        ASSERT_EQ(fs::file_size(file), size);
    }
};

TEST_F(LayoutOwnerTest, AnUnchangedFileIsNotOpenedAgainAndEveryEditIsSeen) {
    put(board_layout("aaa"));
    auto first = now();
    EXPECT_EQ(first->usable(), load_layout_or_default(ConfigDir(dir)));
    until_settled();
    auto reads = owner.file_reads();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(now(), first);
    EXPECT_EQ(owner.file_reads(), reads);

    edit_keeping_size_and_time(board_layout("bbb"));
    EXPECT_EQ(now()->usable()["activeBoardId"], "bbb");
    // At once again, within the same tick of the file clock.
    edit_keeping_size_and_time(board_layout("ccc"));
    EXPECT_EQ(now()->usable()["activeBoardId"], "ccc");
    until_settled();

    // The same bytes written again: read, found equal, the same view kept.
    auto kept = now();
    put(board_layout("ccc"));
    EXPECT_EQ(now(), kept);

    fs::remove(file);
    EXPECT_EQ(now()->usable()["activeBoardId"], "board_1");
    reads = owner.file_reads();
    EXPECT_EQ(now(), now());
    EXPECT_EQ(owner.file_reads(), reads);  // a missing file is nothing to open
}

TEST_F(LayoutOwnerTest, ReadErrorsAreKeptApartFromTheFallback) {
    put("{\"boards\": [");
    auto broken = now();
    EXPECT_FALSE(broken->loaded);
    EXPECT_EQ(broken->usable(), default_layout());
    EXPECT_EQ(broken->document(), nullptr);
    EXPECT_FALSE(owner.current(ConfigDir(std::unexpected(std::string("no config folder"))))->loaded);
    EXPECT_EQ(owner.current(ConfigDir(std::unexpected(std::string("no config folder"))))->loaded.error(),
              "no config folder");
}

TEST_F(LayoutOwnerTest, UpdatesReadChangeNormaliseAndSaveAndLoseNothingToEachOther) {
    put(R"({"count":0,"rows":2,"buttons":[]})");
    auto increment = [](const LayoutView& current) -> std::expected<std::optional<Json>, std::string> {
        Json next = *current.loaded;
        next["count"] = next["count"].get<int>() + 1;
        return next;
    };
    constexpr int kEach = 200;
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) ASSERT_TRUE(owner.update(ConfigDir(dir), increment));
        });
    }
    // A reader meanwhile always sees a whole, normalised layout.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(now()->loaded->contains("boards"));
    for (auto& writer : writers) writer.join();
    auto saved = parse_strict(read_file(file).value());
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["count"], 2 * kEach);
    EXPECT_EQ((*saved)["boards"][0]["id"], "board_1");  // normalised before it was written
    EXPECT_EQ(*now()->loaded, *saved);
}

TEST_F(LayoutOwnerTest, AnUpdateThatRefusesOrChangesNothingLeavesTheFileAlone) {
    put(board_layout("one"));
    auto refuse = [](const LayoutView&) -> std::expected<std::optional<Json>, std::string> {
        return std::unexpected(std::string("no"));
    };
    auto nothing = [](const LayoutView&) -> std::expected<std::optional<Json>, std::string> { return std::nullopt; };
    auto not_a_layout = [](const LayoutView&) -> std::expected<std::optional<Json>, std::string> {
        return Json::array();
    };
    EXPECT_EQ(owner.update(ConfigDir(dir), refuse).error(), "no");
    EXPECT_EQ(owner.update(ConfigDir(dir), nothing), std::nullopt);
    EXPECT_FALSE(owner.update(ConfigDir(dir), not_a_layout));
    EXPECT_EQ(read_file(file).value(), board_layout("one"));
    EXPECT_FALSE(fs::exists(dir / "layout.json.tmp"));
}

TEST_F(LayoutOwnerTest, ASaveWritesAsReceivedAndIsWhatTheNextReaderSees) {
    Json sent = parse_strict(R"({"rows":2,"buttons":[{"id":"a"}]})").value();
    auto saved = owner.replace(ConfigDir(dir), sent);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->written(), sent);
    EXPECT_EQ(read_file(file).value(), dump_pretty(sent));  // not normalised
    EXPECT_EQ(*saved->snapshot->loaded, normalize_layout(sent).value());
    EXPECT_EQ(*saved->snapshot->document(), sent);  // what the feeds read: the file's own document
    EXPECT_EQ(now(), saved->snapshot);

    // Another writer right after the save, same size: seen all the same.
    std::string other = dump_pretty(parse_strict(R"({"rows":3,"buttons":[{"id":"b"}]})").value());
    ASSERT_EQ(other.size(), dump_pretty(sent).size());
    edit_keeping_size_and_time(other);
    EXPECT_EQ(now()->usable()["buttons"][0]["id"], "b");
}

// A change of the active board's accent, as a pad makes it.
LayoutOwner::Change accent(std::string color) {
    return [color](const LayoutView& current) -> std::expected<std::optional<Json>, std::string> {
        if (!current.loaded) return std::unexpected(current.loaded.error());
        Json next = *current.loaded;
        for (auto& board : next["boards"]) {
            if (board["id"] == next["activeBoardId"]) board["accentColor"] = color;
        }
        return next;
    };
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

TEST_F(LayoutOwnerTest, TheLayoutKeptAfterASaveIsWhatAFreshReadGivesAndAHandEditRightAfterIsSeen) {
    put(board_layout("aaa"));
    auto saved = owner.update(ConfigDir(dir), accent("#111111"));
    ASSERT_TRUE(saved && *saved);
    EXPECT_EQ(now(), (*saved)->snapshot);  // not parsed again
    EXPECT_EQ(*now()->loaded, load_layout(ConfigDir(dir)).value());
    EXPECT_EQ(*now()->document(), parse_strict(read_file(file).value()).value());

    // Moments after the save: in place, the same size, the modification time set back.
    edit_keeping_size_and_time(replaced(read_file(file).value(), "#111111", "#222222"));
    EXPECT_EQ(now()->usable()["accentColor"], "#222222");
    auto again = owner.update(ConfigDir(dir), accent("#333333"));
    ASSERT_TRUE(again && *again);
    EXPECT_EQ(*(*again)->snapshot->document(), parse_strict(read_file(file).value()).value());
}

TEST_F(LayoutOwnerTest, SavesWrittenTogetherEachGetTheirOwnResultAndOneWrite) {
    put(board_layout("one"));
    auto refuse = [](const LayoutView&) -> std::expected<std::optional<Json>, std::string> {
        return std::unexpected(std::string("no"));
    };
    auto nothing = [](const LayoutView&) -> std::expected<std::optional<Json>, std::string> { return std::nullopt; };
    Json received = parse_strict(R"({"rows":2,"buttons":[{"id":"a"}]})").value();
    std::vector<LayoutOwner::Save> saves;
    saves.push_back({accent("#111111"), {}});
    saves.push_back({refuse, {}});
    saves.push_back({nothing, {}});
    saves.push_back({{}, received});
    saves.push_back({accent("#222222"), {}});
    auto writes = owner.file_writes();
    auto results = owner.save_in_order(ConfigDir(dir), std::move(saves));
    EXPECT_EQ(owner.file_writes(), writes + 1);
    ASSERT_EQ(results.size(), 5u);
    ASSERT_TRUE(results[0] && *results[0]);
    EXPECT_EQ((*results[0])->written()["accentColor"], "#111111");
    EXPECT_EQ(results[1].error(), "no");
    EXPECT_EQ(results[2], std::nullopt);
    ASSERT_TRUE(results[3] && *results[3]);
    EXPECT_EQ((*results[3])->written(), received);  // as received
    EXPECT_FALSE((*results[3])->written_normalised());
    ASSERT_TRUE(results[4] && *results[4]);
    // On top of the save before it: the received layout, normalised, with the accent.
    Json last = normalize_layout(received).value();
    last["boards"][0]["accentColor"] = "#222222";
    EXPECT_EQ((*results[4])->written(), normalize_layout(last).value());
    EXPECT_TRUE((*results[4])->written_normalised());
    EXPECT_EQ(read_file(file).value(), dump_pretty((*results[4])->written()));
    EXPECT_EQ(now(), (*results[4])->snapshot);
    EXPECT_EQ(*now()->loaded, load_layout(ConfigDir(dir)).value());

    // A write that fails fails every save that changed the layout, and one after them that found
    // nothing to change on the unwritten layout; one before them stands. The file and the view stay.
    auto before = now();
    fs::create_directories(dir / "layout.json.tmp");
    saves.clear();
    saves.push_back({nothing, {}});
    saves.push_back({accent("#333333"), {}});
    saves.push_back({refuse, {}});
    saves.push_back({{}, received});
    saves.push_back({nothing, {}});
    results = owner.save_in_order(ConfigDir(dir), std::move(saves));
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0], std::nullopt);
    EXPECT_TRUE(results[1].error().starts_with("Failed staging layout file: ")) << results[1].error();
    EXPECT_EQ(results[2].error(), "no");
    EXPECT_EQ(results[3].error(), results[1].error());
    ASSERT_FALSE(results[4]) << "a save judged on an unwritten layout stood";
    EXPECT_EQ(results[4].error(), results[1].error());
    EXPECT_EQ(now(), before);
    EXPECT_EQ(*now()->loaded, load_layout(ConfigDir(dir)).value());
}

TEST_F(LayoutOwnerTest, AReaderDoesNotWaitForAChangeUnderWay) {
    put(board_layout("one"));
    auto first = now();
    std::promise<void> release;
    std::promise<void> entered;
    auto slow = [&](const LayoutView& current) -> std::expected<std::optional<Json>, std::string> {
        entered.set_value();
        release.get_future().wait();
        return *current.loaded;
    };
    std::thread writer([&] { (void)owner.update(ConfigDir(dir), slow); });
    entered.get_future().wait();
    auto reader = std::async(std::launch::async, [&] { return now(); });
    bool answered = reader.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    writer.join();
    ASSERT_TRUE(answered) << "the reader waited for the change";
    EXPECT_EQ(*reader.get()->loaded, *first->loaded);
}

TEST(LayoutSavesTest, SavesThatComeDuringAWriteAreWrittenTogetherAndFollowedInOrder) {
    // One runtime thread: what is posted to it runs in order.
    TestApp t({.workers = 1});
    App& app = t.app;
    Json start = parse_strict(R"({"activeBoardId":"b","boards":[{"id":"b","pages":[{"id":"p"}]}]})").value();
    ASSERT_EQ(app.core.layout.save_layout(app.config_dir(), start), std::nullopt);
    std::promise<void> entered;
    std::promise<void> release;
    auto blocking = [&](const LayoutView& current) -> std::expected<std::optional<Json>, std::string> {
        entered.set_value();
        release.get_future().wait();
        return accent("#000001")(current);
    };
    auto throwing = [](const LayoutView&) -> std::expected<std::optional<Json>, std::string> {
        throw std::runtime_error("the change broke");
    };
    auto save = [&](LayoutOwner::Change change) {
        return asio::co_spawn(t.runtime.executor(), app.core.layout_saves.update(app, std::move(change), {}),
                              asio::use_future);
    };
    auto first = save(blocking);
    entered.get_future().wait();  // the writer is in the first change
    auto second = save(accent("#000002"));
    auto third = save(throwing);
    auto fourth = save(accent("#000004"));
    // Once this has run, the three saves above are waiting for the writer.
    asio::co_spawn(t.runtime.executor(), []() -> asio::awaitable<void> { co_return; }, asio::use_future).get();
    auto writes = app.core.layout.file_writes();
    release.set_value();

    ASSERT_TRUE(first.get());
    auto saved = second.get();
    ASSERT_TRUE(saved && *saved);
    EXPECT_THROW(third.get(), std::runtime_error);  // its own failure, not its batch's
    saved = fourth.get();
    ASSERT_TRUE(saved && *saved);
    EXPECT_EQ(app.core.layout.file_writes(), writes + 2);  // the first alone, the other two together
    Json file = load_layout(app.config_dir()).value();
    EXPECT_EQ(file["accentColor"], "#000004");
    EXPECT_EQ((*saved)->written(), file);
    // Every save's "sync_layout" in the order of the saves, the last being the file.
    auto sent = t.pad_messages();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NE(sent[0].find("#000001"), std::string::npos);
    EXPECT_NE(sent[1].find("#000002"), std::string::npos);
    EXPECT_EQ(sent[2], encode_ws_message("sync_layout", file));
}

TEST(LayoutSavesTest, AMessageThatCannotBeMadeBesideTheWriteIsMadeAfterItAndTheSaveStands) {
    TestApp t;
    App& app = t.app;
    std::atomic<int> renders{0};
    app.core.layout_saves.set_after_save(
        [&app, &renders](const LayoutCommit& commit) {
            if (renders++ == 0) throw std::bad_alloc();
            return sync_layout_of_save(app, commit);
        },
        after_layout_save);
    auto saved = asio::co_spawn(t.runtime.executor(),
                                app.core.layout_saves.update(app, accent("#000003"), {}), asio::use_future)
                     .get();
    ASSERT_TRUE(saved && *saved);
    Json file = load_layout(app.config_dir()).value();
    EXPECT_EQ((*saved)->written(), file);
    auto sent = t.pad_messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], encode_ws_message("sync_layout", file));
}

}  // namespace
}  // namespace vl