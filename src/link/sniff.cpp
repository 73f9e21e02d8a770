#include "link/sniff.hpp"

namespace vl {
namespace {

constexpr std::string_view kBlobPrefixes[] = {"GET /blob/", "PUT /blob/"};

}  // namespace

SniffVerdict classify_first_bytes(std::string_view peeked) {
    if (peeked.empty()) return SniffVerdict::pad;
    for (std::string_view prefix : kBlobPrefixes) {
        if (peeked.size() >= prefix.size() && peeked.substr(0, prefix.size()) == prefix) return SniffVerdict::blob;
        if (peeked.size() < prefix.size() && prefix.starts_with(peeked)) return SniffVerdict::undecided;
    }
    return SniffVerdict::pad;
}

}  // namespace vl
