#include "audio/audio_commands.hpp"

#include <array>

#include "actions/action_state.hpp"
#include "audio/pc_volume_report.hpp"
#include "core/app.hpp"
#include "core/core_state.hpp"
#include "core/flag_command.hpp"
#include "link/link_state.hpp"
#include "link/pad_handlers.hpp"
#include "platform/ports.hpp"

namespace vl {
namespace {

using boost::asio::awaitable;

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

IpcOutcome cmd_get_audio_normalize(App& app, const IpcArgs&) {
    return IpcOutcome::ok(app.core.flags.audio_normalize());
}

IpcOutcome cmd_set_audio_normalize(App& app, const IpcArgs& args) {
    return save_flag(app, args, kPrefAudioNormalize,
                     [&app](bool enabled) { app.core.flags.set_audio_normalize(enabled); });
}

constexpr auto kCommands = std::to_array<IpcCommand>({
    {"set_audio_output", cmd_set_audio_output},
    {"set_audio_target", cmd_set_audio_target},
    {"set_audio_volume", cmd_set_audio_volume},
    {"pc_volume_supported", cmd_pc_volume_supported},
    {"get_audio_normalize", cmd_get_audio_normalize},
    {"set_audio_normalize", cmd_set_audio_normalize},
});

}  // namespace

IpcCommands audio_ipc_commands() { return kCommands; }

}  // namespace vl
