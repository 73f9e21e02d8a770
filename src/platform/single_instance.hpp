// One instance per user. The first instance holds a lock file and listens on
// a Unix socket in the runtime folder (mode 0700); a later launch finds the
// lock taken, hands its arguments and working folder over the socket and
// ends. The listener accepts peers of the same user only. Defined by the
// platform's backend (linux/single_instance: a lock file and a Unix socket).
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace vl {

struct SecondLaunch {
    std::vector<std::string> args;
    std::string cwd;
};

class SingleInstance {
public:
    using Callback = std::function<void(SecondLaunch)>;

    enum class Outcome { primary, handed_over };

    // Becomes the one instance (then `callback` runs, on a runtime thread, for
    // every later launch) or hands `launch` to the running one.
    static std::expected<Outcome, std::string> acquire(const std::filesystem::path& runtime_dir,
                                                       boost::asio::io_context& io, const SecondLaunch& launch,
                                                       Callback callback, std::unique_ptr<SingleInstance>& holder);
    ~SingleInstance();

    struct Impl;

private:
    explicit SingleInstance(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace vl
