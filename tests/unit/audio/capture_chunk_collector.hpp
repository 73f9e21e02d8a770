// Collects what a capture subscription receives, waiting on its waker.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "audio/capture_hub.hpp"

namespace vl {

class ChunkCollector {
public:
    ChunkWaker waker() {
        return [this] {
            std::lock_guard guard(lock_);
            ++wakes_;
            changed_.notify_all();
        };
    }

    // Takes chunks until `count` arrived, the channel closed or `timeout` passed.
    void collect(ChunkReceiver& receiver, std::size_t count, std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (chunks.size() < count && !closed) {
            auto got = receiver.try_receive();
            switch (got.kind) {
                case ChunkReceive::Kind::message: chunks.push_back(*got.chunk); continue;
                case ChunkReceive::Kind::lagged: lost += got.lost; continue;
                case ChunkReceive::Kind::closed: closed = true; continue;
                case ChunkReceive::Kind::empty: break;
            }
            std::unique_lock guard(lock_);
            std::uint64_t seen = wakes_;
            if (!changed_.wait_until(guard, deadline, [&] { return wakes_ != seen; })) return;
        }
    }

    // Every sample of the collected chunks, in order.
    std::vector<std::int16_t> samples() const {
        std::vector<std::int16_t> out;
        for (const auto& c : chunks) {
            std::size_t at = out.size();
            out.resize(at + c.size() / 2);
            std::memcpy(out.data() + at, c.data(), c.size() / 2 * 2);
        }
        return out;
    }

    std::vector<std::string> chunks;
    std::uint64_t lost = 0;
    bool closed = false;

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::uint64_t wakes_ = 0;
};

// One channel of interleaved samples.
inline std::vector<double> channel_of(const std::vector<std::int16_t>& samples, std::size_t channel, std::size_t channels) {
    std::vector<double> out;
    for (std::size_t i = channel; i < samples.size(); i += channels) out.push_back(samples[i]);
    return out;
}

inline double peak_of(const std::vector<double>& x) {
    double peak = 0;
    for (double v : x) peak = std::max(peak, std::abs(v));
    return peak;
}

inline double mean_of(const std::vector<double>& x) {
    double sum = 0;
    for (double v : x) sum += v;
    return x.empty() ? 0 : sum / static_cast<double>(x.size());
}

// The frequency of a steady tone, from its rising zero crossings.
inline double frequency_of(const std::vector<double>& x, double rate) {
    std::size_t first = 0, last = 0, crossings = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

}  // namespace vl
