// dashboard.json: where a user or a test finds the running dashboard and its
// secret. Only the user may read it.
#include "platform/dirs.hpp"
#include "platform/shell/headless/dashboard_auth.hpp"
#include "platform/shell/headless/dashboard_server.hpp"
#include "util/error_text.hpp"
#include "util/file_io.hpp"
#include "util/json.hpp"
#include "util/random.hpp"

namespace vl {
namespace {

constexpr std::size_t kSessionFileMaxBytes = 4096;

// The secret of the last run, when its file is still ours and private: the
// runtime folder ends with the user's session, and so does the secret.
std::optional<std::string> kept_secret(const std::filesystem::path& file) {
    if (!is_private_file(file)) return std::nullopt;
    auto text = read_file_no_follow(file, kSessionFileMaxBytes);
    if (!text) return std::nullopt;
    Json session = Json::parse(*text, nullptr, false);
    if (!session.is_object()) return std::nullopt;
    auto token = session.find("token");
    if (token == session.end() || !token->is_string() || !is_dashboard_token(token->get_ref<const std::string&>())) {
        return std::nullopt;
    }
    return token->get<std::string>();
}

}  // namespace

std::expected<std::string, std::string> dashboard_secret(const std::filesystem::path& runtime_dir) {
    if (auto kept = kept_secret(runtime_dir / "dashboard.json")) return std::move(*kept);
    auto fresh = random_hex(kDashboardTokenBytes);
    if (!fresh) return std::unexpected("no random bytes for the dashboard secret: " + fresh.error());
    return std::move(*fresh);
}

std::expected<void, std::string> write_dashboard_session_file(const std::filesystem::path& runtime_dir,
                                                              std::uint16_t port, const std::string& token) {
    if (auto dir = ensure_private_dir(runtime_dir); !dir) return std::unexpected(dir.error());
    std::string origin = "http://127.0.0.1:" + std::to_string(port);
    Json session{{"port", port}, {"token", token}, {"url", origin + "/__vl/login?token=" + token}};
    auto path = runtime_dir / "dashboard.json";
    std::string text = dump_pretty(session);
    // A restart finds the file it wrote itself, private and with the same
    // port and secret: it stays as it is.
    if (is_private_file(path) && read_file_no_follow(path, kSessionFileMaxBytes) == text) return {};
    if (auto written = write_private_file(path, text); !written) {
        return std::unexpected("cannot write " + path.string() + ": " + io_error_text(written.error()));
    }
    return {};
}

}  // namespace vl
