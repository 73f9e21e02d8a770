// dashboard.json: where a user or a test finds the running dashboard and its
// secret. Only the user may read it.
#include "platform/dirs.hpp"
#include "platform/shell/headless/dashboard_server.hpp"
#include "util/error_text.hpp"
#include "util/file_io.hpp"
#include "util/json.hpp"

namespace vl {

std::expected<void, std::string> write_dashboard_session_file(const std::filesystem::path& runtime_dir,
                                                              std::uint16_t port, const std::string& token) {
    if (auto dir = ensure_private_dir(runtime_dir); !dir) return std::unexpected(dir.error());
    std::string origin = "http://127.0.0.1:" + std::to_string(port);
    Json session{{"port", port}, {"token", token}, {"url", origin + "/__vl/login?token=" + token}};
    auto path = runtime_dir / "dashboard.json";
    if (auto written = write_private_file(path, dump_pretty(session)); !written) {
        return std::unexpected("cannot write " + path.string() + ": " + io_error_text(written.error()));
    }
    return {};
}

}  // namespace vl
