#include "app/run.hpp"

#include <csignal>
#include <optional>
#include <thread>

#include <pthread.h>

#include "context/app_context.hpp"
#include "core/flags.hpp"
#include "util/log.hpp"
#include "core/prefs.hpp"
#include "platform/dirs.hpp"

namespace vl {
namespace {

// The context is built on a thread of its own with an 8 MiB stack.
AppContext build_context_on_big_stack() {
    std::optional<AppContext> cell;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8u << 20);
    pthread_t thread;
    auto body = [](void* out) -> void* {
        *static_cast<std::optional<AppContext>*>(out) = generate_app_context();
        return nullptr;
    };
    if (pthread_create(&thread, &attr, body, &cell) != 0) {
        cell = generate_app_context();
    } else {
        pthread_join(thread, nullptr);
    }
    pthread_attr_destroy(&attr);
    return std::move(*cell);
}

void wait_for_stop_signal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    int signal = 0;
    sigwait(&set, &signal);
}

}  // namespace

int run(int, char**) {
    std::signal(SIGPIPE, SIG_IGN);
    AppContext context = build_context_on_big_stack();
    CoreFlags flags;
    ConfigDir config_dir = app_config_dir(context.identifier);
    Json prefs = load_prefs(config_dir);
    flags.set_run_in_background(pref_bool(prefs, kPrefRunInBackground, true));
    flags.set_audio_normalize(pref_bool(prefs, kPrefAudioNormalize, true));
    log_line("info", "app",
             context.product_name + " " + context.version + " started (run in background: " +
                 (flags.run_in_background() ? "on" : "off") +
                 ", audio normalise: " + (flags.audio_normalize() ? "on" : "off") + ")");
    wait_for_stop_signal();
    return 0;
}

}  // namespace vl
