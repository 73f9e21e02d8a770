#include "platform/autostart.hpp"

namespace vl {
namespace {

constexpr std::string_view kNoFolder = "no autostart folder";

class UnavailableAutostart final : public AutostartPort {
public:
    std::expected<void, std::string> enable() override { return std::unexpected(std::string(kNoFolder)); }
    std::expected<void, std::string> disable() override { return std::unexpected(std::string(kNoFolder)); }
    std::expected<bool, std::string> is_enabled() override { return std::unexpected(std::string(kNoFolder)); }
    std::optional<std::string> read_command() override { return std::nullopt; }
    std::expected<void, std::string> write_command(const std::string&) override {
        return std::unexpected(std::string(kNoFolder));
    }
};

}  // namespace

std::unique_ptr<AutostartPort> AutostartPort::unavailable() { return std::make_unique<UnavailableAutostart>(); }

std::string autostart_command(const std::filesystem::path& program, const std::vector<std::string>& args) {
    std::string command = autostart_quote_argument(program.string());
    for (const auto& arg : args) command.append(" ").append(arg);
    return command;
}

}  // namespace vl
