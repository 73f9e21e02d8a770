#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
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

class LayoutFile : public ::testing::Test {
protected:
    TempDir tmp;
    fs::path dir = tmp.path() / "config" / "com.orvane.velmora.app";
    fs::path file = dir / "layout.json";
    fs::path staging = dir / "layout.json.tmp";
    LayoutOwner store;

    static void put(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string contents(const fs::path& path) { return read_file(path).value_or("<missing>"); }
    Json normalized_default() { return normalize_layout(default_layout()).value(); }
};

TEST_F(LayoutFile, MissingFileGivesTheNormalisedDefaultAndWritesNothing) {
    auto loaded = load_layout(ConfigDir(dir));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, normalized_default());
    EXPECT_EQ((*loaded)["boards"][0]["name"], "Board 1");
    EXPECT_EQ(load_layout_or_default(ConfigDir(dir)), normalized_default());
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(LayoutFile, BrokenFilesAreErrorsGivingThePlainDefaultAndStayUntouched) {
    for (std::string broken : {"{\"rows\":", "", "[1,2]", "\"text\"", "7", R"({"boards":[{"id":"b"},"x"]})",
                               "{\"label\":\"\xff\"}", "{} []"}) {
        put(file, broken);
        EXPECT_FALSE(load_layout(ConfigDir(dir))) << broken;
        Json fallback = load_layout_or_default(ConfigDir(dir));
        EXPECT_EQ(fallback, default_layout()) << broken;
        EXPECT_FALSE(fallback.contains("boards"));
        EXPECT_EQ(contents(file), broken);
    }
    fs::remove(file);
    fs::create_directory(file);  // not a regular file
    EXPECT_FALSE(load_layout(ConfigDir(dir)));
    EXPECT_FALSE(load_layout(ConfigDir(std::unexpected(std::string("no config folder")))));
    EXPECT_EQ(load_layout_or_default(ConfigDir(std::unexpected(std::string("x")))), default_layout());
}

TEST_F(LayoutFile, LoadNormalisesWhatIsStored) {
    put(file, R"({"rows":2,"cols":5,"buttons":[{"id":"a"}],"iconData":{}})");
    auto loaded = load_layout(ConfigDir(dir));
    ASSERT_TRUE(loaded);
    EXPECT_EQ((*loaded)["activeBoardId"], "board_1");
    EXPECT_EQ((*loaded)["boards"][0]["cols"], 5);
    EXPECT_EQ((*loaded)["iconData"], Json::object());
    EXPECT_EQ(contents(file), R"({"rows":2,"cols":5,"buttons":[{"id":"a"}],"iconData":{}})");
}

TEST_F(LayoutFile, SaveWritesThePrettySortedDocumentAsReceived) {
    auto doc = parse_strict(R"({"zeta":[],"rows":2.0,"boards":[{"pages":[],"id":"b"}],"alpha":{"b":1,"a":{}}})");
    ASSERT_TRUE(doc);
    ASSERT_EQ(store.save_layout(ConfigDir(dir), *doc), std::nullopt);
    EXPECT_EQ(contents(file),
              "{\n"
              "  \"alpha\": {\n"
              "    \"a\": {},\n"
              "    \"b\": 1\n"
              "  },\n"
              "  \"boards\": [\n"
              "    {\n"
              "      \"id\": \"b\",\n"
              "      \"pages\": []\n"
              "    }\n"
              "  ],\n"
              "  \"rows\": 2.0,\n"
              "  \"zeta\": []\n"
              "}");
    EXPECT_FALSE(fs::exists(staging));

    ASSERT_EQ(store.save_layout(ConfigDir(dir), Json(nullptr)), std::nullopt);
    EXPECT_EQ(contents(file), "null");
}

TEST_F(LayoutFile, SaveFailuresKeepThePreviousFile) {
    EXPECT_EQ(store.save_layout(ConfigDir(std::unexpected(std::string("no home"))), Json::object()),
              "Failed to resolve AppConfig: no home");

    put(tmp.path() / "blocker", "x");
    EXPECT_EQ(store.save_layout(ConfigDir(tmp.path() / "blocker" / "app"), Json::object()),
              "Failed creating directory: Not a directory (os error 20)");

    put(file, "old");
    fs::create_directory(staging);
    EXPECT_EQ(store.save_layout(ConfigDir(dir), Json::object()),
              "Failed staging layout file: Is a directory (os error 21)");
    EXPECT_EQ(contents(file), "old");
    fs::remove(staging);

    // A symlink planted at the staging name is not followed.
    fs::create_symlink(tmp.path() / "victim", staging);
    EXPECT_EQ(store.save_layout(ConfigDir(dir), Json::object()),
              "Failed staging layout file: Too many levels of symbolic links (os error 40)");
    EXPECT_FALSE(fs::exists(tmp.path() / "victim"));
    EXPECT_EQ(contents(file), "old");
    fs::remove(staging);
}

TEST_F(LayoutFile, FailedRenameLeavesTheOldEntryWholeAndTheNewTextStaged) {
    // A directory (with content) at layout.json cannot be replaced by a file.
    put(file / "keep", "old");
    EXPECT_EQ(store.save_layout(ConfigDir(dir), Json{{"rows", 1}}),
              "Failed committing layout file: Is a directory (os error 21)");
    EXPECT_EQ(contents(file / "keep"), "old");
    EXPECT_EQ(contents(staging), "{\n  \"rows\": 1\n}");
}

TEST_F(LayoutFile, ConcurrentSavesNeverShareTheStagingFile) {
    const Json first = {{"writer", 1}};
    const Json second = {{"writer", 2}};
    std::vector<std::optional<std::string>> failures;
    std::mutex failures_lock;
    auto saver = [&](const Json& doc) {
        for (int i = 0; i < 200; ++i) {
            if (auto error = store.save_layout(ConfigDir(dir), doc)) {
                std::lock_guard hold(failures_lock);
                failures.push_back(error);
            }
        }
    };
    std::thread a(saver, std::cref(first));
    std::thread b(saver, std::cref(second));
    a.join();
    b.join();
    EXPECT_TRUE(failures.empty()) << *failures.front();
    std::string text = contents(file);
    EXPECT_TRUE(text == dump_pretty(first) || text == dump_pretty(second)) << text;
}

TEST(ExportStagingPath, ExtensionReplacedByJsonTmp) {
    struct Case {
        const char* target;
        const char* staging;
    } cases[] = {
        {"/x/my.json", "/x/my.json.tmp"},
        {"/x/my.txt", "/x/my.json.tmp"},
        {"/x/layout", "/x/layout.json.tmp"},
        {"/x/b.c/layout", "/x/b.c/layout.json.tmp"},
        {"/x/archive.tar.gz", "/x/archive.tar.json.tmp"},
        {"/x/.hidden", "/x/.hidden.json.tmp"},
        {"/x/.hidden.bak", "/x/.hidden.json.tmp"},
        {"/x/my.", "/x/my.json.tmp"},
        {"relative.layout", "relative.json.tmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(export_staging_path(c.target), fs::path(c.staging)) << c.target;
}

TEST_F(LayoutFile, ExportWritesTheTargetOnly) {
    fs::path out = tmp.path() / "out";
    fs::create_directories(out);
    put(file, "saved");
    Json doc = {{"b", 2}, {"a", Json::array()}};
    ASSERT_EQ(store.export_layout_to_path(out / "my.txt", doc), std::nullopt);
    EXPECT_EQ(contents(out / "my.txt"), "{\n  \"a\": [],\n  \"b\": 2\n}");

    ASSERT_EQ(store.export_layout_to_path(out / "layout", doc), std::nullopt);
    EXPECT_EQ(contents(out / "layout"), dump_pretty(doc));

    ASSERT_EQ(store.export_layout_to_path(out / "my.txt", Json{{"c", 3}}), std::nullopt);  // replaces
    EXPECT_EQ(contents(out / "my.txt"), "{\n  \"c\": 3\n}");

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"layout", "my.txt"}));
    EXPECT_EQ(contents(file), "saved");
}

TEST_F(LayoutFile, ExportFailures) {
    fs::path shared = tmp.path() / "shared";
    EXPECT_EQ(store.export_layout_to_path(shared / "my.json", Json::object()),
              "Failed staging export: No such file or directory (os error 2)");
    EXPECT_FALSE(fs::exists(shared));  // no folder is created

    fs::create_directories(shared);
    put(shared / "my.json", "previous");
    fs::create_symlink(tmp.path() / "victim", shared / "my.json.tmp");
    EXPECT_EQ(store.export_layout_to_path(shared / "my.json", Json::object()),
              "Failed staging export: Too many levels of symbolic links (os error 40)");
    EXPECT_FALSE(fs::exists(tmp.path() / "victim"));
    EXPECT_EQ(contents(shared / "my.json"), "previous");

    put(shared / "folder" / "inside", "kept");
    EXPECT_EQ(store.export_layout_to_path(shared / "folder", Json::object()),
              "Failed committing export: Is a directory (os error 21)");
    EXPECT_EQ(contents(shared / "folder" / "inside"), "kept");
    EXPECT_EQ(contents(shared / "folder.json.tmp"), "{}");
}

}  // namespace
}  // namespace vl
