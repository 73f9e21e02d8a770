// The clipboard held in memory: the clipboard of a companion without a
// display (nothing else on the machine can reach it), and the simulated
// clipboard of the tests. A session holds the lock of the clipboard from
// its opening to its end, so operations never interleave.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.hpp"

namespace vl {

class MemoryClipboard final : public ClipboardPort {
public:
    ClipResult<std::unique_ptr<ClipboardSession>> open() override;

    // What the clipboard holds, for tests.
    struct Content {
        std::map<ClipFormat, std::string> bytes;
        std::optional<std::vector<std::string>> files;
    };
    Content content() const;
    void set_content(Content content);

private:
    friend class MemoryClipboardSession;
    mutable std::mutex lock_;
    Content content_;
};

}  // namespace vl
