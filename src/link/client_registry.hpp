// The pads that are connected: one entry per open WebSocket connection, the
// last audio-output report of each pad, and the number of registered
// connections. Every change the dashboard shows is announced as an event.
// The two maps have a lock each, held for one short map operation; no event
// is emitted while either is held.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "link/client_listing.hpp"
#include "link/coalesced_notice.hpp"
#include "link/connection_sources.hpp"
#include "link/link_events.hpp"
#include "util/json.hpp"

namespace vl {

struct ConnectedClient {
    std::optional<std::string> name;
    std::optional<std::string> platform;
    std::shared_ptr<KickSignal> kick;
    std::uint64_t connectedAt = 0;
    bool standby = false;
    // Which registration made the entry, so that a connection that ends
    // removes its own entry and never a newer one under the same address.
    std::uint64_t registration = 0;
};

// None for an absent text or one that is empty once Unicode white space is
// trimmed from both ends; otherwise the trimmed text cut to 64 code points.
std::optional<std::string> clean_client_text(std::optional<std::string_view> text);

class ClientRegistry;

// Held by a connection task from its registration on; releasing it (on every
// path, cancellation included) unregisters the connection exactly once.
class ClientGuard {
public:
    ClientGuard(ClientGuard&& other) noexcept;
    ClientGuard& operator=(ClientGuard&&) = delete;
    ~ClientGuard();

    const std::string& conn() const { return conn_; }
    const std::shared_ptr<KickSignal>& kick() const { return kick_; }
    // Unregisters now; later calls and the destructor do nothing.
    void release();

private:
    friend class ClientRegistry;
    ClientGuard(ClientRegistry& registry, std::string conn, std::uint64_t registration,
                std::shared_ptr<KickSignal> kick);

    ClientRegistry* registry_;
    std::string conn_;
    std::uint64_t registration_;
    std::shared_ptr<KickSignal> kick_;
};

class ClientRegistry {
public:
    // Without an executor every change is announced at once; with one, the
    // list, the tray and the count are announced at once for a change and
    // once more at the end of a 100 ms window for those that follow it.
    explicit ClientRegistry(const LinkEvents& events,
                            std::optional<boost::asio::any_io_executor> coalesce_on = std::nullopt);

    // Inserts {no name, no platform, a new kick signal, connectedAt, not in
    // standby} (replacing an entry under the same key), emits the client
    // list, raises the count and emits it.
    ClientGuard register_client(std::string conn, std::uint64_t connected_at_ms);

    // The pads, oldest registration first (ties by conn in byte order).
    std::vector<ClientListing> client_list();
    // The same as client views:
    // {"conn", "connectedAt", "ip", "name", "platform", "standby"}.
    Json clients_snapshot();

    // Cleans name and platform; a present value that differs, or a changed
    // standby, is stored and announced. Nothing clears a name or a platform.
    void update_client_info(const std::string& conn, std::optional<std::string_view> name,
                            std::optional<std::string_view> platform, bool standby);

    // Stores (with a payload) or removes (without) the pad's audio-output
    // report; announces the new list, except for a removal of nothing.
    void set_client_audio_outputs(const std::string& conn, std::optional<Json> payload);
    Json audio_outputs_snapshot();

    std::uint64_t active_connection_count() const { return ACTIVE_CONNECTIONS.load(); }

    // Signals the entry's kick; false when no entry has that key.
    bool disconnect_client_by_id(const std::string& conn);

    // The entry's name, for a clip handler's sender name.
    std::optional<std::string> client_name(const std::string& conn);

private:
    friend class ClientGuard;
    void unregister_client(const std::string& conn, std::uint64_t registration);
    void announce_count(std::uint64_t count);
    // After a change of the list (and maybe of the count).
    void clients_changed();
    void emit_clients_changed();
    void announce_all();

    const LinkEvents& events_;
    std::mutex clients_lock_;
    std::map<std::string, ConnectedClient> CLIENTS;
    std::mutex audio_outputs_lock_;
    std::map<std::string, Json> CLIENT_AUDIO_OUTPUTS;
    std::atomic<std::uint64_t> ACTIVE_CONNECTIONS{0};
    std::uint64_t next_registration_ = 1;  // under clients_lock_
    std::mutex announce_lock_;             // one announcement at a time, in order
    std::optional<std::uint64_t> announced_count_;  // under announce_lock_
    std::unique_ptr<CoalescedNotice> notice_;
};

}  // namespace vl
