#include "platform/linux/x11_clipboard.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/linux/x11_clipboard_formats.hpp"
#include "platform/linux/x11_input_errors.hpp"

// Last: Xlib's macros (None, Bool, ...) clash with the headers before.
#include "platform/linux/x11_library.hpp"
#include <X11/Xatom.h>

namespace vl {
namespace {

using Kind = ClipboardFailure::Kind;
using Clock = std::chrono::steady_clock;

constexpr auto kOwnerAnswerTime = std::chrono::seconds(2);
constexpr std::size_t kReadLimit = 128u << 20;  // larger selections are refused
constexpr std::size_t kMaxIncrPiece = 256u << 10;

struct OwnedContent {
    std::map<ClipFormat, std::string> bytes;
    std::optional<std::vector<std::string>> files;
    bool has(ClipFormat format) const { return format == ClipFormat::files ? files.has_value() : bytes.contains(format); }
};

// The data of one target as served to another program.
std::optional<std::string> target_data(const OwnedContent& content, std::string_view target) {
    auto format = x11_format_of_target(target);
    if (!format || !content.has(*format)) return std::nullopt;
    if (*format == ClipFormat::files) {
        if (target == "text/uri-list") return uri_list_from_paths(*content.files);
        return gnome_copied_files_from_paths(*content.files);
    }
    if (target == "STRING" || target == "TEXT") return std::nullopt;  // UTF-8 targets only
    const std::string& bytes = content.bytes.at(*format);
    if (*format == ClipFormat::bitmap) return bmp_file_from_bitmap(bytes);
    return bytes;
}

// One large answer sent piece by piece as the requestor deletes the property.
struct OutgoingIncr {
    Window requestor = 0;
    Atom property = 0;
    Atom type = 0;
    std::string data;
    std::size_t offset = 0;
    Clock::time_point started{};
};

// A requestor that stops taking pieces (or went away) is given up after this.
constexpr auto kIncrPatience = std::chrono::seconds(30);

// The display connection, its hidden window and the thread that serves
// both. Everything that touches the display runs on that thread: sessions
// hand it jobs and wait for their results.
class X11ClipboardServer {
public:
    static std::expected<std::unique_ptr<X11ClipboardServer>, std::string> connect(const char* display_name) {
        auto x = x11_library();
        if (!x) return std::unexpected(x.error());
        Display* display = (*x)->open_display(display_name);
        if (display == nullptr) return std::unexpected(std::string("cannot open the X display"));
        int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0) {
            (*x)->close_display(display);
            return std::unexpected(std::string("cannot create an event descriptor"));
        }
        return std::unique_ptr<X11ClipboardServer>(new X11ClipboardServer(**x, display, wake));
    }

    ~X11ClipboardServer() {
        post([this] { running_ = false; });
        thread_.join();
        ConnectionLossGuard::forget(display_);
        if (!lost_) x_.close_display(display_);
        ::close(wake_fd_);
    }

    // Runs `job` on the display thread and returns its result.
    template <class F>
    auto call(F job) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(job));
        auto result = task->get_future();
        post([task] { (*task)(); });
        return result.get();
    }

    bool lost() const { return lost_; }

    // ---- on the display thread ----

    bool owning() const { return owning_; }
    const OwnedContent& owned() const { return owned_; }

    // The reason when the X server did not make the port the owner.
    std::optional<std::string> take_ownership(OwnedContent content) {
        ErrorTrap trap(x_, display_);
        x_.set_selection_owner(display_, clipboard_, window_, CurrentTime);
        owning_ = x_.get_selection_owner(display_, clipboard_) == window_;
        x_.sync(display_, False);
        if (!owning_) {
            owned_ = {};
            return trap.error().value_or("another window kept the clipboard");
        }
        owned_ = std::move(content);
        return std::nullopt;
    }

    // The targets the current owner offers; empty without an owner.
    std::vector<std::string> owner_targets() {
        auto data = convert(atom("TARGETS"));
        std::vector<std::string> names;
        if (!data || data->bytes.size() % sizeof(long) != 0 || data->format != 32) return names;
        const long* atoms = reinterpret_cast<const long*>(data->bytes.data());
        ErrorTrap trap(x_, display_);  // another program's list may hold atoms that do not exist
        for (std::size_t i = 0; i < data->bytes.size() / sizeof(long); ++i) {
            char* name = x_.get_atom_name(display_, static_cast<Atom>(atoms[i]));
            if (name != nullptr) {
                names.emplace_back(name);
                x_.free(name);
            }
        }
        return names;
    }

    struct Converted {
        std::string bytes;  // 32-bit items as longs, as Xlib hands them
        int format = 8;
        Atom type = 0;
    };

    // Asks the owner for `target` and takes the answer, INCR included;
    // nullopt when there is no owner, it refuses or it does not answer.
    std::optional<Converted> convert(Atom target) {
        if (x_.get_selection_owner(display_, clipboard_) == None) return std::nullopt;
        x_.delete_property(display_, window_, transfer_);
        x_.convert_selection(display_, clipboard_, target, transfer_, window_, CurrentTime);
        x_.flush(display_);
        XEvent event;
        bool answered = wait_for(event, [this](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.requestor == window_;
        });
        if (!answered || event.xselection.property == None) return std::nullopt;
        auto first = take_property();
        if (!first) return std::nullopt;
        if (first->type != atom("INCR")) return first;
        return take_incr();
    }

    Atom atom(const char* name) {
        auto found = atoms_.find(name);
        if (found != atoms_.end()) return found->second;
        Atom value = x_.intern_atom(display_, name, False);
        atoms_.emplace(name, value);
        return value;
    }

