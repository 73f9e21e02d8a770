#include "core/layout_memo.hpp"

namespace vl {

std::shared_ptr<const std::string> LayoutMemo::rendered(LayoutOwner& owner, const ConfigDir& config_dir) {
    LayoutSnapshot view = owner.current(config_dir);
    std::lock_guard hold(lock_);
    if (!last_ || last_->view != view) {
        last_ = Entry{view, std::make_shared<const std::string>(render_(view->usable()))};
    }
    return last_->rendered;
}

void LayoutMemo::keep(LayoutSnapshot view, std::shared_ptr<const std::string> text) {
    std::lock_guard hold(lock_);
    last_ = Entry{std::move(view), std::move(text)};
}

}  // namespace vl
