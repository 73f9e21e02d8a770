#include "app/commands.hpp"

#include "actions/action_state.hpp"
#include "audio/pc_volume_report.hpp"
#include "core/app.hpp"
#include "link/link_state.hpp"
#include "link/pad_handlers.hpp"
#include "platform/ports.hpp"

namespace vl {

awaitable<IpcOutcome> cmd_set_audio_output(App& app, IpcArgs args) {
    auto client_id = args.text("clientId");
    if (!client_id) co_return IpcOutcome::err(client_id.error());
    auto output_id = args.text("outputId");
    if (!output_id) co_return IpcOutcome::err(output_id.error());
    co_await app.link->WS_HUB.broadcast_message("set_audio_output",
                                                set_audio_output_payload(std::move(*client_id), std::move(*output_id)));
    co_return IpcOutcome::ok(nullptr);
}

awaitable<IpcOutcome> cmd_set_audio_target(App& app, IpcArgs args) {
    auto client_id = args.text("clientId");
    if (!client_id) co_return IpcOutcome::err(client_id.error());
    co_await broadcast_audio_target(app, std::move(*client_id));
    co_return IpcOutcome::ok(nullptr);
}

awaitable<IpcOutcome> cmd_set_audio_volume(App& app, IpcArgs args) {
    auto client_id = args.text("clientId");
    if (!client_id) co_return IpcOutcome::err(client_id.error());
    auto volume = args.optional_number("volume");
    if (!volume) co_return IpcOutcome::err(volume.error());
    auto sync = args.optional_boolean("sync");
    if (!sync) co_return IpcOutcome::err(sync.error());
    auto boost = args.optional_boolean("boost");
    if (!boost) co_return IpcOutcome::err(boost.error());
    co_await app.link->WS_HUB.broadcast_message("set_audio_volume",
                                                set_audio_volume_payload(std::move(*client_id), *volume, *sync, *boost));
    co_return IpcOutcome::ok(nullptr);
}

IpcOutcome cmd_pc_volume_supported(App& app, const IpcArgs&) {
    return IpcOutcome::ok(pc_volume_snapshot(app.actions->volume_cells).has_value());
}

}  // namespace vl