private:
    X11ClipboardServer(const X11Library& x, Display* display, int wake_fd)
        : x_(x), display_(display), wake_fd_(wake_fd) {
        ConnectionLossGuard::watch(x_, display_);
        x_.set_io_error_exit_handler(display_, &X11ClipboardServer::on_connection_lost, this);
        window_ = x_.create_simple_window(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        x_.select_input(display_, window_, PropertyChangeMask);
        clipboard_ = atom("CLIPBOARD");
        transfer_ = atom("VELMORA_CLIP");
        x_.flush(display_);
        thread_ = std::thread([this] { serve(); });
    }

    static void on_connection_lost(Display*, void* self) { static_cast<X11ClipboardServer*>(self)->lost_ = true; }

    void post(std::function<void()> job) {
        {
            std::lock_guard guard(jobs_lock_);
            jobs_.push_back(std::move(job));
        }
        std::uint64_t one = 1;
        (void)!::write(wake_fd_, &one, sizeof one);
    }

    void run_jobs() {
        std::uint64_t count = 0;
        (void)!::read(wake_fd_, &count, sizeof count);
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard guard(jobs_lock_);
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            settle();
            job();
        }
    }

    // Waits for the display or a job, at most until `deadline`.
    void wait_readable(Clock::time_point deadline, bool with_jobs) {
        if (lost_ || x_.pending(display_) > 0) return;
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        ::poll(fds, with_jobs ? 2 : 1, static_cast<int>(std::max<long long>(0, std::min<long long>(left, 1000))));
    }

    // Events that arrived before a job (a SelectionClear above all) are
    // handled before it runs.
    void settle() {
        if (lost_) return;
        x_.sync(display_, False);
        while (!lost_ && x_.pending(display_) > 0) {
            XEvent event;
            x_.next_event(display_, &event);
            handle(event);
        }
    }

    void serve() {
        while (running_) {
            if (lost_) {
                pollfd wake{wake_fd_, POLLIN, 0};
                ::poll(&wake, 1, 1000);
            } else {
                wait_readable(Clock::now() + std::chrono::seconds(1), true);
            }
            run_jobs();
            while (!lost_ && x_.pending(display_) > 0) {
                XEvent event;
                x_.next_event(display_, &event);
                handle(event);
            }
        }
    }

    // Handles events until one matches, serving the others meanwhile.
    template <class Match>
    bool wait_for(XEvent& out, Match match, std::chrono::steady_clock::duration patience = kOwnerAnswerTime) {
        auto deadline = Clock::now() + patience;
        while (!lost_ && Clock::now() < deadline) {
            while (!lost_ && x_.pending(display_) > 0) {
                x_.next_event(display_, &out);
                if (match(out)) return true;
                handle(out);
            }
            wait_readable(deadline, false);
        }
        return false;
    }

    std::optional<Converted> take_property() {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (x_.get_window_property(display_, window_, transfer_, 0, static_cast<long>(kReadLimit / 4), True,
                               AnyPropertyType, &type, &format, &items, &after, &data) != Success) {
            return std::nullopt;
        }
        Converted out;
        out.type = type;
        out.format = format;
        std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
        if (data != nullptr) out.bytes.assign(reinterpret_cast<char*>(data), items * unit);
        if (data != nullptr) x_.free(data);
        if (after > 0) return std::nullopt;  // over the read limit
        return out;
    }

    std::optional<Converted> take_incr() {
        Converted whole;
        for (;;) {
            XEvent event;
            bool arrived = wait_for(event, [this](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == window_ && e.xproperty.atom == transfer_ &&
                       e.xproperty.state == PropertyNewValue;
            });
            if (!arrived) return std::nullopt;
            auto piece = take_property();
            if (!piece) return std::nullopt;
            if (piece->bytes.empty()) return whole;
            whole.type = piece->type;
            whole.format = piece->format;
            if (whole.bytes.size() + piece->bytes.size() > kReadLimit) return std::nullopt;
            whole.bytes += piece->bytes;
        }
    }

    void handle(XEvent& event) {
        if (event.type == SelectionRequest) {
            answer_request(event.xselectionrequest);
        } else if (event.type == SelectionClear && event.xselectionclear.selection == clipboard_) {
            owning_ = false;
            owned_ = {};
        } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
            continue_incr(event.xproperty.window, event.xproperty.atom);
        }
    }

    std::size_t incr_piece() const {
        long max = x_.extended_max_request_size(display_);
        if (max == 0) max = x_.max_request_size(display_);
        return std::min<std::size_t>(kMaxIncrPiece, static_cast<std::size_t>(max) * 4 - 1024);
    }

    void answer_request(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        Atom property = request.property == None ? request.target : request.property;
        reply.property = None;
        ErrorTrap trap(x_, display_);
        if (owning_ && request.selection == clipboard_) {
            if (put_answer(request.requestor, property, request.target)) reply.property = property;
        }
        x_.send_event(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        // The errors of a requestor that went away arrive while the trap holds.
        x_.sync(display_, False);
    }

    std::vector<Atom> offered_targets() {
        std::vector<Atom> targets = {atom("TARGETS"), atom("TIMESTAMP")};
        for (ClipFormat format : {ClipFormat::files, ClipFormat::text, ClipFormat::png, ClipFormat::bitmap}) {
            if (!owned_.has(format)) continue;
            for (std::string_view name : x11_targets_for(format)) {
                if (name == "STRING" || name == "TEXT") continue;
                targets.push_back(atom(std::string(name).c_str()));
            }
        }
        return targets;
    }

    bool put_answer(Window requestor, Atom property, Atom target) {
        if (target == atom("TARGETS")) {
            auto targets = offered_targets();
            x_.change_property(display_, requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(targets.data()), static_cast<int>(targets.size()));
            return true;
        }
        if (target == atom("TIMESTAMP")) {
            long now = CurrentTime;
            x_.change_property(display_, requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&now), 1);
            return true;
        }
        char* name = x_.get_atom_name(display_, target);
        if (name == nullptr) return false;
        auto data = target_data(owned_, name);
        x_.free(name);
        if (!data) return false;
        if (data->size() <= incr_piece()) {
            x_.change_property(display_, requestor, property, target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data->data()), static_cast<int>(data->size()));
            return true;
        }
        long size = static_cast<long>(data->size());
        x_.select_input(display_, requestor, PropertyChangeMask);
        x_.change_property(display_, requestor, property, atom("INCR"), 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&size), 1);
        auto now = Clock::now();
        std::erase_if(incr_, [&](const OutgoingIncr& t) {
            return (t.requestor == requestor && t.property == property) || now - t.started > kIncrPatience;
        });
        incr_.push_back(OutgoingIncr{requestor, property, target, std::move(*data), 0, now});
        return true;
    }

    void continue_incr(Window requestor, Atom property) {
        auto found = std::find_if(incr_.begin(), incr_.end(), [&](const OutgoingIncr& t) {
            return t.requestor == requestor && t.property == property;
        });
        if (found == incr_.end()) return;
        ErrorTrap trap(x_, display_);
        std::size_t piece = std::min(incr_piece(), found->data.size() - found->offset);
        x_.change_property(display_, requestor, property, found->type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(found->data.data() + found->offset),
                        static_cast<int>(piece));
        found->offset += piece;
        if (piece == 0) {
            x_.select_input(display_, requestor, NoEventMask);
            incr_.erase(found);
        }
        x_.sync(display_, False);
    }

    const X11Library& x_;
    Display* display_;
    int wake_fd_;
    Window window_ = 0;
    Atom clipboard_ = 0;
    Atom transfer_ = 0;
    std::map<std::string, Atom, std::less<>> atoms_;
    std::mutex jobs_lock_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = true;
    std::atomic<bool> lost_{false};
    bool owning_ = false;
    OwnedContent owned_;
    std::vector<OutgoingIncr> incr_;
    std::thread thread_;
};

