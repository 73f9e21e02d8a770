#include "platform/sim/memory_clipboard.hpp"

namespace vl {

class MemoryClipboardSession final : public ClipboardSession {
public:
    explicit MemoryClipboardSession(MemoryClipboard& board) : board_(board), guard_(board.lock_) {}

    bool has(ClipFormat format) override {
        if (format == ClipFormat::files) return content().files.has_value();
        return content().bytes.contains(format);
    }
    ClipResult<std::string> read_bytes(ClipFormat format) override {
        auto found = content().bytes.find(format);
        if (found == content().bytes.end()) return missing();
        return found->second;
    }
    ClipResult<std::vector<std::string>> read_files() override {
        if (!content().files) return missing();
        return *content().files;
    }
    ClipResult<void> empty() override {
        content() = {};
        return {};
    }
    ClipResult<void> set_bytes(ClipFormat format, std::string bytes) override {
        if (format == ClipFormat::files) return std::unexpected(ClipboardFailure::of(ClipboardFailure::Kind::conversion_failure));
        content().bytes[format] = std::move(bytes);
        return {};
    }
    ClipResult<void> set_files(std::vector<std::string> paths) override {
        content().files = std::move(paths);
        return {};
    }

private:
    MemoryClipboard::Content& content() { return board_.content_; }
    static std::unexpected<ClipboardFailure> missing() {
        return std::unexpected(ClipboardFailure::of(ClipboardFailure::Kind::content_not_available));
    }

    MemoryClipboard& board_;
    std::unique_lock<std::mutex> guard_;
};

ClipResult<std::unique_ptr<ClipboardSession>> MemoryClipboard::open() {
    return std::make_unique<MemoryClipboardSession>(*this);
}

MemoryClipboard::Content MemoryClipboard::content() const {
    std::lock_guard guard(lock_);
    return content_;
}

void MemoryClipboard::set_content(Content content) {
    std::lock_guard guard(lock_);
    content_ = std::move(content);
}

}  // namespace vl
