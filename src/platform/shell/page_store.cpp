#include "platform/shell/page_store.hpp"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <utility>

#include "util/error_text.hpp"
#include "util/file_io.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

// The page's whole storage; the dashboard's requests are bounded below this.
constexpr std::size_t kPageStoreMaxBytes = 64u << 20;

bool is_text_map(const Json& value) {
    if (!value.is_object()) return false;
    for (const auto& [key, text] : value.items()) {
        if (!text.is_string()) return false;
    }
    return true;
}

std::filesystem::path staging_path(const std::filesystem::path& file) {
    auto staging = file;
    staging += ".tmp";
    return staging;
}

// Whether every key of "expect" holds its text (null: is absent).
std::expected<bool, std::string> expectations_hold(const Json& items, const Json& expect) {
    if (!expect.is_object()) return std::unexpected(std::string("\"expect\" must map keys to texts or null"));
    bool hold = true;
    for (const auto& [key, text] : expect.items()) {
        if (!text.is_string() && !text.is_null()) {
            return std::unexpected(std::string("\"expect\" must map keys to texts or null"));
        }
        auto now = items.find(key);
        hold = hold && (text.is_null() ? now == items.end() : now != items.end() && *now == text);
    }
    return hold;
}

}  // namespace

std::expected<void, std::string> apply_page_storage_changes(Json& items, const Json& changes) {
    if (!changes.is_object()) return std::unexpected(std::string("storage changes are a JSON object"));
    auto set = changes.find("set");
    auto remove = changes.find("remove");
    if (set != changes.end() && !is_text_map(*set)) {
        return std::unexpected(std::string("\"set\" must map keys to texts"));
    }
    if (auto expect = changes.find("expect"); expect != changes.end()) {
        auto hold = expectations_hold(items, *expect);
        if (!hold) return std::unexpected(hold.error());
        if (!*hold) return std::unexpected(std::string(kPageStorageChangedMeanwhile));
    }
    if (remove != changes.end()) {
        if (!remove->is_array()) return std::unexpected(std::string("\"remove\" must list keys"));
        for (const auto& key : *remove) {
            if (!key.is_string()) return std::unexpected(std::string("\"remove\" must list keys"));
        }
        for (const auto& key : *remove) items.erase(key.get_ref<const std::string&>());
    }
    if (set != changes.end()) {
        for (const auto& [key, text] : set->items()) items[key] = text;
    }
    return {};
}

std::vector<std::string> changed_page_storage_keys(const Json& before, const Json& after) {
    std::vector<std::string> keys;
    for (const auto& [key, text] : before.items()) {
        auto now = after.find(key);
        if (now == after.end() || *now != text) keys.push_back(key);
    }
    for (const auto& [key, text] : after.items()) {
        if (!before.contains(key)) keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

PageStore::PageStore(std::filesystem::path file, Seed seed) : file_(std::move(file)), seed_(std::move(seed)) {}

std::expected<void, std::string> PageStore::load_locked() {
    if (items_) return {};
    auto text = read_file_no_follow(file_, kPageStoreMaxBytes);
    if (!text && text.error() == std::errc::no_such_file_or_directory) {
        Json seeded = seed_ ? seed_() : Json::object();
        items_ = is_text_map(seeded) ? std::move(seeded) : Json::object();
        return {};
    }
    if (!text) return std::unexpected("cannot read " + file_.string() + ": " + io_error_text(text.error()));
    auto parsed = parse_strict(*text);
    if (!parsed || !is_text_map(*parsed)) {
        // Kept for the user, out of the way; the page starts from nothing
        // rather than from a copy it cannot read.
        auto aside = file_;
        aside += ".broken";
        (void)rename_file(file_, aside);
        log_line("warn", "app", "page storage " + file_.string() + " was damaged; kept as " + aside.string());
        items_ = Json::object();
        return {};
    }
    items_ = std::move(*parsed);
    return {};
}

std::expected<Json, std::string> PageStore::items() {
    std::lock_guard guard(lock_);
    if (auto loaded = load_locked(); !loaded) return std::unexpected(loaded.error());
    return *items_;
}

std::optional<Json> PageStore::items_at_hand() {
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard.owns_lock() || !items_) return std::nullopt;
    return *items_;
}

void PageStore::write_received() {
    std::lock_guard guard(writes_lock_);
    ++writes_waiting_;
}

std::vector<IpcDone> PageStore::write_ended() {
    std::lock_guard guard(writes_lock_);
    if (--writes_waiting_ > 0) return {};
    return std::exchange(reads_waiting_, {});
}

bool PageStore::read_after_writes(IpcDone& done) {
    std::lock_guard guard(writes_lock_);
    if (writes_waiting_ == 0) return false;
    reads_waiting_.push_back(std::move(done));
    return true;
}

void PageStore::set_change_listener(ChangeListener listener) {
    std::lock_guard guard(lock_);
    listener_ = std::move(listener);
}

std::expected<void, std::string> PageStore::apply(const Json& changes) {
    std::vector<std::string> changed;
    ChangeListener listener;
    if (auto written = apply_locked(changes, changed, listener); !written) return written;
    if (listener && !changed.empty()) listener(changed);
    return {};
}

std::expected<void, std::string> PageStore::apply_locked(const Json& changes, std::vector<std::string>& changed,
                                                         ChangeListener& listener) {
    std::lock_guard guard(lock_);
    if (auto loaded = load_locked(); !loaded) return std::unexpected(loaded.error());
    Json next = *items_;
    if (auto applied = apply_page_storage_changes(next, changes); !applied) return applied;
    if (auto made = make_directories(file_.parent_path()); !made) {
        return std::unexpected("cannot create " + file_.parent_path().string() + ": " + io_error_text(made.error()));
    }
    auto staging = staging_path(file_);
    if (auto written = write_file_synced(staging, dump_compact(next)); !written) {
        return std::unexpected("cannot write " + staging.string() + ": " + io_error_text(written.error()));
    }
    if (auto renamed = rename_file_synced(staging, file_); !renamed) {
        return std::unexpected("cannot replace " + file_.string() + ": " + io_error_text(renamed.error()));
    }
    changed = changed_page_storage_keys(*items_, next);
    listener = listener_;
    items_ = std::move(next);
    return {};
}

namespace {

void answer_items(PageStore& store, const IpcDone& done) {
    auto items = store.items();
    done(items ? IpcOutcome::ok(std::move(*items)) : IpcOutcome::err(items.error()));
}

}  // namespace

IpcHandler page_store_handler(std::shared_ptr<PageStore> store, BlockingRunner run_blocking) {
    return [store = std::move(store), run_blocking = std::move(run_blocking)](std::string method, Json args,
                                                                             IpcDone done) {
        if (method == "GET") {
            if (store->read_after_writes(done)) return;
            if (auto items = store->items_at_hand()) return done(IpcOutcome::ok(std::move(*items)));
        } else if (method == "POST") {
            store->write_received();
        }
        run_blocking([store, method = std::move(method), args = std::move(args), done = std::move(done)] {
            if (method == "GET") return answer_items(*store, done);
            if (method != "POST") return done(IpcOutcome::not_found("the page's storage answers GET and POST"));
            std::expected<void, std::string> applied;
            try {
                applied = store->apply(args);
            } catch (const std::exception& e) {
                applied = std::unexpected(std::string("internal error: ") + e.what());
            }
            auto waiting = store->write_ended();
            done(applied ? IpcOutcome::ok(nullptr) : IpcOutcome::err(applied.error()));
            for (auto& read : waiting) answer_items(*store, read);
        });
    };
}

}  // namespace vl
