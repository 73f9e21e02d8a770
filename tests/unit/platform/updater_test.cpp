// The updater's checks: minisign signatures made by the real minisign tool
// (fixtures: a throwaway public key, a message and its signature; no secret
// key is kept), the manifest and version order, and installing archives.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../temp_dir.hpp"
#include "platform/updater/archive_install.hpp"
#include "platform/updater/minisign.hpp"
#include "platform/updater/update_manifest.hpp"
#include "platform/updater/updater_settings.hpp"
#include "util/base64.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
    auto text = read_file(fs::path(VELMORA_FIXTURES) / "updater" / name);
    EXPECT_TRUE(text.has_value()) << name;
    return text.value_or("");
}

// Replaces line `index` of a text.
std::string with_line(const std::string& text, std::size_t index, const std::string& line) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    lines.at(index) = line;
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

TEST(Minisign, AcceptsTheToolsSignatureAsFileTextOrBase64) {
    auto key = parse_minisign_key(fixture("key.pub"));
    ASSERT_TRUE(key) << key.error();
    auto key_b64 = parse_minisign_key(base64_encode(fixture("key.pub")));
    ASSERT_TRUE(key_b64) << key_b64.error();
    EXPECT_EQ(key->public_key, key_b64->public_key);
    std::string sig = fixture("message.txt.minisig");
    EXPECT_TRUE(verify_minisign_text(*key, sig, fixture("message.txt")));
    EXPECT_TRUE(verify_minisign_text(*key, base64_encode(sig), fixture("message.txt")));
}

TEST(Minisign, RefusesEveryAlteration) {
    auto key = parse_minisign_key(fixture("key.pub"));
    ASSERT_TRUE(key);
    auto other = parse_minisign_key(fixture("other.pub"));
    ASSERT_TRUE(other);
    const std::string sig = fixture("message.txt.minisig");
    const std::string message = fixture("message.txt");
    struct Case {
        const char* name;
        const MinisignKey& key;
        std::string signature;
        std::string message;
        const char* error;
    };
    std::string flipped_sig = sig;
    flipped_sig[sig.find('\n') + 20] ^= 1;  // one Base64 symbol of the signature line
    const Case cases[] = {
        {"another message", *key, sig, message + "x", "the signature does not match"},
        {"a truncated message", *key, sig, message.substr(0, 5), "the signature does not match"},
        {"another key", *other, sig, message, "the signature was made with another key"},
        {"a changed trusted comment", *key, with_line(sig, 2, "trusted comment: timestamp:1"), message,
         "the trusted comment's signature does not match"},
        {"a changed signature", *key, flipped_sig, message, nullptr},
        {"no trusted comment", *key, with_line(sig, 2, "comment: x"), message, "the signature has no trusted comment"},
        {"not a signature", *key, "hello", message, nullptr},
    };
    for (const auto& c : cases) {
        auto result = verify_minisign_text(c.key, c.signature, c.message);
        ASSERT_FALSE(result) << c.name;
        if (c.error) {
            EXPECT_EQ(result.error(), c.error) << c.name;
        }
    }
}

TEST(Minisign, RefusesTheLegacyFormThatSignsUnhashedFiles) {
    auto key = parse_minisign_key(fixture("key.pub"));
    ASSERT_TRUE(key);
    std::string sig = fixture("message.txt.minisig");
    auto line_start = sig.find('\n') + 1;
    auto line_end = sig.find('\n', line_start);
    auto raw = base64_decode(sig.substr(line_start, line_end - line_start));
    ASSERT_TRUE(raw);
    (*raw)[1] = 'd';  // "Ed": the legacy algorithm
    auto legacy = with_line(sig, 1, base64_encode(std::span<const std::uint8_t>(*raw)));
    auto result = verify_minisign_text(*key, legacy, fixture("message.txt"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "the signature is not of the prehashed (ED) form");
}

TEST(UpdateManifest, ReadsThisPlatformsEntry) {
    auto m = parse_update_manifest(R"({"version":"v26.11.2623","notes":"n","pub_date":"2026-12-01T00:00:00Z",
        "platforms":{"linux-x86_64":{"url":"https://h/a.tar.gz","signature":"c2ln"},"windows-x86_64":{}}})");
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->version, "26.11.2623");
    EXPECT_EQ(m->url, "https://h/a.tar.gz");
    EXPECT_EQ(m->signature, "c2ln");
    EXPECT_EQ(m->notes, "n");
}

TEST(UpdateManifest, RefusesIncompleteOrUnsafeManifests) {
    const std::pair<const char*, const char*> cases[] = {
        {"[]", "the manifest is not a JSON object"},
        {R"({"platforms":{}})", "the manifest has no \"version\""},
        {R"({"version":"v","platforms":{}})", "the manifest's version is empty"},
        {R"({"version":"1","platforms":{"windows-x86_64":{}}})", "the manifest offers nothing for linux-x86_64"},
        {R"({"version":"1","platforms":{"linux-x86_64":{"url":"http://h/a","signature":"s"}}})",
         "the archive's address is not an https address"},
        {R"({"version":"1","platforms":{"linux-x86_64":{"url":"https://h/a"}}})", "the manifest has no \"signature\""},
    };
    for (auto [text, error] : cases) {
        auto m = parse_update_manifest(text);
        ASSERT_FALSE(m) << text;
        EXPECT_EQ(m.error(), error) << text;
    }
}

TEST(UpdateManifest, VersionOrder) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"1.10", "1.9", true},     {"1.9", "1.10", false},          {"26.11.2622", "26.11.2622.0", false},
        {"26.11.2623", "26.11.2622", true}, {"26.11.2621", "26.11.2622", false}, {"27", "26.99.99", true},
        {"x.1", "0.0", true},
    };
    for (auto [a, b, newer] : cases) EXPECT_EQ(version_is_newer(a, b), newer) << a << " vs " << b;
}

