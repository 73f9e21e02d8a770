#include "core/layout_memo.hpp"

namespace vl {

std::shared_ptr<const std::string> LayoutMemo::rendered(LayoutOwner& owner, const ConfigDir& config_dir) {
    return text_of(owner.current(config_dir));
}

std::shared_ptr<const std::string> LayoutMemo::rendered_if_kept(LayoutOwner& owner, const ConfigDir& config_dir) {
    LayoutSnapshot view = owner.kept_if_current(config_dir);
    return view ? text_of(view) : nullptr;
}

std::shared_ptr<const std::string> LayoutMemo::text_of(const LayoutSnapshot& view) {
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
