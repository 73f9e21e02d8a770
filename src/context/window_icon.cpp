#include "context/window_icon.hpp"

#include <algorithm>
#include <cmath>

namespace vl {
namespace {

constexpr int kSize = 32;

// Coverage of a rounded square (radius 7) at the pixel centre, anti-aliased.
double square_coverage(double x, double y) {
    constexpr double half = kSize / 2.0, radius = 7.0;
    double dx = std::max(std::abs(x - half) - (half - radius), 0.0);
    double dy = std::max(std::abs(y - half) - (half - radius), 0.0);
    return std::clamp(radius - std::hypot(dx, dy) + 0.5, 0.0, 1.0);
}

double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
    double vx = bx - ax, vy = by - ay;
    double t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

// Coverage of the "V": two strokes meeting at the bottom.
double letter_coverage(double x, double y) {
    double d = std::min(segment_distance(x, y, 9.5, 9.0, 16.0, 23.0), segment_distance(x, y, 22.5, 9.0, 16.0, 23.0));
    return std::clamp(2.2 - d + 0.5, 0.0, 1.0);
}

}  // namespace

RgbaImage default_window_icon() {
    RgbaImage image{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4)};
    for (int row = 0; row < kSize; ++row) {
        for (int col = 0; col < kSize; ++col) {
            double x = col + 0.5, y = row + 0.5;
            double letter = letter_coverage(x, y);
            auto mix = [&](double base) { return static_cast<std::uint8_t>(std::lround(base + (255 - base) * letter)); };
            std::uint8_t* px = &image.pixels[(row * kSize + col) * 4];
            px[0] = mix(108);
            px[1] = mix(76);
            px[2] = mix(230);
            px[3] = static_cast<std::uint8_t>(std::lround(255 * square_coverage(x, y)));
        }
    }
    return image;
}

}  // namespace vl
