// The device link's own costs without sockets: encoding one broadcast,
// fanning it out through the hub's channel to many subscribers, and reading
// a pad's frame with the strict envelope reader.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "link/broadcast_channel.hpp"
#include "link/envelope.hpp"
#include "link/hub.hpp"

namespace {

// A layout of about 4.6 kB.
vl::Json sample_layout() {
    vl::Json buttons = vl::Json::array();
    while (vl::dump_compact(buttons).size() < 4500) {
        auto i = std::to_string(buttons.size());
        buttons.push_back({{"id", "btn_" + i}, {"label", "Button " + i}, {"actionType", "shortcut"},
                           {"shortcutValue", "Ctrl+Shift+K"}, {"color", "#1a2b3c"}});
    }
    return {{"activeBoardId", "board_1"}, {"boards", {{{"id", "board_1"}, {"buttons", buttons}}}}};
}

void BM_EncodeSyncLayout(benchmark::State& state) {
    vl::Json layout = sample_layout();
    for (auto _ : state) benchmark::DoNotOptimize(vl::encode_ws_message("sync_layout", layout));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(vl::encode_ws_message("sync_layout", layout).size()));
}
BENCHMARK(BM_EncodeSyncLayout);

// One send and every subscriber's receive; the reference is one subscriber.
void BM_HubFanOut(benchmark::State& state) {
    vl::BroadcastSender sender(vl::kHubCapacity);
    std::vector<vl::BroadcastReceiver> receivers;
    for (int i = 0; i < state.range(0); ++i) receivers.push_back(sender.subscribe([] {}));
    auto text = std::make_shared<const std::string>(vl::encode_ws_message("sync_layout", sample_layout()));
    for (auto _ : state) {
        sender.send(text);
        for (auto& r : receivers) benchmark::DoNotOptimize(r.try_receive());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HubFanOut)->Arg(1)->Arg(200);

void BM_ReadPadFrame(benchmark::State& state) {
    std::string frame = vl::encode_ws_message("press", sample_layout()["boards"][0]["buttons"][0]);
    for (auto _ : state) benchmark::DoNotOptimize(vl::read_ws_message(frame));
}
BENCHMARK(BM_ReadPadFrame);

}  // namespace