std::unexpected<ClipboardFailure> lost() { return std::unexpected(ClipboardFailure::of(Kind::not_supported)); }
std::unexpected<ClipboardFailure> unavailable() { return std::unexpected(ClipboardFailure::of(Kind::content_not_available)); }

// One opening of the clipboard. Reads go to the owner (or to what the port
// owns itself); what is set is gathered and offered when the session ends.
class X11ClipboardSession final : public ClipboardSession {
public:
    explicit X11ClipboardSession(X11ClipboardServer& server) : server_(server) {}
    ~X11ClipboardSession() override { (void)close(); }

    ClipResult<void> close() override {
        if (!changed_) return {};
        changed_ = false;
        OwnedContent content = std::move(pending_);
        auto refused = server_.call([this, &content]() -> std::optional<std::string> {
            if (server_.lost()) return std::string("the connection to the X display was lost");
            return server_.take_ownership(std::move(content));
        });
        if (refused) return std::unexpected(ClipboardFailure::other("XSetSelectionOwner failed with error: " + *refused));
        return {};
    }

    bool has(ClipFormat format) override {
        return server_.call([&] {
            if (server_.lost()) return false;
            if (server_.owning()) return server_.owned().has(format);
            for (const std::string& target : targets()) {
                if (x11_format_of_target(target) == format) return true;
            }
            return false;
        });
    }

