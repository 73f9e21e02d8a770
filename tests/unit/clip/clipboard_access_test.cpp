#include <gtest/gtest.h>

#include <fstream>

#include "clip/clip_messages.hpp"
#include "clip/clipboard_access.hpp"
#include "clip/image_codec.hpp"
#include "platform/sim/memory_clipboard.hpp"
#include "temp_dir.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

namespace fs = std::filesystem;

class ClipboardAccess : public ::testing::Test {
protected:
    ManualClock clock;
    MemoryClipboard board;
    ClipState state{clock, board};
    TempDir dir;

    std::string make_file(const std::string& name, std::size_t size = 3) {
        fs::path path = dir.path() / name;
        std::ofstream(path) << std::string(size, 'x');
        return path.string();
    }
    void put_files(std::vector<std::string> files) {
        auto content = board.content();
        content.files = std::move(files);
        board.set_content(content);
    }
    void put_bytes(ClipFormat format, std::string bytes) {
        auto content = board.content();
        content.bytes[format] = std::move(bytes);
        board.set_content(content);
    }
};

ClipImage tiny_image(std::uint8_t red) {
    ClipImage image{2, 1, {}};
    for (unsigned value : {unsigned{red}, 2u, 3u, 255u, unsigned{red}, 5u, 6u, 255u}) image.pixels += static_cast<char>(value);
    return image;
}

// A 2x1 bitmap of 24 bits behind a header of `header_size` bytes (40: the
// BITMAPINFOHEADER that other programs' BMP files carry).
std::string small_bitmap(std::uint32_t header_size) {
    std::string b(header_size + 8, '\0');
    auto put32 = [&b](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(0, header_size);
    put32(4, 2);
    put32(8, 1);
    b[12] = 1;
    b[14] = 24;
    b[header_size + 2] = static_cast<char>(0xFF);  // the first pixel red (blue, green, red)
    return b;
}

TEST_F(ClipboardAccess, FileListForTheButtonEditor) {
    EXPECT_EQ(read_clipboard_file_list(state), std::vector<std::string>{});
    put_bytes(ClipFormat::text, "/not/a/file/list");
    EXPECT_EQ(read_clipboard_file_list(state), std::vector<std::string>{});
    put_files({"/a b/c.txt", "/d"});  // listed as they are, existing or not
    EXPECT_EQ(read_clipboard_file_list(state), (std::vector<std::string>{"/a b/c.txt", "/d"}));

    auto none = ClipboardPort::unavailable();
    ClipState nowhere{clock, *none};
    auto failed = read_clipboard_file_list(nowhere);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, ClipboardFailure::Kind::not_supported);
}

TEST_F(ClipboardAccess, FileListsKeepTenRegularFilesAndCountTheRest) {
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) files.push_back(make_file("f" + std::to_string(i) + ".txt"));
    put_files(files);
    put_bytes(ClipFormat::text, "text beside the files");
    auto answer = read_pc_clipboard(state);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["kind"], "files");
    ASSERT_EQ((*answer)["items"].size(), 10u);
    EXPECT_EQ((*answer)["skipped"], 2);
    const Json& first = (*answer)["items"][0];
    EXPECT_EQ(first["name"], "f0.txt");
    EXPECT_EQ(first["mime"], "text/plain");
    EXPECT_EQ(first["size"], 3);
    std::string id = first["url"].get<std::string>().substr(6);
    auto blob = state.SHARED_BLOBS.look_up(id);
    ASSERT_TRUE(blob);
    EXPECT_EQ(std::get<fs::path>(blob->source), fs::path(files[0]));
}

TEST_F(ClipboardAccess, FoldersMissingAndOversizedFilesAreSkipped) {
    fs::create_directory(dir.path() / "folder");
    std::string big = make_file("big.bin");
    fs::resize_file(big, kListedFileLimit + 1);
    fs::create_symlink(dir.path() / "f.pdf", dir.path() / "link.pdf");
    std::string file = make_file("f.pdf");
    put_files({(dir.path() / "folder").string(), big, (dir.path() / "missing").string(), file,
               (dir.path() / "link.pdf").string()});
    auto answer = read_pc_clipboard(state);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["skipped"], 3);
    ASSERT_EQ((*answer)["items"].size(), 2u);
    EXPECT_EQ((*answer)["items"][1]["name"], "link.pdf");  // a link to a file counts as the file

    put_files({(dir.path() / "folder").string()});
    auto only_folder = read_pc_clipboard(state);
    ASSERT_TRUE(only_folder);
    EXPECT_EQ(*only_folder, (Json{{"kind", "files"}, {"items", Json::array()}, {"skipped", 1}}));
}

