// A layout document through normalisation, and a layout.json through the
// loader. A normalised document is in the boards form and normalises to
// itself; the loader gives what normalisation gives.
#include "core/layout_document.hpp"
#include "core/layout_file.hpp"
#include "fuzz_target.hpp"
#include "scratch_folder.hpp"
#include "util/json.hpp"

VELMORA_FUZZ_TARGET(layout) {
    auto parsed = vl::parse_lenient(bytes);
    std::expected<vl::Json, std::string> normalized = std::unexpected("unparsable");
    if (parsed) {
        normalized = vl::normalize_layout(*parsed);
        if (normalized) {
            FUZZ_CHECK(normalized->is_object() && (*normalized)["boards"].is_array());
            auto again = vl::normalize_layout(*normalized);
            FUZZ_CHECK(again && *again == *normalized);
        }
    }
    vl::fuzz::write_scratch_file(vl::kLayoutFileName, bytes);
    auto loaded = vl::load_layout(vl::ConfigDir(vl::fuzz::scratch_folder()));
    FUZZ_CHECK(loaded.has_value() == normalized.has_value());
    if (loaded) FUZZ_CHECK(*loaded == *normalized);
}
