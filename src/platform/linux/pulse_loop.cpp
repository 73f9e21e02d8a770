#include "platform/linux/pulse_loop.hpp"

#include <memory>

namespace vl {
namespace {

void on_context_state(pa_context*, void* data) { static_cast<PulseLoop*>(data)->signal(); }

}  // namespace

std::expected<std::unique_ptr<PulseLoop>, std::string> PulseLoop::connect(const std::string& server,
                                                                           const char* client_name) {
    if (auto library = pulse_library(); !library) return std::unexpected(library.error());
    std::unique_ptr<PulseLoop> loop(new PulseLoop());
    loop->loop_ = pulse().threaded_mainloop_new();
    if (!loop->loop_) return std::unexpected("cannot create a sound server client");
    loop->context_ = pulse().context_new(pulse().threaded_mainloop_get_api(loop->loop_), client_name);
    if (!loop->context_) return std::unexpected("cannot create a sound server client");
    pulse().context_set_state_callback(loop->context_, on_context_state, loop.get());
    const char* name = server.empty() ? nullptr : server.c_str();
    if (pulse().context_connect(loop->context_, name, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return std::unexpected(loop->error_text());
    }
    if (pulse().threaded_mainloop_start(loop->loop_) < 0) return std::unexpected("cannot start the sound server client");
    Lock lock(*loop);
    bool ready = loop->wait_locked([&] { return pulse().context_get_state(loop->context_) == PA_CONTEXT_READY; });
    if (!ready) return std::unexpected(loop->error_text());
    return loop;
}

PulseLoop::~PulseLoop() {
    if (loop_) pulse().threaded_mainloop_stop(loop_);
    if (context_) {
        pulse().context_set_state_callback(context_, nullptr, nullptr);
        pulse().context_disconnect(context_);
        pulse().context_unref(context_);
    }
    if (loop_) pulse().threaded_mainloop_free(loop_);
}

bool PulseLoop::wait_locked(const std::function<bool()>& done) const {
    while (!done()) {
        if (!connected()) return false;
        pulse().threaded_mainloop_wait(loop_);
    }
    return true;
}

bool PulseLoop::finish_locked(pa_operation* operation) const {
    if (!operation) return false;
    // Also operations whose own callback does not wake the waiter end the wait.
    pulse().operation_set_state_callback(
        operation, [](pa_operation*, void* data) { static_cast<const PulseLoop*>(data)->signal(); },
        const_cast<PulseLoop*>(this));
    bool ok = wait_locked([&] { return pulse().operation_get_state(operation) != PA_OPERATION_RUNNING; });
    pulse().operation_unref(operation);
    return ok;
}

std::expected<PulseLoop::ServerFacts, std::string> PulseLoop::server_locked() const {
    struct Answer {
        const PulseLoop* loop;
        ServerFacts facts;
    } answer{this, {}};
    auto on_info = [](pa_context*, const pa_server_info* info, void* data) {
        auto* out = static_cast<Answer*>(data);
        if (info && info->default_sink_name) out->facts.default_sink = info->default_sink_name;
        if (info && info->server_name) out->facts.pipewire = std::string(info->server_name).find("PipeWire") != std::string::npos;
        out->loop->signal();
    };
    if (!finish_locked(pulse().context_get_server_info(context_, on_info, &answer))) return std::unexpected(error_text());
    return answer.facts;
}

std::expected<PulseLoop::SinkFacts, std::string> PulseLoop::sink_locked(const std::string& name) const {
    struct Answer {
        const PulseLoop* loop;
        bool found = false;
        SinkFacts facts;
    } answer{this};
    auto on_sink = [](pa_context*, const pa_sink_info* info, int eol, void* data) {
        auto* out = static_cast<Answer*>(data);
        if (eol == 0 && info) {
            out->found = true;
            out->facts = facts_of(*info);
        }
        out->loop->signal();
    };
    if (!finish_locked(pulse().context_get_sink_info_by_name(context_, name.c_str(), on_sink, &answer))) {
        return std::unexpected(error_text());
    }
    if (!answer.found) return std::unexpected("the sound server has no sink " + name);
    return answer.facts;
}

PulseLoop::SinkFacts PulseLoop::facts_of(const pa_sink_info& info) {
    return {info.index, info.name ? info.name : "", info.monitor_source_name ? info.monitor_source_name : "",
            info.sample_spec, (info.flags & PA_SINK_HW_VOLUME_CTRL) != 0};
}

std::expected<PulseLoop::SinkFacts, std::string> PulseLoop::default_sink_locked() const {
    auto server = server_locked();
    if (!server) return std::unexpected(server.error());
    if (server->default_sink.empty()) return std::unexpected("the sound server has no default sink");
    return sink_locked(server->default_sink);
}

}  // namespace vl
