#include "platform/linux/x11_input.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <poll.h>

#include "platform/linux/x11_input_errors.hpp"
#include "platform/linux/x11_input_keysyms.hpp"
#include "util/log.hpp"
// Last: Xlib's macros (None, Bool, ...) clash with headers included after it.
#include "platform/linux/x11_library.hpp"

namespace vl {
namespace {

// Time for clients to translate events sent through a spare keycode before
// its mapping changes again.
constexpr auto kRemapSettle = std::chrono::milliseconds(30);

// A keycode with no keysym, lent to keysyms that the keyboard map lacks.
struct SpareKeycode {
    KeyCode code = 0;
    KeySym mapped = NoSymbol;
    int held = 0;              // key-down events not yet followed by a key-up
    bool sent_since_pause = false;
    std::uint64_t last_use = 0;
};

}  // namespace

// The connection that every session of the port shares: opened at the first
// session and kept, since opening a display and reading its keyboard map
// cost more than the key events themselves. The spare keycodes are found
// again whenever the keyboard map changed.
class X11Input::Connection {
public:
    Connection(const X11Library& x, const XTestLibrary& xtest, Display* display)
        : x_(x), xtest_(xtest), display_(display) {
        ConnectionLossGuard::watch(x_, display_);
        x_.set_io_error_exit_handler(display_, &Connection::on_connection_lost, this);
        find_spare_keycodes();
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        x_.close_display(display_);
        ConnectionLossGuard::forget(display_);
    }

    const X11Library& x() const { return x_; }
    Display* display() const { return display_; }
    bool lost() const { return lost_; }

    // Takes the keyboard-map changes announced since the last session
    // (ours included), and notices a server that went away; the rest of the
    // events are of no interest here. When the server has sent nothing since
    // the last session ended (its closing round trip read everything before
    // it), this is one poll of the socket and no call into Xlib.
    void take_mapping_changes() {
        if (lost_ || (x_.events_queued(display_, QueuedAlready) == 0 && !socket_readable())) return;
        ErrorTrap trap(x_, display_);
        bool keyboard_changed = false;
        while (!lost_ && x_.pending(display_) > 0) {
            XEvent event;
            x_.next_event(display_, &event);
            if (event.type != MappingNotify) continue;
            x_.refresh_keyboard_mapping(&event.xmapping);
            keyboard_changed = keyboard_changed || event.xmapping.request == MappingKeyboard;
        }
        if (keyboard_changed && !lost_) find_spare_keycodes();
    }

    std::expected<void, std::string> send_one(const InputEvent& event) {
        if (lost_) return std::unexpected("the connection to the X server was lost");
        bool down = std::visit([](const auto& e) { return e.down; }, event);
        auto code = keycode_for(event);
        if (!code) return std::unexpected(code.error());
        // Queued: the operation's keys leave together in its closing round
        // trip (or sooner when Xlib's buffer fills, or a pause for remapped
        // keys syncs), in order. A write per key cost a wake-up of the
        // server per key, for no gain: nothing waits between them.
        xtest_.fake_key_event(display_, *code, down ? True : False, CurrentTime);
        note_spare_use(*code, down);
        return {};
    }

    void restore_spares() {
        if (lost_ || !least_recent([](const SpareKeycode& s) { return s.mapped != NoSymbol; })) return;
        if (least_recent([](const SpareKeycode& s) { return s.sent_since_pause; })) pause_for_clients();
        std::vector<KeySym> none(static_cast<std::size_t>(keysyms_per_keycode_), NoSymbol);
        for (auto& spare : spares_) {
            if (spare.mapped == NoSymbol) continue;
            x_.change_keyboard_mapping(display_, spare.code, keysyms_per_keycode_, none.data(), 1);
            spare.mapped = NoSymbol;
        }
    }

private:
    static void on_connection_lost(Display*, void* connection) {
        // Returning keeps the process alive; the connection is unusable from here on.
        static_cast<Connection*>(connection)->lost_ = true;
    }

