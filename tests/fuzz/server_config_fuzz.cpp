// server.json through its reader and its loader: the loader gives the record
// when it is valid and the defaults otherwise, and a record writes and reads
// back unchanged.
#include "core/server_config.hpp"
#include "fuzz_target.hpp"
#include "scratch_folder.hpp"
#include "util/json.hpp"

VELMORA_FUZZ_TARGET(server_config) {
    auto parsed = vl::parse_server_config(bytes);
    if (parsed) {
        auto again = vl::parse_server_config(vl::dump_compact(vl::server_config_json(*parsed)));
        FUZZ_CHECK(again && *again == *parsed);
    }
    vl::fuzz::write_scratch_file(vl::kServerConfigFileName, bytes);
    vl::ServerConfigStore store;
    auto loaded = store.load_server_config(vl::ConfigDir(vl::fuzz::scratch_folder()));
    FUZZ_CHECK(loaded.has_value());
    bool valid = parsed && !vl::validate_server_config(*parsed);
    FUZZ_CHECK(*loaded == (valid ? *parsed : vl::ServerConfig{}));
}
