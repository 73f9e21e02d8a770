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
