#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/layout_document.hpp"
#include "core/layout_file.hpp"
#include "core/layout_owner.hpp"
#include "temp_dir.hpp"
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
    EXPECT_EQ(broken->document, std::nullopt);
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
    EXPECT_EQ(saved->written, sent);
    EXPECT_EQ(read_file(file).value(), dump_pretty(sent));  // not normalised
    EXPECT_EQ(*saved->snapshot->loaded, normalize_layout(sent).value());
    EXPECT_EQ(saved->snapshot->document, sent);  // what the feeds read: the file's own document
    EXPECT_EQ(now(), saved->snapshot);

    // Another writer right after the save, same size: seen all the same.
    std::string other = dump_pretty(parse_strict(R"({"rows":3,"buttons":[{"id":"b"}]})").value());
    ASSERT_EQ(other.size(), dump_pretty(sent).size());
    edit_keeping_size_and_time(other);
    EXPECT_EQ(now()->usable()["buttons"][0]["id"], "b");
}

}  // namespace
}  // namespace vl
