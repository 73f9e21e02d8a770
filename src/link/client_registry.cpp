#include "link/client_registry.hpp"

#include <chrono>

#include <algorithm>
#include <utility>

#include "util/unicode.hpp"

namespace vl {
namespace {

constexpr std::size_t kClientTextMaxCodePoints = 64;
// Changes that follow one within this window are announced together at its end.
constexpr std::chrono::milliseconds kAnnounceWindow{100};
constexpr std::string_view kClientsChanged = "clients-changed";

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json client_view(const ClientListing& client) {
    return Json{{"conn", client.conn},
                {"connectedAt", client.connectedAt},
                {"ip", std::string(conn_ip(client.conn))},
                {"name", optional_text(client.name)},
                {"platform", optional_text(client.platform)},
                {"standby", client.standby}};
}

// A device name may hold anything; line breaks, terminal controls and
// direction overrides would disguise it in the dashboard, the tray and the log.
std::string without_control_characters(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size();) {
        std::size_t start = offset;
        char32_t code_point = next_code_point(text, offset);
        if (!is_control(code_point) && !is_bidi_control(code_point)) kept.append(text.substr(start, offset - start));
    }
    return kept;
}

bool differs(const std::optional<std::string>& update, const std::optional<std::string>& stored) {
    return update && update != stored;
}

}  // namespace

std::optional<std::string> clean_client_text(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string shown = without_control_characters(*text);
    std::string_view trimmed = trim(shown);
    if (trimmed.empty()) return std::nullopt;
    return std::string(take_code_points(trimmed, kClientTextMaxCodePoints));
}

ClientGuard::ClientGuard(ClientRegistry& registry, std::string conn, std::uint64_t registration,
                         std::shared_ptr<KickSignal> kick)
    : registry_(&registry), conn_(std::move(conn)), registration_(registration), kick_(std::move(kick)) {}

ClientGuard::ClientGuard(ClientGuard&& other) noexcept
    : registry_(std::exchange(other.registry_, nullptr)),
      conn_(std::move(other.conn_)),
      registration_(other.registration_),
      kick_(std::move(other.kick_)) {}

ClientGuard::~ClientGuard() { release(); }

void ClientGuard::release() {
    if (auto* registry = std::exchange(registry_, nullptr)) registry->unregister_client(conn_, registration_);
}

ClientRegistry::ClientRegistry(const LinkEvents& events, std::optional<boost::asio::any_io_executor> coalesce_on)
    : events_(events) {
    if (coalesce_on) notice_ = std::make_unique<CoalescedNotice>(*coalesce_on, kAnnounceWindow, [this] { announce_all(); });
}

ClientGuard ClientRegistry::register_client(std::string conn, std::uint64_t connected_at_ms) {
    auto kick = std::make_shared<KickSignal>();
    std::uint64_t registration;
    {
        std::lock_guard guard(clients_lock_);
        registration = next_registration_++;
        ConnectedClient client;
        client.kick = kick;
        client.connectedAt = connected_at_ms;
        client.registration = registration;
        CLIENTS.insert_or_assign(conn, std::move(client));
    }
    ++ACTIVE_CONNECTIONS;
    clients_changed();
    return ClientGuard(*this, std::move(conn), registration, std::move(kick));
}

void ClientRegistry::unregister_client(const std::string& conn, std::uint64_t registration) {
    bool own_entry;
    {
        std::lock_guard guard(clients_lock_);
        auto entry = CLIENTS.find(conn);
        own_entry = entry == CLIENTS.end() || entry->second.registration == registration;
    }
    // A newer connection from the same address keeps its entry and its report.
    if (own_entry) set_client_audio_outputs(conn, std::nullopt);
    {
        std::lock_guard guard(clients_lock_);
        auto entry = CLIENTS.find(conn);
        if (entry != CLIENTS.end() && entry->second.registration == registration) CLIENTS.erase(entry);
    }
    --ACTIVE_CONNECTIONS;
    clients_changed();
}

