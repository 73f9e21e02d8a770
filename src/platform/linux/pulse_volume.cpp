#include "platform/linux/pulse_volume.hpp"

#include <chrono>
#include <cmath>
#include <functional>

#include "platform/linux/pulse_library.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;

constexpr auto kServerTimeout = 5s;

struct SinkState {
    pa_cvolume volume{};
    bool muted = false;
    bool hardware_volume = false;
};

// One blocking connection to the sound server: requests are sent and the
// connection's own main loop is run until their answer arrives.
class PulseClient {
public:
    static std::expected<std::unique_ptr<PulseClient>, std::string> connect(const std::string& server) {
        if (auto library = pulse_library(); !library) return std::unexpected(library.error());
        std::unique_ptr<PulseClient> client(new PulseClient());
        if (!client->loop_ || !client->context_) return std::unexpected("cannot create a sound server client");
        const char* name = server.empty() ? nullptr : server.c_str();
        if (pulse().context_connect(client->context_, name, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            return std::unexpected(client->error_text());
        }
        auto ready = client->wait([&] { return pulse().context_get_state(client->context_) == PA_CONTEXT_READY; });
        if (!ready) return std::unexpected(ready.error());
        return client;
    }

    PulseClient(const PulseClient&) = delete;
    PulseClient& operator=(const PulseClient&) = delete;

    ~PulseClient() {
        if (context_) {
            pulse().context_disconnect(context_);
            pulse().context_unref(context_);
        }
        if (loop_) pulse().mainloop_free(loop_);
    }

    std::expected<std::string, std::string> default_sink_name() {
        struct Answer {
            bool done = false;
            std::string name;
        } answer;
        auto on_info = [](pa_context*, const pa_server_info* info, void* data) {
            auto* out = static_cast<Answer*>(data);
            if (info && info->default_sink_name) out->name = info->default_sink_name;
            out->done = true;
        };
        auto finished = run(pulse().context_get_server_info(context_, on_info, &answer), answer.done);
        if (!finished) return std::unexpected(finished.error());
        if (answer.name.empty()) return std::unexpected("the sound server has no default sink");
        return answer.name;
    }

    std::expected<SinkState, std::string> sink(const std::string& name) {
        struct Answer {
            bool done = false;
            bool found = false;
            SinkState state;
        } answer;
        auto on_sink = [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            auto* out = static_cast<Answer*>(data);
            if (eol != 0) {
                out->done = true;
                return;
            }
            out->found = true;
            out->state = {info->volume, info->mute != 0, (info->flags & PA_SINK_HW_VOLUME_CTRL) != 0};
        };
        auto finished = run(pulse().context_get_sink_info_by_name(context_, name.c_str(), on_sink, &answer), answer.done);
        if (!finished) return std::unexpected(finished.error());
        if (!answer.found) return std::unexpected(error_text());
        return answer.state;
    }

    std::expected<void, std::string> set_sink_volume(const std::string& name, const pa_cvolume& volume) {
        return run_until_success([&](pa_context_success_cb_t on_done, void* answer) {
            return pulse().context_set_sink_volume_by_name(context_, name.c_str(), &volume, on_done, answer);
        });
    }

    std::expected<void, std::string> set_sink_mute(const std::string& name, bool muted) {
        return run_until_success([&](pa_context_success_cb_t on_done, void* answer) {
            return pulse().context_set_sink_mute_by_name(context_, name.c_str(), muted ? 1 : 0, on_done, answer);
        });
    }

private:
    PulseClient() : loop_(pulse().mainloop_new()) {
        if (loop_) context_ = pulse().context_new(pulse().mainloop_get_api(loop_), "Velmora Companion");
    }

    std::string error_text() const { return pulse().strerror(pulse().context_errno(context_)); }

    // Runs a request that answers with success or failure.
    template <class Start>
    std::expected<void, std::string> run_until_success(Start start) {
        struct Answer {
            bool done = false;
            bool ok = false;
        } answer;
        auto on_done = [](pa_context*, int success, void* data) {
            auto* out = static_cast<Answer*>(data);
            out->ok = success != 0;
            out->done = true;
        };
        auto finished = run(start(on_done, &answer), answer.done);
        if (!finished) return std::unexpected(finished.error());
        if (!answer.ok) return std::unexpected(error_text());
        return {};
    }

    // Runs one request until its callback has set `done`.
    std::expected<void, std::string> run(pa_operation* operation, const bool& done) {
        if (!operation) return std::unexpected(error_text());
        auto finished = wait([&] { return done; });
        pulse().operation_unref(operation);
        return finished;
    }

    std::expected<void, std::string> wait(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + kServerTimeout;
        while (!done()) {
            if (!PA_CONTEXT_IS_GOOD(pulse().context_get_state(context_))) return std::unexpected(error_text());
            auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
            if (left <= 0us) return std::unexpected("the sound server did not answer");
            if (pulse().mainloop_prepare(loop_, static_cast<int>(left.count())) < 0 || pulse().mainloop_poll(loop_) < 0 ||
                pulse().mainloop_dispatch(loop_) < 0) {
                return std::unexpected(error_text());
            }
        }
        return {};
    }

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

float scalar_of(const pa_cvolume& volume) {
    return static_cast<float>(pulse().cvolume_max(&volume)) / static_cast<float>(PA_VOLUME_NORM);
}

// The sink's channels with the loudest at `level` of the nominal volume.
pa_cvolume scaled_to(pa_cvolume volume, float level) {
    auto target = static_cast<pa_volume_t>(std::lround(static_cast<double>(level) * PA_VOLUME_NORM));
    if (pulse().cvolume_max(&volume) == PA_VOLUME_MUTED) return *pulse().cvolume_set(&volume, volume.channels, target);
    return *pulse().cvolume_scale(&volume, target);
}

class PulseEndpointVolume final : public EndpointVolume {
public:
    PulseEndpointVolume(std::unique_ptr<PulseClient> client, std::string sink)
        : client_(std::move(client)), sink_(std::move(sink)) {}

    std::expected<float, std::string> master_level_db() override {
        return read([](const SinkState& s) { return static_cast<float>(pulse().sw_volume_to_dB(pulse().cvolume_max(&s.volume))); });
    }
    std::expected<float, std::string> master_level_scalar() override {
        return read([](const SinkState& s) { return scalar_of(s.volume); });
    }
    std::expected<bool, std::string> mute() override {
        return read([](const SinkState& s) { return s.muted; });
    }
    std::expected<bool, std::string> hardware_volume() override {
        return read([](const SinkState& s) { return s.hardware_volume; });
    }

    std::expected<void, std::string> set_master_level_scalar(float level) override {
        auto state = client_->sink(sink_);
        if (!state) return std::unexpected(state.error());
        return client_->set_sink_volume(sink_, scaled_to(state->volume, level));
    }
    std::expected<void, std::string> set_mute(bool muted) override { return client_->set_sink_mute(sink_, muted); }

private:
    template <class Get>
    auto read(Get get) -> std::expected<decltype(get(SinkState{})), std::string> {
        auto state = client_->sink(sink_);
        if (!state) return std::unexpected(state.error());
        return get(*state);
    }

    std::unique_ptr<PulseClient> client_;
    std::string sink_;
};

}  // namespace

std::unique_ptr<PulseVolume> PulseVolume::connect(std::string server) {
    auto port = std::make_unique<PulseVolume>(std::move(server));
    port->default_render_device_id();
    return port;
}

std::expected<std::unique_ptr<EndpointVolume>, std::string> PulseVolume::default_endpoint_volume() {
    auto client = PulseClient::connect(server_);
    attachment_.note(client);
    if (!client) return std::unexpected(client.error());
    auto sink = (*client)->default_sink_name();
    if (!sink) return std::unexpected(sink.error());
    return std::make_unique<PulseEndpointVolume>(std::move(*client), std::move(*sink));
}

std::optional<std::string> PulseVolume::default_render_device_id() {
    auto client = PulseClient::connect(server_);
    attachment_.note(client);
    if (!client) return std::nullopt;
    auto sink = (*client)->default_sink_name();
    if (!sink) return std::nullopt;
    return *sink;
}

}  // namespace vl
