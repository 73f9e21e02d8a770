// Process-wide flags of the application core. Two preference flags read
// without a lock (single relaxed loads and stores), whether the main tray is
// there, and the tray language behind a reader-writer lock.
#pragma once

#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace vl {

class CoreFlags {
public:
    std::atomic<bool> RUN_IN_BACKGROUND{true};
    std::atomic<bool> AUDIO_NORMALIZE{true};

    bool run_in_background() const { return RUN_IN_BACKGROUND.load(std::memory_order_relaxed); }
    void set_run_in_background(bool on) { RUN_IN_BACKGROUND.store(on, std::memory_order_relaxed); }
    bool audio_normalize() const { return AUDIO_NORMALIZE.load(std::memory_order_relaxed); }
    void set_audio_normalize(bool on) { AUDIO_NORMALIZE.store(on, std::memory_order_relaxed); }

    // Whether the main tray exists or is being made, for a menu rebuild on
    // any thread, which nothing else is to do without one. Sequentially
    // consistent: it is raised before the tray's first menu reads what it
    // shows, so a change that finds it down is in that menu.
    bool main_tray_shown() const { return MAIN_TRAY_SHOWN_.load(); }
    void set_main_tray_shown(bool shown) { MAIN_TRAY_SHOWN_.store(shown); }

    // Tray menu and pad notices: English when true, Vietnamese (the start value) when false.
    bool tray_lang_is_english() const {
        std::shared_lock read(tray_lang_lock_);
        return TRAY_LANG_ENGLISH_;
    }
    void set_tray_lang_english(bool english) {
        std::unique_lock write(tray_lang_lock_);
        TRAY_LANG_ENGLISH_ = english;
    }

private:
    std::atomic<bool> MAIN_TRAY_SHOWN_{false};
    mutable std::shared_mutex tray_lang_lock_;
    bool TRAY_LANG_ENGLISH_ = false;
};

}  // namespace vl