void ClientRegistry::announce_count(std::uint64_t count) { events_.send("client-count-changed", Json{{"count", count}}); }

void ClientRegistry::clients_changed() {
    if (notice_) {
        notice_->poke();
    } else {
        announce_all();
    }
}

// The list and the tray, then the count when it moved since it was last told.
void ClientRegistry::announce_all() {
    std::lock_guard guard(announce_lock_);
    emit_clients_changed();
    std::uint64_t count = ACTIVE_CONNECTIONS.load();
    if (announced_count_ == count) return;
    announced_count_ = count;
    announce_count(count);
}

std::vector<ClientListing> ClientRegistry::client_list() {
    std::vector<ClientListing> listed;
    {
        std::lock_guard guard(clients_lock_);
        listed.reserve(CLIENTS.size());
        for (const auto& [conn, client] : CLIENTS)
            listed.push_back({conn, client.name, client.platform, client.connectedAt, client.standby});
    }
    // The map is in conn order already, so a stable sort leaves ties in it.
    std::ranges::stable_sort(listed, {}, &ClientListing::connectedAt);
    return listed;
}

Json ClientRegistry::clients_snapshot() {
    Json views = Json::array();
    for (const ClientListing& client : client_list()) views.push_back(client_view(client));
    return views;
}

// The list is built only for a page that would see it: a burst of pads
// with no dashboard open costs no snapshot of them all.
void ClientRegistry::emit_clients_changed() {
    if (events_.heard(kClientsChanged)) events_.send(std::string(kClientsChanged), clients_snapshot());
    events_.tray_changed();
}

void ClientRegistry::update_client_info(const std::string& conn, std::optional<std::string_view> name,
                                        std::optional<std::string_view> platform, bool standby) {
    auto clean_name = clean_client_text(name);
    auto clean_platform = clean_client_text(platform);
    {
        std::lock_guard guard(clients_lock_);
        auto entry = CLIENTS.find(conn);
        if (entry == CLIENTS.end()) return;
        ConnectedClient& client = entry->second;
        bool changed = differs(clean_name, client.name) || differs(clean_platform, client.platform) ||
                       standby != client.standby;
        if (!changed) return;
        if (clean_name) client.name = std::move(clean_name);
        if (clean_platform) client.platform = std::move(clean_platform);
        client.standby = standby;
    }
    clients_changed();
}

void ClientRegistry::set_client_audio_outputs(const std::string& conn, std::optional<Json> payload) {
    {
        std::lock_guard guard(audio_outputs_lock_);
        if (payload) {
            CLIENT_AUDIO_OUTPUTS.insert_or_assign(conn, std::move(*payload));
        } else if (CLIENT_AUDIO_OUTPUTS.erase(conn) == 0) {
            return;
        }
    }
    events_.send("audio-outputs-changed", audio_outputs_snapshot());
}

Json ClientRegistry::audio_outputs_snapshot() {
    Json payloads = Json::array();
    std::lock_guard guard(audio_outputs_lock_);
    for (const auto& [conn, payload] : CLIENT_AUDIO_OUTPUTS) payloads.push_back(payload);
    return payloads;
}

bool ClientRegistry::disconnect_client_by_id(const std::string& conn) {
    std::shared_ptr<KickSignal> kick;
    {
        std::lock_guard guard(clients_lock_);
        auto entry = CLIENTS.find(conn);
        if (entry == CLIENTS.end()) return false;
        kick = entry->second.kick;
    }
    kick->signal();
    return true;
}

std::optional<std::string> ClientRegistry::client_name(const std::string& conn) {
    std::lock_guard guard(clients_lock_);
    auto entry = CLIENTS.find(conn);
    if (entry == CLIENTS.end()) return std::nullopt;
    return entry->second.name;
}

}  // namespace vl
