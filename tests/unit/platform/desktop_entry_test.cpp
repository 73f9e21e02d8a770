#include <gtest/gtest.h>

#include "platform/linux/desktop_entry.hpp"
#include "util/exec_words.hpp"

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

// The command texts of the application list: the same quoting, but a '%'
// is only a '%'.
TEST(DesktopEntry, CommandWordsKeepPercentSigns) {
    using Args = std::vector<std::string>;
    struct Case {
        std::string text;
        std::optional<Args> args;
    } cases[] = {
        {"app 100% %U %%", Args{"app", "100%", "%U", "%%"}},
        {R"(app "50%% \"x\"")", Args{"app", R"(50%% "x")"}},
        {R"(app "open)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(split_exec_words(c.text, PercentSigns::literal), c.args) << c.text;
    for (std::string word : {"plain", "", "a b", "tab\tx", R"(q"uote)", R"(\$`%)"}) {
        EXPECT_EQ(split_exec_words(command_word(word), PercentSigns::literal), std::vector<std::string>{word}) << word;
    }
    EXPECT_EQ(command_word("--flag=1"), "--flag=1");
}

// Only the keys asked for change; every other line, comment and group stays
// where it was.
TEST(DesktopEntry, ValuesSetInAnExistingEntry) {
    const std::string user_entry =
        "# my autostart\n[Desktop Entry]\nType=Application\nName=Velmora\nComment=Pad companion\n"
        "Exec=/old/velmora --hidden\nIcon=velmora\nX-GNOME-Autostart-Delay=10\nOnlyShowIn=GNOME;XFCE;\n"
        "Hidden=true\n\n[Desktop Action x]\nExec=/bin/false\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<DesktopEntryValue> values;
        std::optional<std::string> result;
    } cases[] = {
        {"replaced in place, the first of a repeated key, never another group's", user_entry,
         {{"Exec", "\"/new\" --hidden"}, {"Hidden", "false", true}, {"X-GNOME-Autostart-enabled", "true", true}},
         "# my autostart\n[Desktop Entry]\nType=Application\nName=Velmora\nComment=Pad companion\n"
         "Exec=\"/new\" --hidden\nIcon=velmora\nX-GNOME-Autostart-Delay=10\nOnlyShowIn=GNOME;XFCE;\n"
         "Hidden=false\n\n[Desktop Action x]\nExec=/bin/false\n"},
        {"a missing key is added after the group's last line", "[Desktop Entry]\nExec=a\nIcon=i\n\n[Other]\nk=v",
         {{"Hidden", "true"}, {"Exec", "b"}},
         "[Desktop Entry]\nExec=b\nIcon=i\nHidden=true\n\n[Other]\nk=v\n"},
        {"a key to change only where it is", "[Desktop Entry]\r\nExec = a\r\nName=n\r\n",
         {{"Exec", "b"}, {"Hidden", "false", true}},
         "[Desktop Entry]\r\nExec=b\nName=n\r\n"},
        {"a group without keys", "[Desktop Entry]\n", {{"Exec", "b"}}, "[Desktop Entry]\nExec=b\n"},
        {"no main group", "[Other]\nExec=a\n", {{"Exec", "b"}}, std::nullopt},
        {"an empty text", "", {{"Exec", "b"}}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(with_desktop_entry_values(c.text, c.values), c.result) << c.what;
}

TEST(DesktopEntry, WhetherAnEntryHoldsOnlyTheGivenKeys) {
    const std::vector<std::string_view> ours = {"Type", "Name", "Exec"};
    struct Case {
        std::string text;
        bool only;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nName=V\n\nExec=x\n", true},
        {"\n[Desktop Entry]\r\nExec=x\r\n", true},
        {"[Desktop Entry]\nExec=x\nIcon=v\n", false},
        {"# note\n[Desktop Entry]\nExec=x\n", false},
        {"[Desktop Entry]\nExec=x\n[Desktop Action a]\nExec=y\n", false},
        {"[Desktop Entry]\nName[de]=V\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(holds_only_desktop_keys(c.text, ours), c.only) << c.text;
}

TEST(DesktopEntry, QuotedArgumentReadsBackAsItself) {
    for (std::string arg : {"/a b/c", R"(x"y`z$w\v)", "100%", "%f"}) {
        EXPECT_EQ(split_desktop_exec(desktop_exec_quote(arg)), std::vector<std::string>{arg}) << arg;
    }
}

}  // namespace
}  // namespace vl