TEST_F(ClipboardAccess, TextIsAnsweredUnlessBlankOrTooLong) {
    put_bytes(ClipFormat::text, "  hi\n");
    EXPECT_EQ(*read_pc_clipboard(state), (Json{{"kind", "text"}, {"text", "  hi\n"}}));
    put_bytes(ClipFormat::text, std::string("cut\0here", 8));
    EXPECT_EQ((*read_pc_clipboard(state))["text"], "cut");
    put_bytes(ClipFormat::text, " \r\n\t\xe2\x80\x83");
    EXPECT_EQ(*read_pc_clipboard(state), (Json{{"kind", "empty"}}));
    put_bytes(ClipFormat::text, std::string(kClipTextLimit, 'a'));
    EXPECT_EQ((*read_pc_clipboard(state))["kind"], "text");
    put_bytes(ClipFormat::text, std::string(kClipTextLimit + 1, 'a'));
    EXPECT_EQ(read_pc_clipboard(state).error(), "natv.clipTooLarge|");
}

TEST_F(ClipboardAccess, ImagesPreferPngAndAreAnsweredAsNewPng) {
    auto png = encode_png(tiny_image(10));
    put_bytes(ClipFormat::png, *png + std::string(100, '\0'));  // trailing bytes: the answer's size is of the new PNG
    put_bytes(ClipFormat::bitmap, encode_dibv5(tiny_image(200)));
    put_bytes(ClipFormat::text, "   ");
    auto answer = read_pc_clipboard(state);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["kind"], "image");
    EXPECT_EQ((*answer)["name"], "clipboard.png");
    EXPECT_EQ((*answer)["width"], 2);
    EXPECT_EQ((*answer)["height"], 1);
    auto blob = state.SHARED_BLOBS.look_up((*answer)["url"].get<std::string>().substr(6));
    ASSERT_TRUE(blob);
    const std::string& served = *std::get<BlobBytes>(blob->source);
    EXPECT_EQ((*answer)["size"], served.size());
    EXPECT_EQ(decode_png(served)->pixels[0], 10);
    board.set_content({});
    put_bytes(ClipFormat::png, "not a png");
    EXPECT_TRUE(read_pc_clipboard(state).error().starts_with("natv.clipRead|The image or the text"));
}

// Only a bitmap that declares the version-5 header must hold its 124 bytes;
// the 40-byte header of other programs' bitmaps is read.
TEST_F(ClipboardAccess, BitmapsAreReadByTheHeaderTheyDeclare) {
    const std::string short_v5 =
        "natv.clipRead|Unknown error while interacting with the clipboard: When reading the DIBV5 data, it "
        "contained fewer bytes than the BITMAPV5HEADER size. This is invalid.";
    std::string v5_cut = small_bitmap(124).substr(0, 100);
    const struct {
        const char* name;
        std::string bitmap;
        std::optional<std::string> error;  // none: a 2x1 image
    } cases[] = {
        {"version-5 header", encode_dibv5(tiny_image(200)), std::nullopt},
        {"40-byte header", small_bitmap(40), std::nullopt},
        {"40-byte header, pixels cut short", small_bitmap(40).substr(0, 44),
         "natv.clipRead|" + ClipboardFailure::of(ClipboardFailure::Kind::conversion_failure).text()},
        {"version-5 header cut at 100 bytes", v5_cut, short_v5},
        {"three bytes", "abc", short_v5},
    };
    for (const auto& c : cases) {
        board.set_content({});
        put_bytes(ClipFormat::bitmap, c.bitmap);
        auto answer = read_pc_clipboard(state);
        if (c.error) {
            EXPECT_EQ(answer.error(), *c.error) << c.name;
        } else {
            ASSERT_TRUE(answer) << c.name << ": " << answer.error();
            EXPECT_EQ((*answer)["width"], 2) << c.name;
        }
    }
}

