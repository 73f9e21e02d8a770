// A desktop entry file through its reader, its localised values and the
// Exec line's quoting. Quoting and escaping an argument read back unchanged.
#include "fuzz_target.hpp"
#include "platform/linux/desktop_entry.hpp"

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
}
