// Typed reading of an IPC call's named arguments. A missing argument or one
// of the wrong JSON type is refused with a text that names the command and
// the argument; the command's body then does not run.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "util/json.hpp"

namespace vl {

class IpcArgs {
public:
    IpcArgs(std::string command, Json args) : command_(std::move(command)), args_(std::move(args)) {}

    const std::string& command() const { return command_; }

    std::expected<bool, std::string> boolean(std::string_view key) const;
    std::expected<std::string, std::string> text(std::string_view key) const;
    std::expected<std::int32_t, std::string> int32(std::string_view key) const;
    // Any JSON value; only a missing key is refused.
    std::expected<Json, std::string> value(std::string_view key) const;
    // Missing and null both read as nothing.
    std::expected<std::optional<double>, std::string> optional_number(std::string_view key) const;
    std::expected<std::optional<bool>, std::string> optional_boolean(std::string_view key) const;

    // The refusal text for an argument that is present but unusable.
    std::string invalid(std::string_view key, std::string_view reason) const;

private:
    const Json* find(std::string_view key) const;
    std::string missing(std::string_view key) const;
    std::string wrong_type(std::string_view key, const Json& found, std::string_view expected) const;

    std::string command_;
    Json args_;
};

}  // namespace vl
