// An X server for a test: Xvfb on a display number it picks itself, with the
// RECORD extension reporting the key events the server generated and the
// keyboard-map changes made around them, in the order the server saw them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ci_env.hpp"
// Last: it brings Xlib's macros (None, Bool, ...).
#include "platform/xvfb_record.hpp"

namespace vl {

// Key events as "keysym down", translated with the keyboard map in force
// when the server generated each event.
class KeyRecorder {
public:
    using Texts = std::vector<std::string>;

    explicit KeyRecorder(const std::string& display) : record_(display, [](XRecordRange& range) {
        range.device_events.first = KeyPress;
        range.device_events.last = KeyRelease;
        range.core_requests.first = X_ChangeKeyboardMapping;
        range.core_requests.last = X_ChangeKeyboardMapping;
    }) {
        XDisplayKeycodes(record_.control(), &min_code_, &max_code_);
        map_ = keyboard_map(record_.control());
        record_.start([this](const XRecordInterceptData& data) { take(data); });
    }
    // The reader stops before the events it fills go.
    ~KeyRecorder() { record_.stop(); }

    Texts stop() {
        record_.stop();
        return events_;
    }

    // The map now, for checking that borrowed key codes were given back.
    std::map<int, std::vector<KeySym>> current_map() { return keyboard_map(record_.control()); }
    const std::map<int, std::vector<KeySym>>& initial_map() const { return initial_; }

private:
    std::map<int, std::vector<KeySym>> keyboard_map(Display* display) {
        int per = 0;
        int count = max_code_ - min_code_ + 1;
        KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(min_code_), count, &per);
        std::map<int, std::vector<KeySym>> map;
        for (int i = 0; i < count; ++i) map[min_code_ + i].assign(syms + i * per, syms + (i + 1) * per);
        XFree(syms);
        if (initial_.empty()) initial_ = map;
        return map;
    }

    void take(const XRecordInterceptData& data) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.data);
        if (data.category == XRecordFromClient && bytes[0] == X_ChangeKeyboardMapping) apply_mapping(bytes);
        if (data.category == XRecordFromServer && (bytes[0] & 0x7F) >= KeyPress && (bytes[0] & 0x7F) <= KeyRelease) {
            const auto& syms = map_[bytes[1]];
            events_.push_back(keysym_name(syms.empty() ? NoSymbol : syms[0]) +
                              ((bytes[0] & 0x7F) == KeyPress ? " down" : " up"));
        }
    }

    // Xlib's name, but Unicode keysyms as "U0416" without the string that
    // XKeysymToString allocates for them.
    static std::string keysym_name(KeySym sym) {
        if ((sym & 0xFF000000UL) == 0x01000000UL) {
            char text[16];
            std::snprintf(text, sizeof text, "U%04lX", sym & 0x00FFFFFFUL);
            return text;
        }
        const char* name = XKeysymToString(sym);
        return name ? name : "NoSymbol";
    }

    // ChangeKeyboardMapping: count, length, first key code, keysyms per key code, pad, keysyms.
    void apply_mapping(const unsigned char* request) {
        int count = request[1];
        int first = request[4];
        int per = request[5];
        const auto* syms = reinterpret_cast<const std::uint32_t*>(request + 8);
        for (int i = 0; i < count; ++i) map_[first + i].assign(syms + i * per, syms + (i + 1) * per);
    }

    RecordStream record_;
    int min_code_ = 0;
    int max_code_ = 0;
    std::map<int, std::vector<KeySym>> initial_;
    std::map<int, std::vector<KeySym>> map_;
    Texts events_;
};

// A test that needs the X server: under CI it fails when Xvfb cannot start,
// elsewhere it is skipped.
class WithXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb_.display().empty()) return;
        if (running_in_ci()) FAIL() << "Xvfb could not be started";
        GTEST_SKIP() << "Xvfb could not be started";
    }

    Xvfb xvfb_;
};

}  // namespace vl