// One blob per clipboard content: asking again answers the same blob (and
// gives it 300 s again); another content, or an expired blob, a new one.
TEST_F(ClipboardAccess, TheSameImageIsEncodedOnceAndAnsweredWithTheSameBlob) {
    using namespace std::chrono_literals;
    auto url_now = [this] {
        auto answer = read_pc_clipboard(state);
        EXPECT_TRUE(answer) << answer.error();
        return answer ? (*answer)["url"].get<std::string>() : std::string();
    };
    put_bytes(ClipFormat::png, *encode_png(tiny_image(10)));
    std::string first = url_now();
    clock.advance(200s);
    EXPECT_EQ(url_now(), first);
    clock.advance(200s);  // 400 s after the first answer, 200 s after the second
    EXPECT_EQ(url_now(), first);
    EXPECT_TRUE(state.SHARED_BLOBS.look_up(first.substr(6)));

    put_bytes(ClipFormat::png, *encode_png(tiny_image(11)));
    std::string second = url_now();
    EXPECT_NE(second, first);
    EXPECT_TRUE(state.SHARED_BLOBS.look_up(first.substr(6)));  // the older one stays until it expires
    board.set_content({});
    put_bytes(ClipFormat::bitmap, encode_dibv5(tiny_image(11)));
    EXPECT_NE(url_now(), second);  // the same pixels as a bitmap: another content

    put_bytes(ClipFormat::png, *encode_png(tiny_image(10)));
    clock.advance(300s);
    std::string after_expiry = url_now();
    EXPECT_NE(after_expiry, first);
    EXPECT_EQ(url_now(), after_expiry);
}

TEST_F(ClipboardAccess, WritesReplaceOrJoinWhatIsThere) {
    ASSERT_TRUE(write_clipboard_text(state, "first"));
    EXPECT_EQ(board.content().bytes.at(ClipFormat::text), "first");

    auto png = read_file(fs::path(VELMORA_FIXTURES) / "images" / "photo.jpg");
    ASSERT_TRUE(write_clipboard_image(state, *png));
    auto content = board.content();
    EXPECT_FALSE(content.bytes.contains(ClipFormat::text));  // emptied first
    EXPECT_EQ(decode_png(content.bytes.at(ClipFormat::png))->width, 16u);
    EXPECT_EQ(decode_dib(content.bytes.at(ClipFormat::bitmap))->height, 8u);

    auto gif = read_file(fs::path(VELMORA_FIXTURES) / "images" / "dot.gif");
    EXPECT_TRUE(write_clipboard_image(state, *gif).error().starts_with("natv.clipType|"));

    ASSERT_TRUE(write_clipboard_text(state, "kept"));
    std::string file = make_file("doc.txt");
    ASSERT_TRUE(write_clipboard_files(state, {(dir.path() / "." / "doc.txt").string()}));
    content = board.content();
    EXPECT_EQ(content.bytes.at(ClipFormat::text), "kept");
    EXPECT_EQ(content.files, (std::vector<std::string>{fs::canonical(file).string()}));
    EXPECT_EQ(write_clipboard_files(state, {(dir.path() / "gone").string()}).error().kind,
              ClipboardFailure::Kind::conversion_failure);
}

TEST(ClipOffers, SizesKindsAndNames) {
    struct Case {
        Json payload;
        bool accepted;
        bool is_file;
    };
    const Case cases[] = {
        {{{"kind", "image"}, {"size", 31457280}}, true, false},
        {{{"kind", "image"}, {"size", 31457281}}, false, false},
        {{{"kind", "Image"}, {"size", 31457281}}, true, true},
        {{{"kind", "file"}, {"size", 104857600}}, true, true},
        {{{"size", 104857601}}, false, true},
        {{{"size", 0}}, false, true},
        {{{"size", -5}}, false, true},
        {{{"size", 1.5}}, false, true},
        {{{"size", "100"}}, false, true},
        {Json::object(), false, true},
    };
    for (const auto& c : cases) {
        auto slot = offer_slot(c.payload, "Pad");
        EXPECT_EQ(slot.has_value(), c.accepted) << c.payload.dump();
        if (!slot) {
            EXPECT_EQ(slot.error(), "natv.clipTooLarge|");
            continue;
        }
        EXPECT_EQ(slot->isFile, c.is_file) << c.payload.dump();
        EXPECT_EQ(slot->name, "file");
        EXPECT_EQ(slot->from, "Pad");
        EXPECT_FALSE(slot->paste);
    }
    auto named = offer_slot(Json{{"size", 3}, {"name", "../x/a.txt"}, {"paste", true}}, "");
    EXPECT_EQ(named->name, "a.txt");
    EXPECT_TRUE(named->paste);
    EXPECT_FALSE(offer_slot(Json{{"size", 3}, {"paste", 1}}, "")->paste);
}

}  // namespace
}  // namespace vl
