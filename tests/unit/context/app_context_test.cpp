#include <gtest/gtest.h>

#include "context/app_context.hpp"
#include "platform/updater/minisign.hpp"
#include "util/base64.hpp"

namespace vl {
namespace {

TEST(AppContext, FixedValues) {
    AppContext ctx = generate_app_context();
    EXPECT_EQ(ctx.product_name, "Velmora");
    EXPECT_EQ(ctx.version, "26.11.2622");
    EXPECT_EQ(ctx.semantic_version.major, 26u);
    EXPECT_EQ(ctx.semantic_version.minor, 11u);
    EXPECT_EQ(ctx.semantic_version.patch, 2622u);
    EXPECT_EQ(ctx.identifier, "com.orvane.velmora.app");
    EXPECT_FALSE(ctx.identifier.ends_with(".dev"));
    EXPECT_EQ(ctx.window.label, "main");
    EXPECT_EQ(ctx.window.url, "index.html");
    EXPECT_EQ(ctx.window.title, "Velmora Companion");
    EXPECT_EQ(ctx.window.width, 1280u);
    EXPECT_EQ(ctx.window.height, 768u);
    EXPECT_EQ(ctx.window.min_width, 1172u);
    EXPECT_EQ(ctx.window.min_height, 626u);
    EXPECT_FALSE(ctx.window.visible_at_creation);
    EXPECT_EQ(ctx.default_window_icon.width, 32u);
    EXPECT_EQ(ctx.default_window_icon.pixels.size(), 4096u);
}

TEST(AppContext, UpdaterSettings) {
    AppContext ctx = generate_app_context();
    ASSERT_EQ(ctx.updater.endpoints.size(), 1u);
    EXPECT_TRUE(ctx.updater.endpoints[0].starts_with("https://"));
    EXPECT_TRUE(ctx.updater.endpoints[0].ends_with("/downloads/update.json"));
    ASSERT_EQ(ctx.updater.pubkey.size(), 152u);
    auto key_file = base64_decode(ctx.updater.pubkey);
    ASSERT_TRUE(key_file);
    std::string text(key_file->begin(), key_file->end());
    EXPECT_TRUE(text.starts_with("untrusted comment: minisign public key: "));
    auto second_line = text.substr(text.find('\n') + 1);
    auto key = base64_decode(second_line.substr(0, second_line.size() - 1));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 42u);  // "Ed", key id, Ed25519 key
    EXPECT_EQ((*key)[0], 'E');
    EXPECT_EQ((*key)[1], 'd');
    EXPECT_TRUE(parse_minisign_key(ctx.updater.pubkey)) << "the updater reads the built-in key";
}

TEST(AppContext, SemanticVersionParsing) {
    SemanticVersion v;
    EXPECT_TRUE(parse_semantic_version("1.2.3", v));
    for (const char* bad : {"", "1.2", "1.2.3.4", "01.2.3", "1..3", "1.2.x", "1.2.3-", " 1.2.3"}) {
        EXPECT_FALSE(parse_semantic_version(bad, v)) << bad;
    }
}

TEST(ContentSecurityPolicy, FiveDirectivesInOrder) {
    EXPECT_EQ(content_security_policy("http://ipc.localhost", "http://asset.localhost", {}),
              "default-src 'self' 'unsafe-inline'; "
              "connect-src 'self' ws: wss: http: https: ipc: http://ipc.localhost; "
              "img-src 'self' data: asset: http://asset.localhost; "
              "style-src 'self' 'unsafe-inline'; "
              "script-src 'self'");
    std::string with_hashes = content_security_policy("", "", {"'sha256-AAA='", "'sha256-BBB='"});
    EXPECT_TRUE(with_hashes.ends_with("script-src 'self' 'sha256-AAA=' 'sha256-BBB='"));
    EXPECT_NE(with_hashes.find("ipc:; img-src 'self' data: asset:; style-src"), std::string::npos);
}

TEST(Permissions, MainWindowGrants) {
    PermissionTable table = generate_app_context().permissions;
    struct Case {
        const char* window;
        const char* call;
        bool allowed;
    } cases[] = {
        {"main", "window.setSize", true},       {"main", "window.setMinSize", true},
        {"main", "webview.setZoom", true},      {"main", "autostart.isEnabled", true},
        {"main", "process.relaunch", true},     {"main", "updater.downloadAndInstall", true},
        {"main", "dialog.ask", true},           {"main", "app.version", true},
        {"main", "window.setPosition", false},  {"main", "window.setAlwaysOnTop", false},
        {"main", "shell.open", false},          {"main", "window", false},
        {"main", "Window.setSize", false},      {"other", "app.version", false},
    };
    for (const auto& c : cases) EXPECT_EQ(table.allows(c.window, c.call), c.allowed) << c.window << " " << c.call;
}

}  // namespace
}  // namespace vl
