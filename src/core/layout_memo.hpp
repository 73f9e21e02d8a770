// A text made from the layout (the pads' "sync_layout" message), kept for as
// long as layout.json holds the same bytes. The file is still read on every
// call, so a hand edit or another writer's save shows at the next one; what
// is kept is the parse, the normalisation and the rendering, which depend on
// nothing but the bytes. One entry; safe from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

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

    // render(load_layout_or_default(config_dir)), with the file as it is now.
    std::shared_ptr<const std::string> rendered(const ConfigDir& config_dir);

private:
    struct Entry {
        std::optional<std::string> bytes;  // nullopt: there was no file
        std::shared_ptr<const std::string> rendered;
    };

    std::shared_ptr<const std::string> render(const Json& layout) const;

    Render render_;
    // Held while a miss renders, so that a burst of readers after a change
    // renders once and the others take the result.
    std::mutex lock_;
    std::optional<Entry> last_;
};

}  // namespace vl
