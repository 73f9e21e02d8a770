#include <gtest/gtest.h>

#include "platform/linux/desktop_entry.hpp"

namespace vl {
namespace {

TEST(DesktopEntry, ReadsTheMainGroupOnlyAndTheFirstOfARepeatedKey) {
    auto entry = DesktopEntry::parse(
        "# comment\nName=Before any group\n[Desktop Entry]\r\nName = Editor\nName=Second\nComment=a\\sb\\\\c\\n\n"
        "Hidden=true\nNoDisplay=True\n#Exec=commented\n[Desktop Action new]\nExec=/bin/false\nIcon=other\n");
    EXPECT_EQ(entry.text("Name"), "Editor");
    EXPECT_EQ(entry.text("Comment"), "a b\\c\n");
    EXPECT_TRUE(entry.flag("Hidden"));
    EXPECT_FALSE(entry.flag("NoDisplay"));  // only the exact value true
    EXPECT_EQ(entry.text("Exec"), std::nullopt);
    EXPECT_EQ(entry.text("Icon"), std::nullopt);
}

TEST(DesktopEntry, LocaleKeysBestFirst) {
    struct Case {
        std::string locale;
        std::vector<std::string> keys;
    } cases[] = {
        {"de_AT.UTF-8@euro", {"de_AT@euro", "de_AT", "de@euro", "de"}},
        {"de_AT.UTF-8", {"de_AT", "de"}},
        {"sr@latin", {"sr@latin", "sr"}},
        {"fr", {"fr"}},
        {"C", {}},
        {"C.UTF-8", {}},
        {"POSIX", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(desktop_locale_keys(c.locale), c.keys) << c.locale;
}

TEST(DesktopEntry, LocalizedValueFallsBackToLessSpecificKeysThenThePlainOne) {
    auto entry = DesktopEntry::parse("[Desktop Entry]\nName=Editor\nName[de]=Texteditor\nName[sr@latin]=Urednik\n");
    EXPECT_EQ(entry.localized("Name", desktop_locale_keys("de_AT.UTF-8")), "Texteditor");
    EXPECT_EQ(entry.localized("Name", desktop_locale_keys("sr_RS@latin")), "Urednik");
    EXPECT_EQ(entry.localized("Name", desktop_locale_keys("fr_FR")), "Editor");
    EXPECT_EQ(entry.localized("Name", {}), "Editor");
    EXPECT_EQ(entry.localized("Comment", {"de"}), std::nullopt);
}

TEST(DesktopEntry, ExecQuotingUndoneAndFieldCodesRemoved) {
    using Args = std::vector<std::string>;
    struct Case {
        std::string exec;
        std::optional<Args> args;
    } cases[] = {
        {"gedit %U", Args{"gedit"}},
        {"/usr/bin/app --new-window %f %F %u %d %D %n %N %i %c %k %v %m", Args{"/usr/bin/app", "--new-window"}},
        {"app --file=%f", Args{"app", "--file="}},
        {"app 100%% %%u", Args{"app", "100%", "%u"}},
        {"app %z", Args{"app", "%z"}},  // not a field code: kept
        {R"("/opt/My App/run" "a b" c)", Args{"/opt/My App/run", "a b", "c"}},
        {R"(sh -c "echo \"\$HOME\" \`x\` \\ 50%%")", Args{"sh", "-c", R"(echo "$HOME" `x` \ 50%)"}},
        {R"(app "" x)", Args{"app", "", "x"}},  // an empty quoted argument stays
        {"  app\t  x  ", Args{"app", "x"}},
        {"%U", Args{}},
        {R"(app "open)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(split_desktop_exec(c.exec), c.args) << c.exec;
}

TEST(DesktopEntry, QuotedArgumentReadsBackAsItself) {
    for (std::string arg : {"/a b/c", R"(x"y`z$w\v)", "100%", "%f"}) {
        EXPECT_EQ(split_desktop_exec(desktop_exec_quote(arg)), std::vector<std::string>{arg}) << arg;
    }
}

}  // namespace
}  // namespace vl
