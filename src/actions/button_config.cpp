#include "actions/button_config.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <span>
#include <variant>

#include <fmt/format.h>

namespace vl {
namespace {

using Pointer = Json::json_pointer;
using ReadError = std::optional<std::string>;

// Where a text reader saw repeated keys; a record refuses repeats of its own
// fields only (unknown keys and monitorConfig are taken as they come). Only
// the objects that hold record fields are noted (the button, and each step
// inside its steps), so a text full of repeats elsewhere costs nothing.
class RepeatedKeys {
public:
    void note(std::span<const JsonPathSegment> object_path, std::string_view key) {
        if (holds_record_fields(object_path)) pointers_.insert(json_pointer_text(object_path, key));
    }

    bool contains(const Pointer& at) const { return pointers_.contains(at.to_string()); }
    // A frame without repeats (the usual one) needs no field's pointer built.
    bool empty() const { return pointers_.empty(); }

private:
    static bool holds_record_fields(std::span<const JsonPathSegment> path);

    std::set<std::string> pointers_;
};

// The kinds of field a record holds, as member pointers of the record.
template <class Record>
using FieldMember = std::variant<std::string Record::*,                 // required text
                                 std::optional<std::string> Record::*,  // optional text
                                 std::optional<Json> Record::*,         // any JSON value
                                 std::optional<std::uint64_t> Record::*,
                                 std::optional<std::vector<ActionStep>> Record::*>;

template <class Record>
struct Field {
    std::string_view key;
    FieldMember<Record> member;
};

template <class Record>
struct RecordSpec {
    std::string_view name;           // "struct ButtonConfig"
    std::span<const Field<Record>> fields;
    std::size_t min_array_length;    // the array form may leave out the fields from here on
};

template <class Record>
constexpr Field<Record> value_field(const ActionValueField& field) {
    return {field.key, field.member};
}

// The action's fields are read alike in a button and in a step; in the array
// form of both they stand in two runs, apart in a button.
template <class Record>
constexpr std::array<Field<Record>, 6> kActionLeadingFields = {{
    {"actionType", &Record::action_type},
    value_field<Record>(kShortcutValue),
    value_field<Record>(kMediaAction),
    value_field<Record>(kAppPath),
    value_field<Record>(kCommandValue),
    value_field<Record>(kLinkUrl),
}};

template <class Record>
constexpr std::array<Field<Record>, 2> kActionTrailingFields = {{
    value_field<Record>(kBoardId),
    value_field<Record>(kTextValue),
}};

template <class Record, std::size_t... Sizes>
constexpr std::array<Field<Record>, (Sizes + ...)> joined(const std::array<Field<Record>, Sizes>&... parts) {
    std::array<Field<Record>, (Sizes + ...)> all{};
    std::size_t next = 0;
    ((std::ranges::copy(parts, all.begin() + next), next += Sizes), ...);
    return all;
}

// In the order of the array form.
constexpr auto kStepFields = joined<ActionStep>(kActionLeadingFields<ActionStep>, kActionTrailingFields<ActionStep>,
                                                std::array<Field<ActionStep>, 1>{{{"delayMs", &ActionStep::delay_ms}}});

constexpr auto kButtonFields = joined<ButtonConfig>(
    std::array<Field<ButtonConfig>, 5>{{
        {"id", &ButtonConfig::id},
        {"label", &ButtonConfig::label},
        {"emoji", &ButtonConfig::emoji},
        {"icon", &ButtonConfig::icon},
        {"backgroundColor", &ButtonConfig::background_color},
    }},
    kActionLeadingFields<ButtonConfig>,
    std::array<Field<ButtonConfig>, 3>{{
        {"buttonKind", &ButtonConfig::button_kind},
        {"monitorConfig", &ButtonConfig::monitor_config},
        {"iconSizing", &ButtonConfig::icon_sizing},
    }},
    kActionTrailingFields<ButtonConfig>,
    std::array<Field<ButtonConfig>, 1>{{{"steps", &ButtonConfig::steps}}});

bool RepeatedKeys::holds_record_fields(std::span<const JsonPathSegment> path) {
    if (path.empty()) return true;
    if (path.size() != 2 || !path[1].is_index) return false;
    // The steps field, named in the object form or at its place in the array form.
    static const std::size_t steps_index =
        std::ranges::find(kButtonFields, std::string_view("steps"), &Field<ButtonConfig>::key) - std::begin(kButtonFields);
    const JsonPathSegment& steps = path[0];
    return steps.is_index ? steps.index == steps_index : steps.key == "steps";
}

// The array form's lengths are part of what pads send.
static_assert(kStepFields.size() == 9 && kButtonFields.size() == 17);

const RecordSpec<ActionStep> kStepSpec{"struct ActionStep", kStepFields, 6};
const RecordSpec<ButtonConfig> kButtonSpec{"struct ButtonConfig", kButtonFields, 14};

std::string invalid_type(const Json& value, std::string_view expected) { return invalid_type_text(value, expected); }

template <class Record>
std::expected<Record, std::string> read_record(const Json& value, const RecordSpec<Record>& spec,
                                               const Pointer& at, const RepeatedKeys& repeated);

// Where a field's value stands: its record's pointer and its key or index.
// The pointer itself is built only where a nested record needs it (steps).
struct FieldPlace {
    const Pointer& record;
    std::variant<std::string_view, std::size_t> member;

