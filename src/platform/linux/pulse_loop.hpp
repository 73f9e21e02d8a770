// A libpulse connection served by a threaded main loop: the loop's own thread
// runs every callback; other threads take its lock to call into libpulse and
// wait for answers. Used by the capture backend, whose streams deliver data
// on that thread.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "platform/linux/pulse_library.hpp"

namespace vl {

class PulseLoop {
public:
    // Connects to `server` (empty: the one libpulse finds by itself); opens
    // libpulse first, and a library that cannot be opened is the error.
    static std::expected<std::unique_ptr<PulseLoop>, std::string> connect(const std::string& server, const char* client_name);
    PulseLoop(const PulseLoop&) = delete;
    PulseLoop& operator=(const PulseLoop&) = delete;
    ~PulseLoop();

    pa_context* context() const { return context_; }
    std::string error_text() const { return pulse().strerror(pulse().context_errno(context_)); }
    bool connected() const { return PA_CONTEXT_IS_GOOD(pulse().context_get_state(context_)); }

    // Holds the loop's lock for a scope (never on the loop's own thread).
    class Lock {
    public:
        explicit Lock(const PulseLoop& loop) : loop_(loop.loop_) { pulse().threaded_mainloop_lock(loop_); }
        ~Lock() { pulse().threaded_mainloop_unlock(loop_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    // With the lock held: waits until `done` holds or the connection fails.
    // Wakes on every signal() from a callback.
    bool wait_locked(const std::function<bool()>& done) const;
    // From a callback on the loop's thread: wakes the waiters.
    void signal() const { pulse().threaded_mainloop_signal(loop_, 0); }
    // With the lock held: runs an operation until it is no longer running.
    bool finish_locked(pa_operation* operation) const;

    struct SinkFacts {
        std::uint32_t index = 0;
        std::string name;
        std::string monitor_source;
        pa_sample_spec spec{};
        bool hardware_volume = false;
    };
    // With the lock held: the default sink's name ("" when there is none) and
    // whether the server is PipeWire's.
    struct ServerFacts {
        std::string default_sink;
        bool pipewire = false;
    };
    std::expected<ServerFacts, std::string> server_locked() const;
    std::expected<SinkFacts, std::string> sink_locked(const std::string& name) const;
    static SinkFacts facts_of(const pa_sink_info& info);
    std::expected<SinkFacts, std::string> default_sink_locked() const;

private:
    PulseLoop() = default;

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

}  // namespace vl
