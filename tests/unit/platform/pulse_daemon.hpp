// A PulseAudio daemon of its own for a test: a null sink as the default
// sink, in a private runtime folder, ended with the test.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ci_env.hpp"
#include "temp_dir.hpp"
#include "util/file_io.hpp"

extern char** environ;

namespace vl {

inline constexpr const char* kTestSink = "velmora_test";

class PulseDaemon {
public:
    PulseDaemon() {
        using namespace std::chrono_literals;
        runtime_ = dir_.path() / "pulse";
        env_ = {"HOME=" + dir_.path().string(), "XDG_RUNTIME_DIR=" + dir_.path().string(),
                "PULSE_RUNTIME_PATH=" + runtime_.string(), "PATH=/usr/bin:/bin"};
        std::string sink = std::string("module-null-sink sink_name=") + kTestSink;
        if (run({"pulseaudio", "-n", "--daemonize=yes", "--exit-idle-time=-1", "--system=false", "--disallow-exit",
                 "--log-target=stderr", "-L", "module-native-protocol-unix", "-L", sink.c_str()}) != 0) {
            return;
        }
        for (int i = 0; i < 100 && !std::filesystem::exists(runtime_ / "native"); ++i) std::this_thread::sleep_for(50ms);
        started_ = std::filesystem::exists(runtime_ / "native");
    }
    ~PulseDaemon() {
        auto pid = read_file(runtime_ / "pid");
        if (pid) kill(std::stoi(*pid), SIGTERM);
    }

    bool started() const { return started_; }
    std::string server() const { return "unix:" + (runtime_ / "native").string(); }

    // Runs a program with the daemon's environment; its exit status.
    int run(std::vector<const char*> argv, std::string* output = nullptr) const {
        std::vector<const char*> envp;
        for (const auto& e : env_) envp.push_back(e.c_str());
        envp.push_back(nullptr);
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0) return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        pid_t pid = -1;
        int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv.data()),
                                   const_cast<char**>(envp.data()));
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
        close(fds[0]);
        if (spawned != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        if (output) *output = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string pactl(std::vector<const char*> args) const {
        args.insert(args.begin(), "pactl");
        std::string out;
        run(args, &out);
        return out;
    }

private:
    TempDir dir_;
    std::filesystem::path runtime_;
    std::vector<std::string> env_;
    bool started_ = false;
};

// A test that needs the daemon: under CI it fails when the daemon cannot
// start, elsewhere it is skipped.
class WithPulseDaemon : public ::testing::Test {
protected:
    void SetUp() override {
        if (daemon_.started()) return;
        if (running_in_ci()) FAIL() << "the PulseAudio daemon could not be started";
        GTEST_SKIP() << "the PulseAudio daemon could not be started";
    }

    PulseDaemon daemon_;
};

}  // namespace vl
