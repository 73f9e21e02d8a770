// Desktop entry files (the XDG .desktop format): reading the [Desktop Entry]
// group, localised values, and the Exec line's quoting and field codes; and
// the escapes for writing one. Pure.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

// The keys of the [Desktop Entry] group with their raw values (blanks around
// "=" dropped); of a repeated key the first counts; comments and other
// groups are skipped.
class DesktopEntry {
public:
    static DesktopEntry parse(std::string_view text);

    // The value with the string escapes undone (\s \n \t \r \\).
    std::optional<std::string> text(std::string_view key) const;
    // The value for the best matching of `locale_keys` ("de_AT", "de" …:
    // key[de_AT] before key[de]), else the plain key's.
    std::optional<std::string> localized(std::string_view key, const std::vector<std::string>& locale_keys) const;
    // True only for the value "true".
    bool flag(std::string_view key) const;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// A key of the [Desktop Entry] group to set in an existing entry's text. The
// value is written as given (escape it first).
struct DesktopEntryValue {
    std::string_view key;
    std::string value;
    bool only_if_present = false;  // change it where it is, never add it
};

// The text with each key's first line in the [Desktop Entry] group set to
// its value and the keys that are not there added after the group's last
// line; every other line stays as it was. Nothing when the text has no
// [Desktop Entry] group.
std::optional<std::string> with_desktop_entry_values(std::string_view text, const std::vector<DesktopEntryValue>& values);

// Whether the text holds nothing but the [Desktop Entry] group with keys of
// `keys` (blank lines aside): no comment, other group or other key.
bool holds_only_desktop_keys(std::string_view text, const std::vector<std::string_view>& keys);

// The locale suffixes to try for a locale name lang_COUNTRY.ENCODING@MODIFIER,
// best first: lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang.
// "C", "POSIX" and the empty text give none.
std::vector<std::string> desktop_locale_keys(std::string_view locale);

// The Exec value (string escapes already undone) as arguments: quoting
// undone, field codes removed ("%%" is a "%"; an argument made only of field
// codes is dropped). Nothing when a quote is left open.
std::optional<std::vector<std::string>> split_desktop_exec(std::string_view exec);

// One argument of an Exec line, always in double quotes, with the characters
// that the quoting rules reserve ('"', '`', '$', '\') escaped and '%' doubled.
std::string desktop_exec_quote(std::string_view argument);

// Escapes a value of string type ('\' and control characters) for a key=value line.
std::string desktop_value_escape(std::string_view value);
std::string desktop_value_unescape(std::string_view value);

}  // namespace vl
