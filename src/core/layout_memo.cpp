#include "core/layout_memo.hpp"

#include "core/layout_document.hpp"
#include "core/layout_file.hpp"

namespace vl {

std::shared_ptr<const std::string> LayoutMemo::render(const Json& layout) const {
    return std::make_shared<const std::string>(render_(layout));
}

std::shared_ptr<const std::string> LayoutMemo::rendered(const ConfigDir& config_dir) {
    auto bytes = read_layout_text(config_dir);
    // Rare, and not worth an entry of its own: the plain default.
    if (!bytes) return render(default_layout());
    std::lock_guard hold(lock_);
    if (!last_ || last_->bytes != *bytes) {
        auto made = render(layout_or_default(layout_from_text(*bytes)));
        last_ = Entry{std::move(*bytes), std::move(made)};
    }
    return last_->rendered;
}

}  // namespace vl