    ClipResult<std::string> read_bytes(ClipFormat format) override {
        return server_.call([&]() -> ClipResult<std::string> {
            if (server_.lost()) return lost();
            if (server_.owning()) {
                auto found = server_.owned().bytes.find(format);
                if (found == server_.owned().bytes.end()) return unavailable();
                return found->second;
            }
            return fetch(format);
        });
    }

    ClipResult<std::vector<std::string>> read_files() override {
        return server_.call([&]() -> ClipResult<std::vector<std::string>> {
            if (server_.lost()) return lost();
            if (server_.owning()) {
                if (!server_.owned().files) return unavailable();
                return *server_.owned().files;
            }
            auto list = fetch(ClipFormat::files);
            if (!list) return std::unexpected(list.error());
            return paths_from_uri_list(*list);
        });
    }

    ClipResult<void> empty() override {
        pending_ = {};
        based_ = true;
        changed_ = true;
        return {};
    }

    ClipResult<void> set_bytes(ClipFormat format, std::string bytes) override {
        if (format == ClipFormat::files) return std::unexpected(ClipboardFailure::of(Kind::conversion_failure));
        keep_what_is_there();
        pending_.bytes[format] = std::move(bytes);
        changed_ = true;
        return {};
    }

    ClipResult<void> set_files(std::vector<std::string> paths) override {
        keep_what_is_there();
        pending_.files = std::move(paths);
        changed_ = true;
        return {};
    }

private:
    // On the display thread: the owner's targets, asked once per session.
    const std::vector<std::string>& targets() {
        if (!targets_) targets_ = server_.owner_targets();
        return *targets_;
    }

    // On the display thread: the format from another owner, from the first
    // of its targets that the owner offers.
    ClipResult<std::string> fetch(ClipFormat format) {
        const auto& offered = targets();
        for (std::string_view target : x11_targets_for(format)) {
            if (std::find(offered.begin(), offered.end(), target) == offered.end()) continue;
            auto data = server_.convert(server_.atom(std::string(target).c_str()));
            if (!data) continue;
            if (target == "STRING") return latin1_to_utf8(data->bytes);
            if (format == ClipFormat::bitmap) {
                auto bitmap = bitmap_from_bmp_file(data->bytes);
                if (!bitmap) continue;
                return std::move(*bitmap);
            }
            return std::move(data->bytes);
        }
        return unavailable();
    }

    // A format set without emptying first joins what the clipboard holds:
    // its text, image and files, read now from whoever owns it.
    void keep_what_is_there() {
        if (based_) return;
        based_ = true;
        pending_ = server_.call([this] {
            if (server_.lost()) return OwnedContent{};
            if (server_.owning()) return server_.owned();
            OwnedContent current;
            for (ClipFormat format : {ClipFormat::text, ClipFormat::png, ClipFormat::bitmap}) {
                if (auto bytes = fetch(format)) current.bytes[format] = std::move(*bytes);
            }
            if (auto list = fetch(ClipFormat::files)) current.files = paths_from_uri_list(*list);
            return current;
        });
    }

    X11ClipboardServer& server_;
    std::optional<std::vector<std::string>> targets_;
    OwnedContent pending_;
    bool based_ = false;
    bool changed_ = false;
};

class X11Clipboard final : public ClipboardPort {
public:
    explicit X11Clipboard(std::unique_ptr<X11ClipboardServer> server) : server_(std::move(server)) {}

    ClipResult<std::unique_ptr<ClipboardSession>> open() override {
        if (server_->lost()) return std::unexpected(ClipboardFailure::of(Kind::not_supported));
        return std::make_unique<X11ClipboardSession>(*server_);
    }

private:
    std::unique_ptr<X11ClipboardServer> server_;
};

}  // namespace

std::expected<std::unique_ptr<ClipboardPort>, std::string> connect_x11_clipboard(const char* display_name) {
    auto server = X11ClipboardServer::connect(display_name);
    if (!server) return std::unexpected(server.error());
    return std::make_unique<X11Clipboard>(std::move(*server));
}

}  // namespace vl
