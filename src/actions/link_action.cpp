#include "actions/link_action.hpp"

#include "util/unicode.hpp"

namespace vl {
namespace {

constexpr std::string_view kSchemeEnd = "://";

bool has_web_scheme(std::string_view url) {
    std::string lower = to_lower(url);
    return lower.starts_with("http://") || lower.starts_with("https://");
}

bool has_control_character(std::string_view url) {
    for (std::size_t offset = 0; offset < url.size();) {
        if (is_control(next_code_point(url, offset))) return true;
    }
    return false;
}

// After the first "://", up to the first "/", "?" or "#".
std::string_view host_part(std::string_view url) {
    std::string_view after = url.substr(url.find(kSchemeEnd) + kSchemeEnd.size());
    return after.substr(0, after.find_first_of("/?#"));
}

}  // namespace

std::optional<std::string> link_problem(std::string_view url) {
    if (url.empty()) return "Link URL is empty";
    if (url.size() > kMaxLinkBytes) return "Link URL too long";
    if (!has_web_scheme(url)) return "Link URL must start with http:// or https:// (got: " + std::string(url) + ")";
    if (has_control_character(url)) return "Link URL contains control characters";
    std::string_view host = host_part(url);
    if (host.empty()) return "Link URL is missing a host";
    if (host.find('@') != std::string_view::npos) return "Link URL must not contain credentials (user:pass@)";
    return std::nullopt;
}

ActionResult open_link(ProcessesPort& processes, std::string_view url) {
    std::string_view link = trim(url);
    if (auto problem = link_problem(link)) return std::unexpected(*problem);
    auto opened = processes.spawn_detached(ProcessCommand{std::string(kLinkOpener), {std::string(link)}, ProgramLookup::search_path});
    if (!opened) return std::unexpected("Failed to open link via " + std::string(kLinkOpener) + ": " + opened.error().text);
    return {};
}

}  // namespace vl