    // Something to read: events, or the end of a server that went away.
    bool socket_readable() const {
        pollfd socket{ConnectionNumber(display_), POLLIN, 0};
        return ::poll(&socket, 1, 0) != 0;
    }

    void find_spare_keycodes() {
        spares_.clear();
        int min_code = 0;
        int max_code = 0;
        x_.display_keycodes(display_, &min_code, &max_code);
        int count = max_code - min_code + 1;
        KeySym* map = x_.get_keyboard_mapping(display_, static_cast<KeyCode>(min_code), count, &keysyms_per_keycode_);
        if (!map) return;
        for (int i = 0; i < count; ++i) {
            bool unused = true;
            for (int level = 0; level < keysyms_per_keycode_; ++level) {
                unused = unused && map[i * keysyms_per_keycode_ + level] == NoSymbol;
            }
            if (unused) spares_.push_back(SpareKeycode{.code = static_cast<KeyCode>(min_code + i)});
        }
        x_.free(map);
    }

    std::expected<KeyCode, std::string> keycode_for(const InputEvent& event) {
        if (const auto* key = std::get_if<KeyEvent>(&event)) {
            KeySym sym = std::visit(
                [](auto k) -> KeySym {
                    if constexpr (std::is_same_v<decltype(k), NamedKey>) return keysym_for_named_key(k);
                    else return keysym_for_character(k);
                },
                key->key);
            if (KeyCode code = x_.keysym_to_keycode(display_, sym); code != 0 && !is_lent(code)) return code;
            return spare_for(sym);
        }
        // Text goes through a spare keycode always, so that neither the layout
        // nor a held or locked modifier changes the character.
        return spare_for(keysym_for_character(std::get<UnicodeEvent>(event).code_point));
    }

    // Xlib's copy of the map learns of our own remapping only when its
    // notice arrives: a spare's code must not be taken for the key it held.
    bool is_lent(KeyCode code) const {
        return std::any_of(spares_.begin(), spares_.end(), [code](const SpareKeycode& s) { return s.code == code; });
    }

    std::expected<KeyCode, std::string> spare_for(KeySym sym) {
        for (auto& spare : spares_) {
            if (spare.mapped == sym) {
                spare.last_use = ++use_clock_;
                return spare.code;
            }
        }
        SpareKeycode* chosen = choose_spare();
        if (!chosen) {
            return std::unexpected(spares_.empty() ? "the keyboard map has no spare key code"
                                                   : "every spare key code is held down");
        }
        std::vector<KeySym> levels(static_cast<std::size_t>(keysyms_per_keycode_), sym);
        x_.change_keyboard_mapping(display_, chosen->code, keysyms_per_keycode_, levels.data(), 1);
        chosen->mapped = sym;
        chosen->last_use = ++use_clock_;
        return chosen->code;
    }

    // An unmapped spare, else the least recently used one that is not held
    // and has sent nothing since the last pause; when every free one has,
    // one pause frees them all at once.
    SpareKeycode* choose_spare() {
        if (SpareKeycode* unmapped = least_recent([](const SpareKeycode& s) { return s.mapped == NoSymbol; })) {
            return unmapped;
        }
        auto reusable = [](const SpareKeycode& s) { return s.held == 0 && !s.sent_since_pause; };
        if (SpareKeycode* spare = least_recent(reusable)) return spare;
        if (!least_recent([](const SpareKeycode& s) { return s.held == 0; })) return nullptr;
        pause_for_clients();
        return least_recent(reusable);
    }

    template <class Pred>
    SpareKeycode* least_recent(Pred&& pred) {
        SpareKeycode* chosen = nullptr;
        for (auto& spare : spares_) {
            if (pred(spare) && (!chosen || spare.last_use < chosen->last_use)) chosen = &spare;
        }
        return chosen;
    }

    void note_spare_use(KeyCode code, bool down) {
        for (auto& spare : spares_) {
            if (spare.code != code || spare.mapped == NoSymbol) continue;
            spare.held = down ? spare.held + 1 : std::max(0, spare.held - 1);
            spare.sent_since_pause = true;
        }
    }

