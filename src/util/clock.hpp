// Replaceable clocks: the program uses SystemClock; tests drive a ManualClock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace vl {

class Clock {
public:
    using Monotonic = std::chrono::steady_clock::time_point;
    using Wall = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    virtual Monotonic monotonic_now() const = 0;
    virtual Wall wall_now() const = 0;

    // Milliseconds since 1970-01-01 UTC.
    std::int64_t unix_millis() const;
};

class SystemClock final : public Clock {
public:
    Monotonic monotonic_now() const override { return std::chrono::steady_clock::now(); }
    Wall wall_now() const override { return std::chrono::system_clock::now(); }
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(Wall start = Wall{}) : wall_(start.time_since_epoch().count()) {}

    Monotonic monotonic_now() const override { return Monotonic(Monotonic::duration(mono_.load())); }
    Wall wall_now() const override { return Wall(Wall::duration(wall_.load())); }

    template <class Rep, class Period>
    void advance(std::chrono::duration<Rep, Period> by) {
        mono_ += std::chrono::duration_cast<Monotonic::duration>(by).count();
        wall_ += std::chrono::duration_cast<Wall::duration>(by).count();
    }

private:
    std::atomic<Monotonic::rep> mono_{0};
    std::atomic<Wall::rep> wall_;
};

}  // namespace vl
