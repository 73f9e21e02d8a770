// A relay client's control stream through the frame reader, fed once whole
// and once in pieces whose sizes the first byte picks: the frames and what
// is left unfinished do not depend on how the bytes arrived.
#include <algorithm>
#include <vector>

#include "audio/relay_wire.hpp"
#include "fuzz_target.hpp"

VELMORA_FUZZ_TARGET(relay_frames) {
    vl::fuzz::FuzzInput input(bytes);
    std::size_t piece = input.byte() % 17 + 1;
    std::string_view stream = input.rest();
    vl::RelayByteView view(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size());

    vl::RelayFrameReader whole;
    auto all_at_once = whole.feed(view);

    vl::RelayFrameReader pieces;
    std::vector<vl::RelayClientFrame> piece_by_piece;
    for (std::size_t at = 0; at < view.size(); at += piece) {
        auto frames = pieces.feed(view.subspan(at, std::min(piece, view.size() - at)));
        piece_by_piece.insert(piece_by_piece.end(), frames.begin(), frames.end());
    }
    FUZZ_CHECK(all_at_once == piece_by_piece);
    FUZZ_CHECK(whole.unfinished() == pieces.unfinished());
}