TEST(UpdaterSettings, LoopbackAddresses) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"https://127.0.0.1:8443/downloads/update.json", "https", true},
        {"https://localhost/x", "https", true},
        {"https://127.0.0.1.example.com/x", "https", false},
        {"https://localhost.example.com/", "https", false},
        {"http://127.0.0.1:80/", "https", false},
        {"https://example.com/?127.0.0.1", "https", false},
        {"https://127.0.0.1:443@example.com/", "https", false},
        {"https://127.0.0.1/a@b", "https", true},
    };
    for (auto [url, scheme, loopback] : cases) EXPECT_EQ(is_loopback_url(url, scheme), loopback) << url;
}

// A gzip-compressed tar written with libarchive; a `link` entry is a symbolic link.
struct Entry {
    std::string name;
    std::string content;
    mode_t mode = AE_IFREG | 0755;
};

std::string make_archive(const std::vector<Entry>& entries) {
    std::vector<char> buffer(1 << 20);
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_mode(entry, e.mode);
        if ((e.mode & AE_IFMT) == AE_IFLNK) archive_entry_set_symlink(entry, e.content.c_str());
        else archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        archive_write_header(a, entry);
        if ((e.mode & AE_IFMT) == AE_IFREG) archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    return std::string(buffer.data(), used);
}

std::vector<std::string> folder_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(UpdateArchive, InstallsEveryFileOverItsOldOne) {
    TempDir dir;
    ASSERT_TRUE(write_file_in_place(dir.path() / "velmora-companion", "old program"));
    ASSERT_TRUE(write_file_in_place(dir.path() / "module.so", "old module"));
    // The program comes without its executable bit and gets it back.
    auto files = read_update_archive(make_archive(
        {{"./velmora-companion", "new program", AE_IFREG | 0644}, {"module.so", "new module", AE_IFREG | 0644}, {"./", "", AE_IFDIR | 0755}}));
    ASSERT_TRUE(files) << files.error();
    ASSERT_TRUE(install_update_files(dir.path(), *files, "velmora-companion"));
    EXPECT_EQ(read_file(dir.path() / "velmora-companion").value(), "new program");
    EXPECT_EQ(read_file(dir.path() / "module.so").value(), "new module");
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"module.so", "velmora-companion"}));
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / "velmora-companion").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat((dir.path() / "module.so").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(UpdateArchive, RefusesArchivesThatReachOutsideOrAreDamaged) {
    std::string good = make_archive({{"velmora-companion", std::string(4000, 'p')}});
    const std::pair<const char*, std::string> cases[] = {
        {"a path", make_archive({{"../velmora-companion", "x"}})},
        {"a folder inside", make_archive({{"lib/module.so", "x"}})},
        {"an absolute path", make_archive({{"/usr/bin/velmora-companion", "x"}})},
        {"a symbolic link", make_archive({{"velmora-companion", "/bin/sh", AE_IFLNK | 0777}})},
        {"a file twice", make_archive({{"a", "1"}, {"a", "2"}})},
        {"nothing", make_archive({})},
        {"truncated", good.substr(0, good.size() / 2)},
        {"not an archive", "plain text"},
    };
    for (const auto& [name, bytes] : cases) EXPECT_FALSE(read_update_archive(bytes)) << name;
}

// /proc takes no new files, whoever asks (root included).
TEST(UpdateArchive, AFolderThatCannotBeWrittenInstallsNothing) {
    auto files = read_update_archive(make_archive({{"velmora-companion", "new"}}));
    ASSERT_TRUE(files);
    auto result = install_update_files("/proc", *files, "velmora-companion");
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("cannot write into the install folder /proc"), std::string::npos) << result.error();
}

TEST(UpdateArchive, AnArchiveWithoutTheProgramInstallsNothing) {
    TempDir dir;
    ASSERT_TRUE(write_file_in_place(dir.path() / "module.so", "old module"));
    auto files = read_update_archive(make_archive({{"module.so", "new module"}}));
    ASSERT_TRUE(files);
    auto result = install_update_files(dir.path(), *files, "velmora-companion");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "the archive does not hold the program velmora-companion");
    EXPECT_EQ(read_file(dir.path() / "module.so").value(), "old module");
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"module.so"}));
}

// A rename that fails (the target is a folder) leaves no staged file behind.
TEST(UpdateArchive, AFailedRenameLeavesNoStagedFiles) {
    TempDir dir;
    fs::create_directories(dir.path() / "velmora-companion" / "inside");  // a folder cannot be replaced by a file
    auto files = read_update_archive(make_archive({{"a.so", "new"}, {"velmora-companion", "new"}}));
    ASSERT_TRUE(files);
    auto result = install_update_files(dir.path(), *files, "velmora-companion");
    ASSERT_FALSE(result);
    for (const auto& name : folder_names(dir.path())) EXPECT_EQ(name.find(".update-"), std::string::npos) << name;
}

}  // namespace
}  // namespace vl
