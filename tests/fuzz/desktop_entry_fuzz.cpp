// A desktop entry file through its reader, its localised values, the Exec
// line's quoting and the rewrite of one key. Quoting and escaping an
// argument read back unchanged, and so does a key set in the file.
#include "fuzz_target.hpp"
#include "platform/linux/desktop_entry.hpp"
#include "util/exec_words.hpp"

VELMORA_FUZZ_TARGET(desktop_entry) {
    vl::fuzz::FuzzInput input(bytes);
    std::string_view locale = input.line();
    std::string_view text = input.rest();
    auto keys = vl::desktop_locale_keys(locale);
    auto entry = vl::DesktopEntry::parse(text);
    (void)entry.localized("Name", keys);
    (void)entry.flag("NoDisplay");
    if (auto exec = entry.text("Exec")) (void)vl::split_desktop_exec(*exec);

    FUZZ_CHECK(vl::desktop_value_unescape(vl::desktop_value_escape(locale)) == locale);
    if (!locale.empty()) {
        auto arguments = vl::split_desktop_exec(vl::desktop_exec_quote(locale));
        FUZZ_CHECK(arguments && arguments->size() == 1 && (*arguments)[0] == locale);
    }
    auto words = vl::split_exec_words(vl::command_word(locale), vl::PercentSigns::literal);
    FUZZ_CHECK(words && words->size() == 1 && (*words)[0] == locale);
    // A value read back whole (leading blanks are not part of a value).
    if (!locale.starts_with(' ') && !locale.starts_with('\t')) {
        auto rewritten = vl::with_desktop_entry_values(text, {{"Exec", vl::desktop_value_escape(locale)}});
        if (rewritten) FUZZ_CHECK(vl::DesktopEntry::parse(*rewritten).text("Exec") == std::string(locale));
    }
}
