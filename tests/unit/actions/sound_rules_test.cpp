// The pure rules of sound files and sound uploads.
#include <gtest/gtest.h>

#include <map>

#include "actions/sound_file.hpp"
#include "actions/sound_upload_rules.hpp"
#include "util/base64.hpp"

namespace vl {
namespace {

TEST(SoundFile, ExtensionOfTheFinalComponentLowerCased) {
    struct Case {
        std::string path;
        std::string extension;
    } cases[] = {
        {"/sounds/Bell.MP3", "mp3"},
        {"C:\\Sounds\\Bell.MP3", "mp3"},
        {"/sounds/archive.tar.FLAC", "flac"},
        {"/sounds/bell", ""},
        {"/sounds/.wav", ""},
        {"/sounds/..wav", "wav"},
        {"/sounds/bell.", ""},
        {"/sounds.d/bell", ""},
        {"/sounds/bell.wav/", "wav"},
        {"/sounds/bell.wav/.", "wav"},
        {"/sounds/..", ""},
        {"..", ""},
        {"", ""},
        {"/sounds/bell.w\xff" "av", ""},
        {"/sounds/bell.MÄP", "mÄp"},  // only ASCII letters are lowered
    };
    for (const auto& c : cases) EXPECT_EQ(lower_path_extension(c.path), c.extension) << c.path;
}

TEST(SoundFile, SupportedExtensionsAreExactLowerCaseWords) {
    for (auto extension : {"wav", "mp3", "m4a", "aac", "wma", "ogg", "flac"}) {
        EXPECT_TRUE(is_supported_sound_extension(extension)) << extension;
    }
    for (auto extension : {"", "WAV", "mp", "mp33", "opus", " wav"}) {
        EXPECT_FALSE(is_supported_sound_extension(extension)) << extension;
    }
}

TEST(SoundFile, ButtonPathTrimmedThenUnquoted) {
    struct Case {
        std::string app_path;
        std::string path;
    } cases[] = {
        {"  \"/sounds/Bell.MP3\"\t", "/sounds/Bell.MP3"},
        {"\"\"/a b/c.wav\"\"", "/a b/c.wav"},
        {"\" /a b/c.wav \"", " /a b/c.wav "},
        {"/a\"b.wav", "/a\"b.wav"},
        {"\"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_sound_path(c.app_path), c.path) << c.app_path;
}

TEST(SoundUpload, StoredIdKeepsAsciiLettersDigitsUnderscoreAndHyphen) {
    struct Case {
        std::string button_id;
        std::string stored;
    } cases[] = {
        // An id made only of those characters, at most 64, is its own stored
        // id: the names of files that earlier uploads stored stay the same.
        {"btn_3-x", "btn_3-x"},
        {std::string(64, 'a'), std::string(64, 'a')},
        // Any other gets a mark of the whole id (the file names depend on it).
        {"btn 1/ä", "btn1=1ea772b9ad7d8251"},
        {"../../etc", "etc=74ccf3c5b4c19a81"},
        {"s.1", "s1=672c61e5bc6138ed"},
        {std::string(100, 'a'), std::string(64, 'a') + "=2816597888e4a0d3"},
        {"." + std::string(70, 'b'), std::string(64, 'b') + "=ab419179ca797efc"},
        {"!@#$%", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(stored_sound_id(c.button_id), c.stored) << c.button_id;
}

// Buttons whose ids differ never share their stored files, so that one's
// upload cannot remove the other's sound.
TEST(SoundUpload, DifferentIdsNeverShareAStoredId) {
    const std::string long_a(64, 'a');
    const std::vector<std::string> ids = {"s1", "s.1", "s 1", "s/1", "s1.", "s-1", "s_1", "S1", "s1=672c61e5bc6138ed",
                                          long_a, long_a + "a", long_a + "b", long_a + ".", "\u00e4s1"};
    std::map<std::string, std::string> owner;
    for (const auto& id : ids) {
        auto [it, is_new] = owner.emplace(stored_sound_id(id), id);
        EXPECT_TRUE(is_new) << id << " and " << it->second << " share " << it->first;
    }
    // Nor are their files taken for each other's earlier uploads.
    for (const auto& a : ids) {
        for (const auto& b : ids) {
            if (a == b) continue;
            auto file = sound_file_name(stored_sound_id(a), 1700000000000, "mp3");
            EXPECT_FALSE(is_earlier_upload(file, stored_sound_id(b))) << file << " for " << b;
        }
    }
}

std::string base64_of_size(std::size_t size) {
    std::string text(size, 'A');
    if (size % 4 != 0) text.replace(size - size % 4, size % 4, size % 4, '=');
    return text;
}

TEST(SoundUpload, ChecksInOrderWithTheirTexts) {
    auto any_button = [](std::string_view) { return true; };
    const std::string bell = base64_encode(std::string_view("RIFF...."));
    struct Case {
        Json payload;
        std::optional<std::string> error;
    } cases[] = {
        {Json{{"buttonId", "btn_3"}, {"name", "Bell.MP3"}, {"data", bell}}, std::nullopt},
        {Json{{"buttonId", "btn_3"}, {"name", "song.FLAC"}, {"data", bell}}, std::nullopt},
        {Json{{"name", "Bell.mp3"}, {"data", bell}}, "Sound upload has no button id"},
        {Json{{"buttonId", "?!"}, {"name", "x.txt"}, {"data", "%%"}}, "Sound upload has no button id"},
        {Json{{"buttonId", 5}, {"name", "Bell.mp3"}, {"data", bell}}, "Sound upload has no button id"},
        {Json{{"buttonId", "b"}, {"name", "Bell"}, {"data", bell}}, "Unsupported sound file type"},
        {Json{{"buttonId", "b"}, {"data", bell}}, "Unsupported sound file type"},
        {Json{{"buttonId", "b"}, {"name", "x.txt"}, {"data", "%%"}}, "Unsupported sound file type"},
        {Json{{"buttonId", "b"}, {"name", "a.wav"}, {"data", base64_of_size(kMaxSoundUploadBase64 + 1)}},
         "Sound file is too large (max 8 MB)"},
        {Json{{"buttonId", "b"}, {"name", "a.wav"}, {"data", "not base64!"}}, "Sound upload is not valid base64"},
        {Json{{"buttonId", "b"}, {"name", "a.wav"}, {"data", "QQ"}}, "Sound upload is not valid base64"},
        {Json{{"buttonId", "b"}, {"name", "a.wav"}, {"data", "QQ==\n"}}, "Sound upload is not valid base64"},
        {Json{{"buttonId", "b"}, {"name", "a.wav"}, {"data", ""}}, "Sound file is empty"},
        {Json{{"buttonId", "b"}, {"name", "a.wav"}}, "Sound file is empty"},
        {Json::array(), "Sound upload has no button id"},
    };
    for (const auto& c : cases) {
        auto upload = read_sound_upload(c.payload, any_button);
        EXPECT_EQ(upload ? std::nullopt : std::optional(upload.error()), c.error) << c.payload.dump().substr(0, 120);
    }
}

TEST(SoundUpload, TheLongestBase64TextIsAcceptedAndDecoded) {
    auto upload = read_sound_upload(
        Json{{"buttonId", "b"}, {"name", "a.wav"}, {"data", base64_of_size(kMaxSoundUploadBase64)}},
        [](std::string_view) { return true; });
    ASSERT_TRUE(upload) << upload.error();
    EXPECT_EQ(upload->bytes.size(), 8'388'609u);
}

TEST(SoundUpload, ReadsTheReceivedIdStoredIdAndExtension) {
    std::vector<std::string> asked;
    auto upload = read_sound_upload(Json{{"buttonId", "btn 1/ä"}, {"name", "x/Bell.Mp3"}, {"data", "QUJD"}},
                                    [&](std::string_view id) {
                                        asked.emplace_back(id);
                                        return true;
                                    });
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->button_id, "btn 1/ä");
    EXPECT_EQ(upload->stored_id, "btn1=1ea772b9ad7d8251");
    EXPECT_EQ(upload->extension, "mp3");
    EXPECT_EQ(upload->bytes, (std::vector<std::uint8_t>{'A', 'B', 'C'}));
    EXPECT_EQ(asked, std::vector<std::string>{"btn 1/ä"});  // the id as received
}

TEST(SoundUpload, AnIdThatIsNoSoundButtonIsRefusedBeforeTheFileIsLookedAt) {
    auto upload = read_sound_upload(Json{{"buttonId", "b"}, {"name", "x.txt"}, {"data", "%%"}},
                                    [](std::string_view) { return false; });
    ASSERT_FALSE(upload);
    EXPECT_EQ(upload.error(), "Sound upload is not for a sound button");
}

TEST(SoundUpload, FileNameOfIdTimeAndExtension) {
    EXPECT_EQ(sound_file_name("btn_3", 1734000000123, "mp3"), "btn_3-1734000000123.mp3");
    EXPECT_EQ(sound_file_name("b", -5, "wav"), "b-0.wav");
}

TEST(SoundUpload, EarlierUploadsOfTheSameStoredId) {
    struct Case {
        std::string file;
        std::string id;
        bool earlier;
    } cases[] = {
        {"btn_3-100.mp3", "btn_3", true},
        {"btn_3-200.wav", "btn_3", true},
        {"btn_3-5", "btn_3", true},
        {"btn_3-12.tar.gz", "btn_3", true},
        {"btn_3-x.mp3", "btn_3", false},
        {"btn_3-.mp3", "btn_3", false},
        {"btn_3-1a.mp3", "btn_3", false},
        {"btn_30-1.mp3", "btn_3", false},
        {"btn_3.mp3", "btn_3", false},
        {"btn-2-1700.mp3", "btn", false},
        {"btn-1700.mp3", "btn", true},
        {"btn_3-1\xff.mp3", "btn_3", false},
        {".upload-a1B2c3", "btn_3", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_earlier_upload(c.file, c.id), c.earlier) << c.file;
}

TEST(SoundUpload, OnlyAStoredSoundButtonMayReceiveASound) {
    Json layout = Json::parse(R"({
        "boards": [{"id": "b1", "pages": [{"id": "p", "buttons": [
            {"id": "s1", "actionType": "sound", "appPath": "/x.wav"},
            {"id": "k1", "actionType": "shortcut", "steps": [{"actionType": "sound", "appPath": "/y.wav"}]}
        ]}]}],
        "buttons": [{"id": "top", "actionType": "sound"}]
    })");
    struct Case {
        std::string id;
        bool allowed;
    } cases[] = {{"s1", true}, {"top", true}, {"k1", false}, {"S1", false}, {"nope", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(names_stored_sound_button(layout, c.id), c.allowed) << c.id;
    EXPECT_FALSE(names_stored_sound_button(Json::array(), "s1"));
}

}  // namespace
}  // namespace vl
