// A private temporary folder for targets that feed their input through a
// file, made at the first use and removed at exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_target.hpp"

namespace vl::fuzz {

inline const std::filesystem::path& scratch_folder() {
    static const std::filesystem::path folder = [] {
        std::string name = (std::filesystem::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
        if (!mkdtemp(name.data())) fail("mkdtemp", __FILE__, __LINE__);
        std::atexit([] { std::filesystem::remove_all(scratch_folder()); });
        return std::filesystem::path(name);
    }();
    return folder;
}

// Replaces `name` in the scratch folder with `bytes`.
inline void write_scratch_file(std::string_view name, std::string_view bytes) {
    std::ofstream file(scratch_folder() / name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vl::fuzz
