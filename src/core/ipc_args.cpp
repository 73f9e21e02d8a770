#include "core/ipc_args.hpp"

#include <limits>

#include <fmt/format.h>

namespace vl {
const Json* IpcArgs::find(std::string_view key) const {
    if (!args_.is_object()) return nullptr;
    auto it = args_.find(key);
    return it == args_.end() ? nullptr : &*it;
}

std::string IpcArgs::invalid(std::string_view key, std::string_view reason) const {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason);
}

std::string IpcArgs::missing(std::string_view key) const {
    return invalid(key, fmt::format("command {} missing required key {}", command_, key));
}

std::string IpcArgs::wrong_type(std::string_view key, const Json& found, std::string_view expected) const {
    return invalid(key, invalid_type_text(found, expected));
}

std::expected<bool, std::string> IpcArgs::boolean(std::string_view key) const {
    const Json* v = find(key);
    if (v == nullptr) return std::unexpected(missing(key));
    if (!v->is_boolean()) return std::unexpected(wrong_type(key, *v, "a boolean"));
    return v->get<bool>();
}

std::expected<std::string, std::string> IpcArgs::text(std::string_view key) const {
    const Json* v = find(key);
    if (v == nullptr) return std::unexpected(missing(key));
    if (!v->is_string()) return std::unexpected(wrong_type(key, *v, "a string"));
    return v->get<std::string>();
}

std::expected<std::int32_t, std::string> IpcArgs::int32(std::string_view key) const {
    const Json* v = find(key);
    if (v == nullptr) return std::unexpected(missing(key));
    if (v->is_number_unsigned()) {
        auto n = v->get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return static_cast<std::int32_t>(n);
        return std::unexpected(invalid(key, fmt::format("invalid value: integer `{}`, expected i32", n)));
    }
    if (v->is_number_integer()) {
        auto n = v->get<std::int64_t>();
        if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max()) {
            return static_cast<std::int32_t>(n);
        }
        return std::unexpected(invalid(key, fmt::format("invalid value: integer `{}`, expected i32", n)));
    }
    return std::unexpected(wrong_type(key, *v, "i32"));
}

std::expected<Json, std::string> IpcArgs::value(std::string_view key) const {
    const Json* v = find(key);
    if (v == nullptr) return std::unexpected(missing(key));
    return *v;
}

std::expected<std::optional<double>, std::string> IpcArgs::optional_number(std::string_view key) const {
    const Json* v = find(key);
    if (v == nullptr || v->is_null()) return std::optional<double>{};
    if (!v->is_number()) return std::unexpected(wrong_type(key, *v, "f64"));
    return std::optional<double>(v->get<double>());
}

std::expected<std::optional<bool>, std::string> IpcArgs::optional_boolean(std::string_view key) const {
    const Json* v = find(key);
    if (v == nullptr || v->is_null()) return std::optional<bool>{};
    if (!v->is_boolean()) return std::unexpected(wrong_type(key, *v, "a boolean"));
    return std::optional<bool>(v->get<bool>());
}

}  // namespace vl
