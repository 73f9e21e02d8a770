// The dashboard page's storage, kept by the companion rather than by a
// browser profile: the page keeps the master copy of the layout in it, so
// every browser (and both shells) must see the same one, and a profile with
// an empty storage must never push the built-in default over layout.json.
// One JSON object of texts in a file of the data folder, replaced through a
// staging file. Thread-safe; reads and writes block on the file.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/ipc.hpp"
#include "util/json.hpp"

namespace vl {

inline constexpr std::string_view kPageStoreFileName = "dashboard_storage.json";
// The event that tells every open page which keys another write changed: {"keys": [key, ...]}.
inline constexpr std::string_view kPageStorageChangedEvent = "page-storage-changed";

// The refusal of a change whose "expect" no longer holds: another page wrote first.
inline constexpr std::string_view kPageStorageChangedMeanwhile = "the page storage changed meanwhile";

// Applies {"set": {key: text, ...}, "remove": [key, ...]} (either may be
// absent; removals first) to `items`; a change of another shape changes
// nothing and says why. With "expect": {key: text or null, ...} the change is
// made only while each key holds that text (null: is absent); otherwise
// nothing changes and the refusal is kPageStorageChangedMeanwhile.
std::expected<void, std::string> apply_page_storage_changes(Json& items, const Json& changes);

// The keys whose text differs between two item maps (present in one only, or
// with another text), in key order.
std::vector<std::string> changed_page_storage_keys(const Json& before, const Json& after);

class PageStore {
public:
    // The items a store without a file starts with (the saved layout of an
    // earlier version, say); called at most once.
    using Seed = std::function<Json()>;
    // Told, after the file is written, which keys a change gave another
    // text; from the thread that applied it. Every open dashboard follows
    // the others through it.
    using ChangeListener = std::function<void(const std::vector<std::string>& keys)>;

    PageStore(std::filesystem::path file, Seed seed);

    // Every item, {key: text}.
    std::expected<Json, std::string> items();
    // Every item when that needs no file and no wait: once loaded, while no
    // change is being written; nothing otherwise.
    std::optional<Json> items_at_hand();

    // A change was received and will be applied: reads that come before it
    // is, through read_after_writes, wait for it. A page reloaded right
    // after a change (its write still queued) must not read what came before.
    void write_received();
    // The change is applied (or refused); the reads that waited for the last
    // one, to be answered now.
    std::vector<IpcDone> write_ended();
    // Keeps `done` for write_ended while a received change waits; false, and
    // `done` untouched, when none does.
    bool read_after_writes(IpcDone& done);
    // Applies the changes and writes the file before it answers.
    std::expected<void, std::string> apply(const Json& changes);

    void set_change_listener(ChangeListener listener);

    const std::filesystem::path& file() const { return file_; }

private:
    std::expected<void, std::string> load_locked();
    // Applies and writes under the lock; says what changed and whom to tell.
    std::expected<void, std::string> apply_locked(const Json& changes, std::vector<std::string>& changed,
                                                  ChangeListener& listener);

    std::mutex lock_;
    std::filesystem::path file_;
    Seed seed_;
    std::optional<Json> items_;
    ChangeListener listener_;

    std::mutex writes_lock_;
    int writes_waiting_ = 0;
    std::vector<IpcDone> reads_waiting_;
};

// The store as the shells' bridges reach it: "GET" answers every item,
// "POST" applies its arguments as changes and answers null. Each call runs
// through `run_blocking`, as the file is read and written there, except a
// "GET" that the items at hand answer at once: the page's start waits for it.
// A "GET" never overtakes a "POST" received before it.
using BlockingRunner = std::function<void(std::function<void()>)>;
IpcHandler page_store_handler(std::shared_ptr<PageStore> store, BlockingRunner run_blocking);

}  // namespace vl
