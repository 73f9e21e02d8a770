#include "platform/sim/sim_autostart.hpp"

namespace vl {

std::unique_ptr<SimAutostart> SimAutostart::for_program(const std::filesystem::path& program,
                                                        const std::vector<std::string>& launch_args) {
    return std::make_unique<SimAutostart>(autostart_command(program, launch_args));
}

std::expected<void, std::string> SimAutostart::enable() {
    std::lock_guard guard(lock_);
    command_ = enabled_command_;
    return {};
}

std::expected<void, std::string> SimAutostart::disable() {
    std::lock_guard guard(lock_);
    command_.reset();
    return {};
}

std::expected<bool, std::string> SimAutostart::is_enabled() {
    std::lock_guard guard(lock_);
    return command_.has_value();
}

std::optional<std::string> SimAutostart::read_command() {
    std::lock_guard guard(lock_);
    return command_;
}

std::expected<void, std::string> SimAutostart::write_command(const std::string& command) {
    std::lock_guard guard(lock_);
    command_ = command;
    return {};
}

}  // namespace vl
