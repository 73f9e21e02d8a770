// A text made from the layout (the pads' "sync_layout" message), kept for as
// long as the layout's owner keeps the same view of layout.json: a hand edit
// or another writer's save shows at the next call, an unchanged file is
// rendered once, and a save that made the text already hands it over. One
// entry; safe from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/layout_owner.hpp"
#include "core/prefs.hpp"
#include "util/json.hpp"

namespace vl {

class LayoutMemo {
public:
    // Makes the text of a layout: the normalised one, or the plain default
    // when the file cannot be read or normalised.
    using Render = std::function<std::string(const Json& layout)>;

    explicit LayoutMemo(Render render) : render_(std::move(render)) {}
    LayoutMemo(const LayoutMemo&) = delete;
    LayoutMemo& operator=(const LayoutMemo&) = delete;

    // render(the layout as the owner has it now). Blocking, as the owner may read the file.
    std::shared_ptr<const std::string> rendered(LayoutOwner& owner, const ConfigDir& config_dir);
    // The same when the owner hands out its kept view without reading (one
    // stat; the text is made here if it is not yet: no I/O); null when the
    // file must be read again: then ask rendered() from a thread that may block.
    std::shared_ptr<const std::string> rendered_if_kept(LayoutOwner& owner, const ConfigDir& config_dir);

    std::string render(const Json& layout) const { return render_(layout); }
    // Takes `text` as what render(view's layout) gives.
    void keep(LayoutSnapshot view, std::shared_ptr<const std::string> text);

private:
    std::shared_ptr<const std::string> text_of(const LayoutSnapshot& view);

    struct Entry {
        LayoutSnapshot view;
        std::shared_ptr<const std::string> rendered;
    };

    Render render_;
    // Held while a miss renders, so that a burst of readers after a change
    // renders once and the others take the result.
    std::mutex lock_;
    std::optional<Entry> last_;
};

}  // namespace vl
