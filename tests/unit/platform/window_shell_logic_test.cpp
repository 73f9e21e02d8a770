#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/shell/window/page_rules.hpp"
#include "platform/shell/window/window_shell_loader.hpp"

namespace vl {
namespace {

TEST(ShellChoice, DisplayAndOverride) {
    struct Case {
        std::optional<std::string_view> requested;
        bool display;
        std::optional<ShellKind> want;  // nullopt: refused
    } cases[] = {
        {std::nullopt, false, ShellKind::headless},
        {std::nullopt, true, ShellKind::window},
        {"", true, ShellKind::window},
        {"headless", true, ShellKind::headless},
        {"window", false, ShellKind::window},
        {"Window", true, std::nullopt},
        {"gtk", false, std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = choose_shell_kind(c.requested, c.display);
        std::string name(c.requested.value_or("(unset)"));
        if (!c.want) {
            ASSERT_FALSE(got.has_value()) << name;
            EXPECT_NE(got.error().find("VELMORA_SHELL"), std::string::npos) << name;
        } else {
            ASSERT_TRUE(got.has_value()) << name;
            EXPECT_EQ(*got, *c.want) << name;
        }
    }
}

TEST(PageRules, OnlyTheAppsOwnOriginIsThePage) {
    struct Case {
        const char* uri;
        bool page;
    } cases[] = {
        {"velmora://app/index.html", true},
        {"velmora://app/", true},
        {"velmora://app", true},
        {"velmora://app/#/settings", true},
        {"velmora://app?x=1", true},
        {"velmora://app.evil.example/index.html", false},
        {"velmora://apps/index.html", false},
        {"velmora://app:8080/index.html", false},
        {"velmora://app@evil/index.html", false},
        {"velmora://other/index.html", false},
        {"http://app/index.html", false},
        {"https://velmora.orvane.app/", false},
        {"about:blank", false},
        {"data:text/html,<p>", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_page_uri(c.uri), c.page) << c.uri;
    EXPECT_EQ(page_url("index.html"), "velmora://app/index.html");
    EXPECT_EQ(page_url("/index.html"), "velmora://app/index.html");
}

TEST(PageRules, FileKeys) {
    struct Case {
        const char* path;
        std::optional<std::string> key;
    } cases[] = {
        {"/index.html", "/index.html"},
        {"/assets/index-x.js", "/assets/index-x.js"},
        {"//assets/a.css", "/assets/a.css"},
        {"index.html", "/index.html"},
        {"/", "/"},
        {"/../secret", std::nullopt},
        {"/assets/../../etc/passwd", std::nullopt},
        {"/a..b/c.js", "/a..b/c.js"},
    };
    for (const auto& c : cases) EXPECT_EQ(page_file_key(c.path), c.key) << c.path;
}

TEST(PageRules, MenuLabelsShowUnderscores) {
    EXPECT_EQ(menu_label("Quit"), "Quit");
    EXPECT_EQ(menu_label("my_board"), "my__board");
    EXPECT_EQ(menu_label("__"), "____");
    EXPECT_EQ(menu_label("Đang chạy · 2 thiết bị"), "Đang chạy · 2 thiết bị");
}

TEST(PageRules, BridgeCalls) {
    auto call = parse_bridge_call(R"({"command":"save_layout_config","args":{"layout":{"boards":[]}}})");
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->command, "save_layout_config");
    EXPECT_EQ(call->args, Json::parse(R"({"layout":{"boards":[]}})"));
    auto bare = parse_bridge_call(R"({"command":"app.version","args":null})");
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->args, Json::object());

    for (const char* bad : {"", "[]", "{}", R"({"command":""})", R"({"command":3})", R"({"command":"x","args":[1]})",
                            R"({"command":"x"} trailing)"}) {
        EXPECT_FALSE(parse_bridge_call(bad).has_value()) << bad;
    }
}

TEST(PageRules, RepliesAndEvents) {
    EXPECT_EQ(bridge_reply_text(IpcOutcome::ok({{"port", 8089}})), R"({"ok":{"port":8089}})");
    EXPECT_EQ(bridge_reply_text(IpcOutcome::ok(nullptr)), R"({"ok":null})");
    EXPECT_EQ(bridge_reply_text(IpcOutcome::ok(OrderedJson{{"wsPort", 8089}, {"webEnabled", false}})),
              R"({"ok":{"wsPort":8089,"webEnabled":false}})");
    EXPECT_EQ(bridge_reply_text(IpcOutcome::err("natv.clipRead|x")), R"({"err":"natv.clipRead|x"})");
    EXPECT_EQ(bridge_reply_text(IpcOutcome::forbidden("window.setPosition is not allowed")),
              R"({"err":"window.setPosition is not allowed"})");
    // A file name that is not valid UTF-8 still makes a well-formed reply.
    EXPECT_EQ(bridge_reply_text(IpcOutcome::ok(std::string("a\xff"))), "{\"ok\":\"a\xEF\xBF\xBD\"}");

    EXPECT_EQ(event_dispatch_script("tray-open", "qr"),
              R"(window.__VELMORA_EVENT__ && window.__VELMORA_EVENT__({"event":"tray-open","payload":"qr"});)");
    // Text from pads cannot end the call and run as script of its own.
    std::string script = event_dispatch_script("clients-changed", Json::array({{{"name", "\"); alert(1); (\""}}}));
    EXPECT_NE(script.find(R"(\"); alert(1); (\")"), std::string::npos);
}

TEST(PageRules, BridgeScriptHash) {
    std::string hash = script_hash_source(window_bridge_script());
    EXPECT_TRUE(hash.starts_with("'sha256-"));
    EXPECT_EQ(hash.size(), 53u);
    EXPECT_NE(window_bridge_script().find("window.__VELMORA__ = Object.freeze({ invoke, listen, storage })"),
              std::string::npos);
}

// The bridge's storage calls go by names no command or service can have.
TEST(PageRules, PageStorageCalls) {
    struct Case {
        const char* command;
        std::optional<std::string_view> method;
    } cases[] = {
        {"vl:storage/GET", "GET"},   {"vl:storage/POST", "POST"}, {"vl:storage/PUT", std::nullopt},
        {"vl:storage/", std::nullopt}, {"storage.load", std::nullopt}, {"save_layout_config", std::nullopt},
        {"vl:storage/GET/x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(page_storage_method(c.command), c.method) << c.command;
}

}  // namespace
}  // namespace vl