    Pointer pointer() const {
        if (const auto* key = std::get_if<std::string_view>(&member)) return record / std::string(*key);
        return record / std::get<std::size_t>(member);
    }
};

ReadError read_into(const Json& value, std::string& out) {
    if (!value.is_string()) return invalid_type(value, "a string");
    out = value.get<std::string>();
    return std::nullopt;
}

ReadError read_into(const Json& value, std::optional<std::string>& out) {
    if (value.is_null()) return std::nullopt;
    std::string text;
    if (auto error = read_into(value, text)) return error;
    out = std::move(text);
    return std::nullopt;
}

ReadError read_into(const Json& value, std::optional<Json>& out) {
    if (!value.is_null()) out = value;
    return std::nullopt;
}

ReadError read_into(const Json& value, std::optional<std::uint64_t>& out) {
    constexpr std::string_view kExpected = "an unsigned 64-bit integer";
    if (value.is_null()) return std::nullopt;
    if (value.is_number_unsigned()) {
        out = value.get<std::uint64_t>();
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        return fmt::format("invalid value: integer `{}`, expected {}", value.get<std::int64_t>(), kExpected);
    }
    return invalid_type(value, kExpected);
}

ReadError read_steps(const Json& value, std::optional<std::vector<ActionStep>>& out, const FieldPlace& place,
                     const RepeatedKeys& repeated) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_array()) return invalid_type(value, "a sequence");
    const Pointer at = place.pointer();
    std::vector<ActionStep> steps;
    steps.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        auto step = read_record(value[i], kStepSpec, at / i, repeated);
        if (!step) return step.error();
        steps.push_back(std::move(*step));
    }
    out = std::move(steps);
    return std::nullopt;
}

template <class Record>
ReadError read_field(const Json& value, Record& record, const Field<Record>& field, const FieldPlace& place,
                     const RepeatedKeys& repeated) {
    return std::visit(
        [&](auto member) -> ReadError {
            auto& slot = record.*member;
            if constexpr (std::is_same_v<std::remove_reference_t<decltype(slot)>,
                                         std::optional<std::vector<ActionStep>>>) {
                return read_steps(value, slot, place, repeated);
            } else {
                return read_into(value, slot);
            }
        },
        field.member);
}

template <class Record>
bool is_required(const Field<Record>& field) {
    return std::holds_alternative<std::string Record::*>(field.member);
}

template <class Record>
std::expected<Record, std::string> read_object_form(const Json& object, const RecordSpec<Record>& spec,
                                                    const Pointer& at, const RepeatedKeys& repeated) {
    for (const auto& field : spec.fields) {
        if (!repeated.empty() && repeated.contains(at / std::string(field.key))) {
            return std::unexpected(fmt::format("duplicate field `{}`", field.key));
        }
    }
    Record record{};
    for (const auto& field : spec.fields) {
        auto found = object.find(field.key);
        if (found == object.end()) {
            if (is_required(field)) return std::unexpected(fmt::format("missing field `{}`", field.key));
            continue;
        }
        if (auto error = read_field(*found, record, field, FieldPlace{at, field.key}, repeated)) {
            return std::unexpected(*error);
        }
    }
    return record;
}

template <class Record>
std::expected<Record, std::string> read_array_form(const Json& array, const RecordSpec<Record>& spec,
                                                   const Pointer& at, const RepeatedKeys& repeated) {
    if (array.size() < spec.min_array_length || array.size() > spec.fields.size()) {
        return std::unexpected(fmt::format("invalid length {}, expected {} with {} elements", array.size(),
                                           spec.name, spec.fields.size()));
    }
    Record record{};
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (auto error = read_field(array[i], record, spec.fields[i], FieldPlace{at, i}, repeated)) {
            return std::unexpected(*error);
        }
    }
    return record;
}

template <class Record>
std::expected<Record, std::string> read_record(const Json& value, const RecordSpec<Record>& spec,
                                               const Pointer& at, const RepeatedKeys& repeated) {
    if (value.is_object()) return read_object_form(value, spec, at, repeated);
    if (value.is_array()) return read_array_form(value, spec, at, repeated);
    return std::unexpected(invalid_type(value, spec.name));
}

}  // namespace

std::expected<ButtonConfig, std::string> read_button_config(const Json& value) {
    return read_record(value, kButtonSpec, Pointer{}, RepeatedKeys{});
}

std::expected<ButtonConfig, std::string> parse_button_config(std::string_view text) {
    RepeatedKeys repeated;
    const DuplicateKeyHook note = [&](std::span<const JsonPathSegment> object_path, std::string_view key) {
        repeated.note(object_path, key);
    };
    auto value = parse_json(text, ParseOptions{.on_duplicate_key = &note});
    if (!value) return std::unexpected(value.error());
    return read_record(*value, kButtonSpec, Pointer{}, repeated);
}

std::expected<ActionStep, std::string> read_action_step(const Json& value) {
    return read_record(value, kStepSpec, Pointer{}, RepeatedKeys{});
}

}  // namespace vl
