// Replays saved fuzz inputs through the targets, without a fuzzing engine:
//   fuzz_replay <target> <file or folder>...   every file, folders recursively
//   fuzz_replay --list                          the targets' names
// Each input is copied into a buffer of its exact size, so that a sanitizer
// build sees a read past its end. Fails when a target is unknown or finds no input.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_target.hpp"

namespace vl::fuzz {
namespace {

std::map<std::string, FuzzFunction>& targets() {
    static std::map<std::string, FuzzFunction> table;
    return table;
}

std::vector<std::filesystem::path> inputs_under(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_regular_file(root)) return {root};
    if (!std::filesystem::is_directory(root)) return {};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void replay(FuzzFunction run, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto exact = std::make_unique<char[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), exact.get());
    std::cerr << "replaying " << file.string() << "\n";
    run(std::string_view(exact.get(), bytes.size()));
}

}  // namespace

int register_target(const char* name, FuzzFunction run) {
    targets()[name] = run;
    return 0;
}

}  // namespace vl::fuzz

int main(int argc, char** argv) {
    using namespace vl::fuzz;
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const auto& [name, run] : targets()) std::cout << name << "\n";
        return 0;
    }
    if (argc < 3) {
        std::cerr << "usage: fuzz_replay <target> <file or folder>... | --list\n";
        return 2;
    }
    auto found = targets().find(argv[1]);
    if (found == targets().end()) {
        std::cerr << "unknown target: " << argv[1] << "\n";
        return 2;
    }
    std::size_t count = 0;
    for (int i = 2; i < argc; ++i) {
        for (const auto& file : inputs_under(argv[i])) {
            replay(found->second, file);
            ++count;
        }
    }
    if (count == 0) {
        std::cerr << "no inputs for " << argv[1] << "\n";
        return 1;
    }
    std::cout << argv[1] << ": " << count << " inputs replayed\n";
    return 0;
}
