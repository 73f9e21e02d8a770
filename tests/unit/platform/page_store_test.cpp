// The page's storage that the companion keeps for the dashboard.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shell/page_store.hpp"
#include "temp_dir.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

TEST(PageStorageChanges, AppliedOrRefusedWhole) {
    struct Case {
        const char* what;
        const char* changes;
        const char* after;  // nullptr: refused, the items unchanged
    } cases[] = {
        {"set and replace", R"({"set":{"a":"2","c":"3"}})", R"({"a":"2","b":"1","c":"3"})"},
        {"remove, missing keys too", R"({"remove":["a","zzz"]})", R"({"b":"1"})"},
        {"removals before sets", R"({"remove":["a"],"set":{"a":"9"}})", R"({"a":"9","b":"1"})"},
        {"nothing", R"({})", R"({"a":"1","b":"1"})"},
        {"a value that is no text", R"({"set":{"a":2}})", nullptr},
        {"set of another shape", R"({"set":["a"]})", nullptr},
        {"remove of another shape", R"({"remove":"a"})", nullptr},
        {"a key to remove that is no text", R"({"remove":["b",1]})", nullptr},
        {"not an object", R"(["a"])", nullptr},
        // Written only while another page has not written first.
        {"expectations that hold", R"({"expect":{"a":"1","c":null},"set":{"a":"2"}})", R"({"a":"2","b":"1"})"},
        {"a text that changed meanwhile", R"({"expect":{"a":"0"},"set":{"a":"2"}})", nullptr},
        {"a key that appeared meanwhile", R"({"expect":{"b":null},"remove":["a"]})", nullptr},
        {"a key that went meanwhile", R"({"expect":{"c":"1"},"set":{"a":"2"}})", nullptr},
        {"an expectation of another shape", R"({"expect":{"a":1},"set":{"a":"2"}})", nullptr},
    };
    for (const auto& c : cases) {
        Json items = Json::parse(R"({"a":"1","b":"1"})");
        auto applied = apply_page_storage_changes(items, Json::parse(c.changes));
        EXPECT_EQ(applied.has_value(), c.after != nullptr) << c.what;
        EXPECT_EQ(items, Json::parse(c.after ? c.after : R"({"a":"1","b":"1"})")) << c.what;
    }
    Json items = Json::parse(R"({"a":"1"})");
    EXPECT_EQ(apply_page_storage_changes(items, Json::parse(R"({"expect":{"a":"0"}})")).error(),
              kPageStorageChangedMeanwhile)
        << "the page tells another page's write by this text";
}

class PageStoreTest : public testing::Test {
protected:
    std::filesystem::path file() const { return temp_.path() / "data" / std::string(kPageStoreFileName); }

    PageStore store(Json seed = Json::object()) {
        return PageStore(file(), [this, seed] {
            ++seeded_;
            return seed;
        });
    }

    TempDir temp_;
    int seeded_ = 0;
};

