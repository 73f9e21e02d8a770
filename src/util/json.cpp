#include "util/json.hpp"

#include <utility>
#include <vector>

#include <fmt/format.h>

namespace vl {
namespace {

constexpr auto kReplace = nlohmann::detail::error_handler_t::replace;

// Builds the document from SAX events so that duplicate keys and depth can be
// checked while reading (the DOM parser silently keeps the last duplicate).
template <class BasicJson>
class StrictBuilder {
public:
    using number_integer_t = typename BasicJson::number_integer_t;
    using number_unsigned_t = typename BasicJson::number_unsigned_t;
    using number_float_t = typename BasicJson::number_float_t;
    using string_t = typename BasicJson::string_t;
    using binary_t = typename BasicJson::binary_t;

    StrictBuilder(BasicJson& root, ParseOptions options) : root_(root), options_(options) {}

    bool null() { return put(BasicJson(nullptr)); }
    bool boolean(bool v) { return put(BasicJson(v)); }
    bool number_integer(number_integer_t v) { return put(BasicJson(v)); }
    bool number_unsigned(number_unsigned_t v) { return put(BasicJson(v)); }
    bool number_float(number_float_t v, const string_t&) { return put(BasicJson(v)); }
    bool string(string_t& v) { return put(BasicJson(std::move(v))); }
    bool binary(binary_t&) { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) { return open(BasicJson::object()); }
    bool start_array(std::size_t) { return open(BasicJson::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t& k) {
        BasicJson& object = *stack_.back();
        if (object.contains(k)) {
            if (options_.on_duplicate_key) {
                (*options_.on_duplicate_key)(path_, k);
            } else if (options_.reject_duplicate_keys) {
                return fail(fmt::format("duplicate key \"{}\"", k));
            }
        }
        pending_key_ = std::move(k);
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
        if (error_.empty()) error_ = fmt::format("{} (at byte {})", describe(e), position);
        return false;
    }

    const std::string& error() const { return error_; }

private:
    static std::string describe(const nlohmann::detail::exception& e) {
        // nlohmann's messages start with "[json.exception.parse_error.101] parse error at ...: ";
        // keep the part after the last ": " which says what was wrong.
        std::string text = e.what();
        auto pos = text.rfind(": ");
        return pos == std::string::npos ? text : text.substr(pos + 2);
    }

    bool fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return false;
    }

    BasicJson* place(BasicJson&& value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        BasicJson& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        auto& slot = parent[pending_key_];
        slot = std::move(value);
        return &slot;
    }

    bool put(BasicJson&& value) {
        place(std::move(value));
        return true;
    }

    bool open(BasicJson&& container) {
        if (stack_.size() >= options_.max_depth) {
            return fail(fmt::format("nesting deeper than {} levels", options_.max_depth));
        }
        BasicJson* placed = place(std::move(container));
        if (options_.on_duplicate_key && !stack_.empty()) path_.push_back(segment_of_last_placed());
        stack_.push_back(placed);
        return true;
    }

    bool close() {
        stack_.pop_back();
        if (options_.on_duplicate_key && !path_.empty() && path_.size() == stack_.size()) path_.pop_back();
        return true;
    }

    // The segment of the value just placed in the current container. A key
    // is viewed where the container keeps it: a container on the path is not
    // changed until its open child is closed.
    JsonPathSegment segment_of_last_placed() const {
        const BasicJson& parent = *stack_.back();
        if (parent.is_array()) return JsonPathSegment{.key = {}, .index = parent.size() - 1, .is_index = true};
        return JsonPathSegment{.key = parent.find(pending_key_).key()};
    }

    BasicJson& root_;
    ParseOptions options_;
    std::vector<BasicJson*> stack_;
    std::vector<JsonPathSegment> path_;  // kept only when duplicates are heard of
    string_t pending_key_;
    std::string error_;
};

template <class BasicJson>
std::expected<BasicJson, std::string> parse_with(std::string_view text, ParseOptions options) {
    BasicJson root;
    StrictBuilder<BasicJson> builder(root, options);
    // strict=true makes trailing non-blank text a parse error.
    bool ok = BasicJson::sax_parse(text.begin(), text.end(), &builder,
                                   nlohmann::detail::input_format_t::json, true, false);
    if (!ok) {
        return std::unexpected(builder.error().empty() ? std::string("invalid JSON") : builder.error());
    }
    return root;
}

template <class BasicJson>
std::string dump_with(const BasicJson& value, int indent) {
    return value.dump(indent, ' ', false, kReplace);
}

}  // namespace

std::string json_pointer_text(std::span<const JsonPathSegment> object_path, std::string_view key) {
    Json::json_pointer pointer;
    for (const auto& segment : object_path) {
        pointer = segment.is_index ? pointer / segment.index : pointer / std::string(segment.key);
    }
    return (pointer / std::string(key)).to_string();
}

std::string dump_compact(const Json& value) { return dump_with(value, -1); }
std::string dump_compact(const OrderedJson& value) { return dump_with(value, -1); }
std::string dump_pretty(const Json& value) { return dump_with(value, 2); }
std::string dump_pretty(const OrderedJson& value) { return dump_with(value, 2); }

std::expected<Json, std::string> parse_json(std::string_view text, ParseOptions options) {
    return parse_with<Json>(text, options);
}

std::expected<OrderedJson, std::string> parse_ordered_json(std::string_view text, ParseOptions options) {
    return parse_with<OrderedJson>(text, options);
}

std::string describe_json_value(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return fmt::format("integer `{}`", dump_compact(value));
        case Json::value_t::number_float: return fmt::format("floating point `{}`", dump_compact(value));
        case Json::value_t::string: return fmt::format("string {}", dump_compact(value));
        case Json::value_t::array: return "sequence";
        default: return "map";
    }
}

std::string invalid_type_text(const Json& value, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe_json_value(value), expected);
}

}  // namespace vl
