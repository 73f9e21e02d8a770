// The quoting rules of a desktop entry's Exec line, shared by the desktop
// entries themselves and by the command texts that the application list
// gives ("program" followed by its arguments): words are split at blanks,
// tabs and line feeds; a double-quoted part keeps its blanks, and inside it
// a backslash escapes '"', '`', '$' and '\'. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

// What a '%' means. In a desktop entry it starts a field code, a place the
// launcher fills in ("%f", "%U" …; "%%" is a '%'); in a command text it is
// an ordinary character.
enum class PercentSigns { field_codes, literal };

// The words of a text, quoting undone; with field codes, the codes are
// removed and a word made only of them is dropped. Nothing when a quote is
// left open.
std::optional<std::vector<std::string>> split_exec_words(std::string_view text, PercentSigns percent);

// One word in double quotes, with the characters that the rules reserve
// escaped (and '%' doubled where it starts field codes).
std::string quote_exec_word(std::string_view word, PercentSigns percent);

// A word of a command text as it must be written to read back as itself:
// bare when it holds nothing that splits or quotes, else quoted.
std::string command_word(std::string_view word);

}  // namespace vl