TEST_F(PageStoreTest, WritesThroughAndASecondStoreReadsTheSame) {
    auto first = store();
    ASSERT_TRUE(first.apply(Json::parse(R"({"set":{"local_layout":"{\"rows\":9}","vl-mode":"dark"}})")));
    ASSERT_TRUE(first.apply(Json::parse(R"({"remove":["vl-mode"]})")));
    EXPECT_FALSE(std::filesystem::exists(file().string() + ".tmp")) << "the staging file is renamed into place";
    auto second = store();
    auto items = second.items();
    ASSERT_TRUE(items) << items.error();
    EXPECT_EQ(*items, Json::parse(R"({"local_layout":"{\"rows\":9}"})"));
}

TEST_F(PageStoreTest, TellsWhichKeysAWriteChangedOnceItIsWritten) {
    auto s = store();
    std::vector<std::vector<std::string>> told;
    s.set_change_listener([&](const std::vector<std::string>& keys) {
        EXPECT_TRUE(std::filesystem::exists(file())) << "told after the file is written";
        told.push_back(keys);
    });
    struct Case {
        const char* changes;
        std::vector<std::string> keys;  // empty: nobody told
    } cases[] = {
        {R"({"set":{"local_layout":"1","vl-mode":"dark"}})", {"local_layout", "vl-mode"}},
        {R"({"set":{"local_layout":"1","vl-mode":"light"}})", {"vl-mode"}},
        {R"({"set":{"local_layout":"1"}})", {}},
        {R"({"remove":["local_layout","absent"]})", {"local_layout"}},
        {R"({"set":{"a":2}})", {}},
    };
    for (const auto& c : cases) {
        told.clear();
        (void)s.apply(Json::parse(c.changes));
        if (c.keys.empty()) {
            EXPECT_TRUE(told.empty()) << c.changes;
        } else {
            ASSERT_EQ(told.size(), 1u) << c.changes;
            EXPECT_EQ(told[0], c.keys) << c.changes;
        }
    }
}

TEST_F(PageStoreTest, SeedsOnlyAStoreThatHasNoFile) {
    Json seed{{"local_layout", "{\"boards\":[]}"}};
    auto fresh = store(seed);
    EXPECT_EQ(*fresh.items(), seed);
    EXPECT_EQ(*fresh.items(), seed);
    EXPECT_EQ(seeded_, 1);
    ASSERT_TRUE(fresh.apply(Json::parse(R"({"remove":["local_layout"]})")));
    auto later = store(seed);
    EXPECT_EQ(*later.items(), Json::object()) << "an emptied storage stays empty";
    EXPECT_EQ(seeded_, 1);
}

TEST_F(PageStoreTest, ADamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
    ASSERT_TRUE(make_directories(file().parent_path()));
    ASSERT_TRUE(write_file_in_place(file(), R"({"local_layout": 3})"));
    auto damaged = store(Json{{"x", "seed"}});
    EXPECT_EQ(*damaged.items(), Json::object());
    EXPECT_EQ(seeded_, 0) << "a damaged file is not a missing one";
    EXPECT_EQ(*read_file(file().string() + ".broken"), R"({"local_layout": 3})");
}

TEST_F(PageStoreTest, NeverReadsOrWritesThroughASymlink) {
    ASSERT_TRUE(make_directories(file().parent_path()));
    auto elsewhere = temp_.path() / "elsewhere.json";
    ASSERT_TRUE(write_file_in_place(elsewhere, R"({"secret":"kept"})"));
    std::filesystem::create_symlink(elsewhere, file());
    auto linked = store();
    EXPECT_FALSE(linked.items());
    EXPECT_FALSE(linked.apply(Json::parse(R"({"set":{"a":"1"}})")));
    EXPECT_EQ(*read_file(elsewhere), R"({"secret":"kept"})");
}

// A page reloaded right after a change sends its read while the change's
// write still waits for the blocking pool: the read must see the change.
TEST_F(PageStoreTest, AReadNeverOvertakesAChangeReceivedBeforeIt) {
    auto shared = std::make_shared<PageStore>(file(), [] { return Json::parse(R"({"a":"1"})"); });
    std::vector<std::function<void()>> pool;
    auto handler = page_store_handler(shared, [&pool](std::function<void()> job) { pool.push_back(std::move(job)); });
    std::vector<std::string> answers;
    auto answer = [&answers](IpcOutcome outcome) { answers.push_back(outcome.value.dump()); };
    auto run_pool = [&pool] {
        for (auto jobs = std::exchange(pool, {}); auto& job : jobs) job();
    };

    handler("GET", Json(), answer);
    run_pool();
    handler("GET", Json(), answer);
    ASSERT_EQ(answers, (std::vector<std::string>{R"({"a":"1"})", R"({"a":"1"})"})) << "loaded: at hand at once";

    handler("POST", Json::parse(R"({"set":{"a":"2"}})"), answer);
    handler("GET", Json(), answer);
    EXPECT_EQ(answers.size(), 2u) << "the read waits for the change received before it";
    run_pool();
    EXPECT_EQ(answers, (std::vector<std::string>{R"({"a":"1"})", R"({"a":"1"})", "null", R"({"a":"2"})"}));

    handler("POST", Json::parse(R"({"set":{"a":3}})"), answer);
    handler("GET", Json(), answer);
    run_pool();
    ASSERT_EQ(answers.size(), 6u) << "a refused change still lets the read waiting for it go";
    EXPECT_EQ(answers[5], R"({"a":"2"})");
    handler("GET", Json(), answer);
    EXPECT_EQ(answers.size(), 7u) << "at hand again once no change waits";
}

}  // namespace
}  // namespace vl
