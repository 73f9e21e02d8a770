// A library opened while the program runs (dlopen) instead of at its start:
// a start that never needs it does not pay for mapping it and everything it
// depends on. Opened once and never closed.
#pragma once

#include <expected>
#include <string>

namespace vl {

class SharedLibrary {
public:
    // `name` as the dynamic loader takes it: a soname or a path.
    static std::expected<SharedLibrary, std::string> open(const std::string& name);

    // The address of `symbol`, or null.
    void* find(const char* symbol) const;

    // Points `slot` at the function `symbol`; false, with the missing name
    // kept for error(), when the library has none.
    template <class F>
    bool bind(F*& slot, const char* symbol) {
        slot = reinterpret_cast<F*>(find(symbol));
        if (slot == nullptr) missing_ = symbol;
        return slot != nullptr;
    }

    // Why the last bind failed.
    std::string error() const { return name_ + " has no function " + missing_; }

private:
    SharedLibrary(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}

    void* handle_;
    std::string name_;
    std::string missing_;
};

// The table of `name`'s functions that `bind_all(library, table)` fills in,
// or why it cannot be had. Callers keep the result for the whole run.
template <class Table, class BindAll>
std::expected<Table, std::string> open_library_table(const std::string& name, BindAll&& bind_all) {
    auto library = SharedLibrary::open(name);
    if (!library) return std::unexpected(library.error());
    Table table{};
    if (!bind_all(*library, table)) return std::unexpected(library->error());
    return table;
}

// A kept result of open_library_table, as its callers hand it out.
template <class Table>
std::expected<const Table*, std::string> kept_table(const std::expected<Table, std::string>& kept) {
    if (!kept) return std::unexpected(kept.error());
    return &*kept;
}

}  // namespace vl
