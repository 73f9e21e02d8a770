// Custom buttons: a button whose value is the first line that a command of
// the user's prints. Which buttons count, at which interval, and how a
// command's output becomes the value sent to the pads. Pure.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/processes.hpp"
#include "util/json.hpp"

namespace vl {

inline constexpr std::chrono::milliseconds kDefaultCustomInterval{2000};
inline constexpr std::chrono::milliseconds kMinCustomInterval{500};
inline constexpr std::size_t kCustomValueMaxChars = 80;

struct CustomButton {
    std::string command;  // the readCommand, trimmed
    std::chrono::milliseconds interval = kDefaultCustomInterval;

    bool operator==(const CustomButton&) const = default;
};

// Button id -> its read; a later button with the same id replaces the earlier.
using CustomButtonTable = std::map<std::string, CustomButton>;

// Adds every custom button of `buttons` (when it is an array), in order: an
// object with "buttonKind" "custom", a text "id" and a
// customConfig.readCommand that is not blank. Its interval is
// customConfig.intervalMs when that is a JSON integer of 0 or more (raised to
// 500 ms), else 2000 ms.
void collect_custom_buttons(CustomButtonTable& table, const Json& buttons);

// Every board's pages and own buttons, board by board; the root's pages and
// buttons only when there is no board. Empty when there is no layout.
CustomButtonTable custom_button_table(const std::optional<Json>& layout);

// Finds the value in a command's standard output as it is read: the first
// line (split at "\n", invalid UTF-8 replaced) that is not blank, trimmed
// and cut to 80 characters. It keeps only what that needs (at most 80
// characters of the line, and the bytes of one piece of output until they
// are decoded), however much the command prints.
class FirstLineScanner final : public OutputSink {
public:
    void take(std::string_view bytes) override;
    // At the end of the output.
    std::optional<std::string> value() const;

private:
    void take_line_part(std::string_view bytes);
    void end_line();
    // Moves the complete characters of `pending_` (all of it at a line's end) into `head_`.
    void settle_pending(bool line_ended);

    std::string pending_;  // bytes of the current line not yet settled
    std::string head_;     // the line's text after its leading blanks, at most 80 characters
    bool head_full_ = false;
    std::optional<std::string> value_;
};

// The value of a whole output at once.
std::optional<std::string> custom_value_of_output(std::string_view output);

// The value of a finished read: none when the command could not start, its
// output could not be read or it ran out of time; else what the scanner of
// its standard output found, whatever its exit code and standard error.
std::optional<std::string> custom_value_of_run(const RunResult& run, const FirstLineScanner& out);

}  // namespace vl
