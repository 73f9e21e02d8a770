// In-memory autostart entry.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/autostart.hpp"

namespace vl {

class SimAutostart final : public AutostartPort {
public:
    explicit SimAutostart(std::string enabled_command) : enabled_command_(std::move(enabled_command)) {}
    // An entry that, once enabled, holds the command a real entry would.
    static std::unique_ptr<SimAutostart> for_program(const std::filesystem::path& program,
                                                     const std::vector<std::string>& launch_args);
    std::expected<void, std::string> enable() override;
    std::expected<void, std::string> disable() override;
    std::expected<bool, std::string> is_enabled() override;
    std::optional<std::string> read_command() override;
    std::expected<void, std::string> write_command(const std::string& command) override;

private:
    std::mutex lock_;
    std::string enabled_command_;
    std::optional<std::string> command_;
};

}  // namespace vl
