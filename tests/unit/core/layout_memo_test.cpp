#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/layout_document.hpp"
#include "core/layout_file.hpp"
#include "core/layout_memo.hpp"
#include "core/layout_owner.hpp"
#include "temp_dir.hpp"

namespace vl {
namespace fs = std::filesystem;
namespace {

class LayoutMemoTest : public ::testing::Test {
protected:
    TempDir tmp;
    fs::path dir = tmp.path() / "config";
    fs::path file = dir / "layout.json";
    LayoutOwner owner;
    std::atomic<int> renders{0};
    // Counts the renders: each one follows a parse and a normalisation.
    LayoutMemo memo{[this](const Json& layout) {
        ++renders;
        return dump_compact(layout);
    }};

    void put(const std::string& text) {
        fs::create_directories(dir);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    std::string rendered() { return *memo.rendered(owner, ConfigDir(dir)); }
    // What a fresh load gives for the file as it is, rendered the same way.
    std::string loaded_now() { return dump_compact(load_layout_or_default(ConfigDir(dir))); }
    static std::string layout_with_board(const std::string& id) {
        return R"({"activeBoardId":")" + id + R"(","boards":[{"id":")" + id + R"(","pages":[{"id":"p"}]}]})";
    }
};

TEST_F(LayoutMemoTest, SameBytesReuseTheRenderingAndNewBytesAreRenderedAgain) {
    put(layout_with_board("one"));
    auto first = memo.rendered(owner, ConfigDir(dir));
    EXPECT_EQ(*first, loaded_now());
    EXPECT_EQ(memo.rendered(owner, ConfigDir(dir)), first);  // the very same text
    // Written again with the same bytes: still nothing to redo.
    put(layout_with_board("one"));
    EXPECT_EQ(memo.rendered(owner, ConfigDir(dir)), first);
    EXPECT_EQ(renders, 1);

    put(layout_with_board("two"));
    EXPECT_EQ(rendered(), loaded_now());
    EXPECT_NE(rendered(), *first);
    EXPECT_EQ(renders, 2);
}

TEST_F(LayoutMemoTest, AnEditOfTheSameSizeAndTimeStillShows) {
    put(layout_with_board("aaa"));
    EXPECT_EQ(rendered(), loaded_now());
    auto stamp = fs::last_write_time(file);
    put(layout_with_board("bbb"));
    fs::last_write_time(file, stamp);
    ASSERT_EQ(fs::file_size(file), layout_with_board("aaa").size());
    EXPECT_NE(rendered().find(R"("activeBoardId":"bbb")"), std::string::npos);
    EXPECT_EQ(rendered(), loaded_now());
}

// Without a read only the text of what the owner last saw is handed out: a
// file that appeared, or changed, waits for a read on a thread that may block.
TEST_F(LayoutMemoTest, WithoutAReadOnlyTheTextOfTheFileAsLastSeenIsHadAtHand) {
    fs::create_directories(dir);
    EXPECT_EQ(memo.rendered_if_kept(owner, ConfigDir(dir)), nullptr);  // never read
    auto missing = memo.rendered(owner, ConfigDir(dir));
    EXPECT_EQ(memo.rendered_if_kept(owner, ConfigDir(dir)), missing);
    put(layout_with_board("new"));
    EXPECT_EQ(memo.rendered_if_kept(owner, ConfigDir(dir)), nullptr);
    EXPECT_EQ(rendered(), loaded_now());
    EXPECT_EQ(memo.rendered_if_kept(owner, ConfigDir(std::unexpected(std::string("no config folder")))), nullptr);
    EXPECT_EQ(renders, 2);
}

TEST_F(LayoutMemoTest, EveryStateOfTheFileRendersAsAFreshLoadWould) {
    struct Case {
        const char* what;
        std::optional<std::string> text;  // nullopt: no file
    };
    const std::vector<Case> cases = {
        {"no file: the normalised default", std::nullopt},
        {"a legacy layout, normalised", R"({"rows":2,"buttons":[{"id":"a"}]})"},
        {"unparsable: the plain default", R"({"boards": [)"},
        {"not normalisable: the plain default", R"({"boards":[7]})"},
        {"no file again", std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.text) {
            put(*c.text);
        } else {
            fs::remove(file);
        }
        EXPECT_EQ(rendered(), loaded_now()) << c.what;
    }
    EXPECT_EQ(rendered(), dump_compact(normalize_layout(default_layout()).value()));

    fs::create_directories(file);  // unreadable: the plain default, every time
    EXPECT_EQ(rendered(), dump_compact(default_layout()));
    EXPECT_EQ(*memo.rendered(owner, ConfigDir(std::unexpected(std::string("no config folder")))),
              dump_compact(default_layout()));
    fs::remove(file);
    put(layout_with_board("back"));
    EXPECT_EQ(rendered(), loaded_now());
}

TEST_F(LayoutMemoTest, ConcurrentReadersSeeOneOfTheSavedLayoutsWhileSavesGoOn) {
    LayoutOwner& store = owner;
    const Json saves[] = {parse_strict(layout_with_board("left")).value(),
                          parse_strict(layout_with_board("right")).value()};
    std::set<std::string> expected;
    for (const Json& layout : saves) expected.insert(dump_compact(normalize_layout(layout).value()));
    ASSERT_EQ(store.save_layout(ConfigDir(dir), saves[0]), std::nullopt);

    constexpr int kReaders = 8;
    constexpr int kReads = 300;
    std::atomic<bool> reading{true};
    std::thread writer([&] {
        for (int i = 1; reading; ++i) (void)store.save_layout(ConfigDir(dir), saves[i % 2]);
    });
    std::atomic<int> unexpected{0};
    auto read_concurrently = [&] {
        std::vector<std::thread> readers;
        for (int r = 0; r < kReaders; ++r) {
            readers.emplace_back([&] {
                for (int i = 0; i < kReads; ++i) {
                    if (!expected.contains(rendered())) ++unexpected;
                }
            });
        }
        for (auto& reader : readers) reader.join();
    };
    read_concurrently();
    reading = false;
    writer.join();
    EXPECT_EQ(unexpected, 0);

    // A burst of readers after a save of new bytes renders them once.
    const Json last = parse_strict(layout_with_board("last")).value();
    ASSERT_EQ(store.save_layout(ConfigDir(dir), last), std::nullopt);
    expected = {dump_compact(normalize_layout(last).value())};
    int before = renders;
    read_concurrently();
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(renders, before + 1);
}

}  // namespace
}  // namespace vl
