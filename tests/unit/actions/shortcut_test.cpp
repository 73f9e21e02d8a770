#include <gtest/gtest.h>

#include "actions/shortcut.hpp"
#include "platform/input_event_text.hpp"
#include "platform/sim/sim_input.hpp"

namespace vl {
namespace {

using Texts = std::vector<std::string>;

// "Control Shift + Escape": the modifiers, then the base keys.
std::string plan_text(const ShortcutPlan& plan) {
    std::string text;
    for (const auto& key : plan.modifiers) text += key_name(key) + " ";
    text += "+";
    for (const auto& key : plan.base_keys) text += " " + key_name(key);
    return text;
}

std::string outcome(std::string_view shortcut) {
    auto plan = plan_shortcut(shortcut);
    return plan ? plan_text(*plan) : "error: " + plan.error();
}

TEST(ShortcutGrammar, TokensToKeysOrErrors) {
    struct Case {
        std::string shortcut;
        std::string outcome;
    } cases[] = {
        {"Ctrl+Shift+Esc", "Control Shift + Escape"},
        {"ctrl + C", "Control + Unicode('c')"},
        {"Ctrl++C", "Control + Unicode('c')"},
        {"x+Ctrl", "Control + Unicode('x')"},
        {"A+B", "+ Unicode('a') Unicode('b')"},
        {"ctrl+a+a", "Control + Unicode('a') Unicode('a')"},
        {"Ctrl+Shift+Control+x", "Control Shift Control + Unicode('x')"},
        {"Cmd+Space", "Meta + Space"},
        {"Command+Space", "Meta + Space"},
        {"win+super+META+space", "Meta Meta Meta + Space"},
        {"Option+ALT+tab", "Alt Alt + Tab"},
        {"control+Enter+return", "Control + Return Return"},
        {"Print+PrtSc+PrintScreen", "+ PrintScr PrintScr PrintScr"},
        {"f1+F12", "+ F1 F12"},
        {"Esc+escape+BackSpace+del+Delete", "+ Escape Escape Backspace Delete Delete"},
        {"pgup+PageUp+pgdn+PgDown+pagedown", "+ PageUp PageUp PageDown PageDown PageDown"},
        {"home+End", "+ Home End"},
        {"up+ArrowUp+down+arrowdown", "+ UpArrow UpArrow DownArrow DownArrow"},
        {"left+arrowLeft+right+ArrowRight", "+ LeftArrow LeftArrow RightArrow RightArrow"},
        {"Shift+1", "Shift + Unicode('1')"},
        {"Ctrl+'", "Control + Unicode('\\'')"},
        {"Ctrl+Ä", "Control + Unicode('ä')"},
        {"Alt+Я", "Alt + Unicode('я')"},
        {"Ctrl+ẞ", "Control + Unicode('ß')"},
        // White space is trimmed the Unicode way: no-break and ideographic spaces too.
        {"Ctrl +\u00A0C\u3000", "Control + Unicode('c')"},
        {"", "error: Empty shortcut: ''"},
        {"+", "error: Empty shortcut: '+'"},
        {" + ", "error: Empty shortcut: ' + '"},
        {"Ctrl+Shift", "error: Shortcut 'Ctrl+Shift' has only modifiers and no base key"},
        {"Ctrl+Foo", "error: Unrecognized key token: 'Foo'"},
        {" ctrl + FOO ", "error: Unrecognized key token: 'FOO'"},
        {"F13", "error: Unrecognized key token: 'F13'"},
        {"Ctrl+ab", "error: Unrecognized key token: 'ab'"},
        // The lower case of "İ" is two code points, so it is no single character.
        {"Ctrl+İ", "error: Unrecognized key token: 'İ'"},
        // The first bad token decides, before the missing base key is noticed.
        {"Ctrl+Foo+Shift", "error: Unrecognized key token: 'Foo'"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.shortcut), c.outcome) << c.shortcut;
}

TEST(RunShortcut, PressesModifiersThenBaseKeysAndReleasesInReverse) {
    SimInput port;
    InputState state(port);
    ASSERT_TRUE(run_shortcut(state, "Ctrl+Shift+Esc"));
    ASSERT_TRUE(run_shortcut(state, "A+B"));
    EXPECT_EQ(event_texts(port.events()),
              (Texts{"Control down", "Shift down", "Escape down", "Escape up", "Shift up", "Control up",
                     "Unicode('a') down", "Unicode('b') down", "Unicode('b') up", "Unicode('a') up"}));
}

// A refused press releases what was pressed before it, last first, and
// names the key that failed.
TEST(RunShortcut, RollsBackWhenAPressFails) {
    struct Case {
        std::uint64_t fail_at;
        Texts events;
        std::string error;
    } cases[] = {
        {1, {}, "Modifier press failed (Control): " + kRefusedPress},
        {2, {"Control down", "Control up"}, "Modifier press failed (Shift): " + kRefusedPress},
        {3, {"Control down", "Shift down", "Shift up", "Control up"},
         "Base key press failed (Unicode('a')): " + kRefusedPress},
        {4,
         {"Control down", "Shift down", "Unicode('a') down", "Unicode('a') up", "Shift up", "Control up"},
         "Base key press failed (Unicode('b')): " + kRefusedPress},
    };
    for (const auto& c : cases) {
        SimInput port(SimInput::Options{.fail_at = c.fail_at});
        InputState state(port);
        auto result = run_shortcut(state, "Ctrl+Shift+A+B");
        ASSERT_FALSE(result) << c.fail_at;
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(event_texts(port.events()), c.events) << c.fail_at;
    }
}

// Parse errors come before the input context, so they show even when input
// is unavailable, and touch no key.
TEST(RunShortcut, ParseErrorsComeBeforeAnyInput) {
    auto no_input = InputPort::unavailable();
    InputState unavailable(*no_input);
    EXPECT_EQ(run_shortcut(unavailable, "Ctrl+Foo").error(), "Unrecognized key token: 'Foo'");
    EXPECT_EQ(run_shortcut(unavailable, "Ctrl+C").error(), "natv.inputInit|input simulation is unavailable");
    SimInput port;
    InputState state(port);
    EXPECT_FALSE(run_shortcut(state, "Ctrl+Shift"));
    EXPECT_TRUE(port.events().empty());
}

}  // namespace
}  // namespace vl
