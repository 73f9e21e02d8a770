// Helpers for tests that start real processes: a folder of stand-in tools
// put first on PATH, each recording the arguments it was given.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <sys/stat.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "platform/processes.hpp"
#include "temp_dir.hpp"

namespace vl::test {

// Keeps every byte of an output.
class KeepAll final : public OutputSink {
public:
    void take(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

// What a captured run gave: how it ended and its whole outputs.
struct Captured {
    RunResult run;
    std::string out;
    std::string err;
};

// Runs the capture to its end on an event loop of its own, which has a
// single thread: nothing but the descriptors can tell it when a child is done.
inline Captured capture(ProcessesPort& port, ProcessCommand command, std::optional<std::chrono::milliseconds> limit,
                        RunEnd end = RunEnd::outputs_closed) {
    boost::asio::io_context io;
    KeepAll out;
    KeepAll err;
    CaptureRequest request{std::move(command), limit, end};
    auto done = boost::asio::co_spawn(io, port.run_captured(request, out, err), boost::asio::use_future);
    io.run();
    return Captured{done.get(), out.text, err.text};
}

// Polls `done` for up to ten seconds: the processes under test end on their
// own, but not at a moment the test can name.
template <class Done>
bool eventually(Done done) {
    using namespace std::chrono_literals;
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_script(const std::filesystem::path& path, const std::string& body, mode_t mode = 0755) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), mode);
}

// A folder that replaces PATH for the test's lifetime, so that no real tool
// of the machine is ever reached.
class StandInTools {
public:
    StandInTools() {
        std::filesystem::create_directory(bin());
        if (const char* path = std::getenv("PATH")) old_path_ = path;
        ::setenv("PATH", bin().c_str(), 1);
    }
    StandInTools(const StandInTools&) = delete;
    StandInTools& operator=(const StandInTools&) = delete;
    ~StandInTools() {
        if (old_path_) {
            ::setenv("PATH", old_path_->c_str(), 1);
        } else {
            ::unsetenv("PATH");
        }
    }

    std::filesystem::path dir() const { return dir_.path(); }
    std::filesystem::path bin() const { return dir_.path() / "bin"; }

    // A tool that writes its arguments, one a line, to <name>.args in dir();
    // it is bin()/<name> unless placed elsewhere.
    void add_recorder(const std::string& name, std::optional<std::filesystem::path> at = std::nullopt) {
        auto record = (dir() / (name + ".args")).string();
        write_script(at.value_or(bin() / name), "printf '%s\\n' \"$@\" > '" + record + ".part' && /bin/mv '" + record + ".part' '" +
                                       record + "'");
    }

    // What the tool recorded, once it has run; none if it never does.
    std::optional<std::string> recorded(const std::string& name) const {
        auto record = dir() / (name + ".args");
        if (!eventually([&] { return std::filesystem::exists(record); })) return std::nullopt;
        return file_text(record);
    }

    bool ran(const std::string& name) const { return std::filesystem::exists(dir() / (name + ".args")); }

private:
    TempDir dir_;
    std::optional<std::string> old_path_;
};

}  // namespace vl::test
