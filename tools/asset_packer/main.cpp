// Build step: packs every regular file below a folder into one asset pack
// (context/asset_pack.hpp), keyed by its path below the folder with a leading
// "/". A missing folder packs to an empty table, so the program still builds
// before the dashboard has been built.
//
//   velmora-asset-packer <folder> <pack file>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "context/asset_pack.hpp"
#include "util/error_text.hpp"
#include "util/file_io.hpp"

namespace fs = std::filesystem;

namespace {

std::expected<std::vector<vl::AssetSource>, std::string> read_folder(const fs::path& root) {
    std::vector<vl::AssetSource> sources;
    std::error_code ec;
    if (!fs::exists(root, ec)) return sources;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        auto bytes = vl::read_file(it->path());
        if (!bytes) return std::unexpected(it->path().string() + ": " + vl::io_error_text(bytes.error()));
        sources.push_back({"/" + it->path().lexically_relative(root).generic_string(), std::move(*bytes)});
    }
    if (ec) return std::unexpected(root.string() + ": " + vl::io_error_text(ec));
    return sources;
}

int fail(const std::string& message) {
    std::cerr << "velmora-asset-packer: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: velmora-asset-packer <folder> <pack file>");
    auto sources = read_folder(argv[1]);
    if (!sources) return fail(sources.error());
    auto pack = vl::build_asset_pack(std::move(*sources));
    if (!pack) return fail(pack.error());
    if (auto written = vl::write_file_in_place(argv[2], *pack); !written) {
        return fail(std::string(argv[2]) + ": " + vl::io_error_text(written.error()));
    }
    return 0;
}
