// What every fuzz target shares. A target is a function of the input bytes
// that feeds them to the program's own parser and checks what the parser
// promises; a broken promise stops the process like a crash. Built with the
// fuzzing engine (VELMORA_FUZZ_ENGINE) each target is a program of its own;
// without it every target registers with the replay driver, which runs the
// saved corpus through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vl::fuzz {

using FuzzFunction = void (*)(std::string_view bytes);

// Adds a target to the replay driver's table; the result only anchors the call.
int register_target(const char* name, FuzzFunction run);

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

// Splits one input into the pieces a target needs: lines, single bytes, the rest.
class FuzzInput {
public:
    explicit FuzzInput(std::string_view bytes) : rest_(bytes) {}

    bool empty() const { return rest_.empty(); }

    // The next byte, 0 when none is left.
    std::uint8_t byte() {
        if (rest_.empty()) return 0;
        auto value = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return value;
    }

    // The text up to the next line feed (which is dropped), or all that is left.
    std::string_view line() {
        auto end = rest_.find('\n');
        auto text = rest_.substr(0, end);
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        return text;
    }

    std::string_view rest() {
        auto text = rest_;
        rest_ = {};
        return text;
    }

private:
    std::string_view rest_;
};

}  // namespace vl::fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::vl::fuzz::fail(#condition, __FILE__, __LINE__))

#ifdef VELMORA_FUZZ_ENGINE
#define VELMORA_FUZZ_TARGET(name)                                                                   \
    static void fuzz_##name(std::string_view bytes);                                                \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {             \
        fuzz_##name(std::string_view(reinterpret_cast<const char*>(data), size));                   \
        return 0;                                                                                   \
    }                                                                                               \
    static void fuzz_##name(std::string_view bytes)
#else
#define VELMORA_FUZZ_TARGET(name)                                                                   \
    static void fuzz_##name(std::string_view bytes);                                                \
    [[maybe_unused]] static const int fuzz_registered_##name =                                      \
        ::vl::fuzz::register_target(#name, &fuzz_##name);                                           \
    static void fuzz_##name(std::string_view bytes)
#endif
