#include <gtest/gtest.h>

#include <fstream>

#include "clip/received_files.hpp"
#include "temp_dir.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::expected<fs::path, std::string> receive(const fs::path& folder, const std::string& name, std::string_view bytes) {
    auto part = PartFile::create(folder, name);
    if (!part) return std::unexpected(part.error());
    if (auto written = part->write(bytes); !written) return std::unexpected(written.error());
    return part->commit();
}

TEST(ReceivedFiles, NumberedNamesNeverReplaceAnything) {
    TempDir dir;
    fs::path folder = dir.path() / "Downloads" / "Velmora";
    EXPECT_EQ(receive(folder, "photo.png", "1")->filename(), "photo.png");
    EXPECT_EQ(receive(folder, "photo.png", "2")->filename(), "photo (2).png");
    EXPECT_EQ(receive(folder, "photo.png", "3")->filename(), "photo (3).png");
    EXPECT_EQ(receive(folder, "notes", "4")->filename(), "notes");
    EXPECT_EQ(receive(folder, "notes", "5")->filename(), "notes (2)");
    EXPECT_EQ(*read_file(folder / "photo.png"), "1");
    EXPECT_EQ(*read_file(folder / "photo (3).png"), "3");
}

TEST(ReceivedFiles, SymlinksAndStalePartFilesAreNeverWrittenThrough) {
    TempDir dir;
    fs::path folder = dir.path();
    std::ofstream(folder / "victim") << "keep";
    fs::create_symlink(folder / "victim", folder / "a.txt");
    fs::create_symlink(folder / "victim", folder / "a (2).txt.part");
    auto saved = receive(folder, "a.txt", "new");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->filename(), "a (3).txt");
    EXPECT_EQ(*read_file(folder / "victim"), "keep");
}

TEST(ReceivedFiles, AnUnfinishedFileLeavesNothingBehind) {
    TempDir dir;
    {
        auto part = PartFile::create(dir.path(), "movie.mp4");
        ASSERT_TRUE(part);
        ASSERT_TRUE(part->write("half"));
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"movie.mp4.part"}));
    }
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(ReceivedFiles, AFileThatTookTheNameMeanwhileGetsTheNextNumber) {
    TempDir dir;
    auto part = PartFile::create(dir.path(), "r.txt");
    ASSERT_TRUE(part);
    std::ofstream(dir.path() / "r.txt") << "other";
    auto saved = part->commit();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->filename(), "r (2).txt");
    EXPECT_EQ(*read_file(dir.path() / "r.txt"), "other");
}

TEST(ReceivedFiles, NoFreeNameAfterNineHundredNinetyNine) {
    TempDir dir;
    std::ofstream(dir.path() / "x") << "";
    for (int n = 2; n <= 999; ++n) std::ofstream(dir.path() / ("x (" + std::to_string(n) + ")")) << "";
    EXPECT_EQ(PartFile::create(dir.path(), "x").error(), "natv.clipWrite|no free file name");
}

// A name the file system refuses is its error, not "no free file name".
TEST(ReceivedFiles, ANameTooLongIsReportedAsSuch) {
    TempDir dir;
    auto part = PartFile::create(dir.path(), std::string(252, 'n'));
    ASSERT_FALSE(part);
    EXPECT_EQ(part.error(), "natv.clipWrite|File name too long (os error 36)");
    EXPECT_TRUE(names_in(dir.path()).empty());
}

// What a kill in the middle of uploads left: their part files go, and
// nothing else (a folder named like one, a symlink, a finished file).
TEST(ReceivedFiles, PartFilesOfAnEarlierRunAreRemoved) {
    TempDir dir;
    fs::path folder = dir.path();
    for (const char* name : {"a.png.part", "b (2).txt.part", "notes.part"}) std::ofstream(folder / name) << "cut";
    std::ofstream(folder / "done.png") << "kept";
    std::ofstream(folder / "outside") << "kept";
    std::ofstream(folder / ".part") << "not a part file name";
    fs::create_directory(folder / "dir.part");
    fs::create_symlink(folder / "outside", folder / "link.part");
    EXPECT_EQ(remove_part_files(folder), 3u);
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{".part", "dir.part", "done.png", "link.part", "outside"}));
    EXPECT_EQ(remove_part_files(folder / "missing"), 0u);
}

TEST(ReceivedFiles, AFolderThatCannotBeCreatedIsAWriteError) {
    TempDir dir;
    std::ofstream(dir.path() / "file") << "";
    auto part = PartFile::create(dir.path() / "file" / "Velmora", "a");
    ASSERT_FALSE(part);
    EXPECT_TRUE(part.error().starts_with("natv.clipWrite|")) << part.error();
    EXPECT_NE(part.error().find("(os error"), std::string::npos) << part.error();
}

}  // namespace
}  // namespace vl