    void pause_for_clients() {
        x_.sync(display_, False);
        std::this_thread::sleep_for(kRemapSettle);
        for (auto& spare : spares_) spare.sent_since_pause = false;
    }

    const X11Library& x_;
    const XTestLibrary& xtest_;
    Display* display_;
    int keysyms_per_keycode_ = 1;
    std::vector<SpareKeycode> spares_;
    std::uint64_t use_clock_ = 0;
    bool lost_ = false;
};

namespace {

// One operation on the shared connection. X errors of the whole operation
// are the session's; its one round trip comes at finish().
class X11InputSession final : public InputSession {
public:
    X11InputSession(std::unique_lock<std::mutex> lock, X11Input::Connection& connection)
        : lock_(std::move(lock)), connection_(connection), trap_(connection.x(), connection.display()) {}
    X11InputSession(const X11InputSession&) = delete;
    X11InputSession& operator=(const X11InputSession&) = delete;
    ~X11InputSession() override { (void)finish(); }

    std::expected<void, std::string> send(std::span<const InputEvent> events) override {
        for (const auto& event : events) {
            if (auto sent = connection_.send_one(event); !sent) return std::unexpected(input_failed_text(sent.error()));
        }
        return reported_failure();
    }

    std::expected<void, std::string> finish() override {
        if (finished_) return {};
        finished_ = true;
        connection_.restore_spares();
        if (!connection_.lost()) connection_.x().sync(connection_.display(), False);
        return reported_failure();
    }

private:
    std::expected<void, std::string> reported_failure() const {
        if (connection_.lost()) return std::unexpected(input_failed_text("the connection to the X server was lost"));
        if (auto error = trap_.error()) return std::unexpected(input_failed_text(*error));
        return {};
    }

    std::unique_lock<std::mutex> lock_;
    X11Input::Connection& connection_;
    ErrorTrap trap_;
    bool finished_ = false;
};

std::string shown_display_name(const std::string& name) {
    if (!name.empty()) return name;
    const char* from_environment = std::getenv("DISPLAY");
    return from_environment ? from_environment : "";
}

}  // namespace

X11Input::X11Input(std::string display_name) : display_name_(std::move(display_name)) {}
X11Input::~X11Input() = default;

std::expected<std::unique_ptr<X11Input::Connection>, std::string> X11Input::connect() const {
    std::string shown = shown_display_name(display_name_);
    // No display named at all: nothing to load the libraries for.
    if (shown.empty()) return std::unexpected(std::string("cannot open display \"\""));
    auto x = x11_library();
    if (!x) return std::unexpected(x.error());
    auto xtest = xtest_library();
    if (!xtest) return std::unexpected(xtest.error());
    Display* display = (*x)->open_display(display_name_.empty() ? nullptr : display_name_.c_str());
    if (!display) return std::unexpected(fmt::format("cannot open display \"{}\"", shown));
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!(*xtest)->query_extension(display, &event_base, &error_base, &major, &minor)) {
        std::string name = DisplayString(display);
        (*x)->close_display(display);
        return std::unexpected(fmt::format("the X server of display \"{}\" has no XTEST extension", name));
    }
    ErrorTrap trap(**x, display);
    return std::make_unique<Connection>(**x, **xtest, display);
}

std::expected<std::unique_ptr<InputSession>, std::string> X11Input::open_session() {
    std::unique_lock lock(mutex_);
    if (connection_) connection_->take_mapping_changes();
    // A server that went away (or restarted) since the last session: connect anew.
    if (connection_ && connection_->lost()) connection_.reset();
    if (!connection_) {
        auto connected = connect();
        if (!connected) return std::unexpected(connected.error());
        connection_ = std::move(*connected);
    }
    return std::make_unique<X11InputSession>(std::move(lock), *connection_);
}

std::unique_ptr<X11Input> X11Input::connect_if_available(std::string display_name) {
    auto port = std::make_unique<X11Input>(std::move(display_name));
    auto session = port->open_session();
    if (!session) {
        log_line("warn", "input", "input simulation is unavailable: " + session.error());
        return nullptr;
    }
    return port;
}

}  // namespace vl
