#include "core/layout_document.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace vl {
namespace {

constexpr int kDefaultGridSize = 3;
constexpr std::string_view kFirstPageId = "page_1";
constexpr std::string_view kFirstBoardId = "board_1";
constexpr std::string_view kFirstBoardName = "Board 1";

struct DefaultButton {
    std::string_view id;
    std::string_view label;
    std::string_view icon;
    std::string_view background;
    std::string_view action_type;  // "shortcut" or "media"
    std::string_view value;        // shortcutValue or mediaAction
};

// Labels are UTF-8 in precomposed form.
constexpr std::array<DefaultButton, 9> kDefaultButtons = {{
    {"btn_1", "Copy", "lucide:copy", "#334155", "shortcut", "Ctrl+C"},
    {"btn_2", "Paste", "lucide:clipboard", "#334155", "shortcut", "Ctrl+V"},
    {"btn_3", "Ch\u1EE5p h\u00ECnh", "lucide:camera", "#2563eb", "shortcut", "Ctrl+Shift+S"},
    {"btn_4", "T\u00ECm ki\u1EBFm", "lucide:search", "#4f46e5", "shortcut", "Ctrl+F"},
    {"btn_5", "Play/Pause", "lucide:play", "#059669", "media", "play_pause"},
    {"btn_6", "\u00C2m l\u01B0\u1EE3ng (+)", "lucide:volume-2", "#059669", "media", "volume_up"},
    {"btn_7", "\u00C2m l\u01B0\u1EE3ng (-)", "lucide:volume-1", "#059669", "media", "volume_down"},
    {"btn_8", "Terminal", "lucide:terminal", "#7c3aed", "shortcut", "Ctrl+Alt+T"},
    {"btn_9", "Kh\u00F3a m\u00E1y", "lucide:lock", "#e11d48", "shortcut", "Meta+L"},
}};

Json default_button(const DefaultButton& b) {
    std::string_view value_key = b.action_type == "media" ? "mediaAction" : "shortcutValue";
    return Json{
        {"id", b.id},
        {"label", b.label},
        {"icon", b.icon},
        {"backgroundColor", b.background},
        {"buttonKind", "action"},
        {"actionType", b.action_type},
        {value_key, b.value},
    };
}

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool is_non_empty_array(const Json* value) { return value != nullptr && value->is_array() && !value->empty(); }

const std::string* string_member(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

// A member copied as it is, or a fallback when it is absent.
Json member_or(const Json& object, std::string_view key, Json fallback) {
    const Json* value = member(object, key);
    return value != nullptr ? *value : std::move(fallback);
}

bool is_non_negative_integer(const Json* value) {
    if (value == nullptr) return false;
    if (value->is_number_unsigned()) return true;
    return value->is_number_integer() && value->get<std::int64_t>() >= 0;
}

Json legacy_grid_size(const Json& document, std::string_view key) {
    const Json* value = member(document, key);
    return is_non_negative_integer(value) ? *value : Json(kDefaultGridSize);
}

Json board_from_legacy_top_level(const Json& document) {
    return Json{
        {"id", kFirstBoardId},
        {"name", kFirstBoardName},
        {"rows", legacy_grid_size(document, "rows")},
        {"cols", legacy_grid_size(document, "cols")},
        {"pages", migrate_buttons_to_pages(document)},
        {"theme", member_or(document, "theme", nullptr)},
        {"accentColor", member_or(document, "accentColor", nullptr)},
    };
}

// The boards, taken out of the document (which gets them back in the end).
std::expected<Json, std::string> boards_with_pages(Json& document) {
    auto stored = document.find("boards");
    Json boards = stored != document.end() && is_non_empty_array(&*stored)
                      ? std::move(*stored)
                      : Json::array({board_from_legacy_top_level(document)});
    for (std::size_t i = 0; i < boards.size(); ++i) {
        Json& board = boards[i];
        if (board.is_null()) board = Json::object();
        if (!board.is_object()) return std::unexpected(fmt::format("board {} is not an object", i));
        // Pages that are there already stay as they are: nothing to copy.
        if (!is_non_empty_array(member(board, "pages"))) board["pages"] = migrate_buttons_to_pages(board);
    }
    return boards;
}

bool has_board_with_id(const Json& boards, const std::string& id) {
    for (const auto& board : boards) {
        if (const std::string* board_id = string_member(board, "id"); board_id && *board_id == id) return true;
    }
    return false;
}

std::string active_board_id(const Json& document, const Json& boards) {
    const std::string* requested = string_member(document, "activeBoardId");
    if (requested && has_board_with_id(boards, *requested)) return *requested;
    if (const std::string* first = string_member(boards.front(), "id")) return *first;
    return std::string(kFirstBoardId);
}

const Json& active_board(const Json& boards, const std::string& id) {
    for (const auto& board : boards) {
        if (const std::string* board_id = string_member(board, "id"); board_id && *board_id == id) return board;
    }
    return boards.front();
}

Json first_page_buttons(const Json& pages) {
    const Json* buttons = member(pages.front(), "buttons");
    return buttons != nullptr && buttons->is_array() ? *buttons : Json::array();
}

void mirror_active_board(Json& document, const Json& board) {
    const Json& pages = board.at("pages");
    document["rows"] = member_or(board, "rows", kDefaultGridSize);
    document["cols"] = member_or(board, "cols", kDefaultGridSize);
    document["theme"] = member_or(board, "theme", nullptr);
    document["accentColor"] = member_or(board, "accentColor", nullptr);
    document["pages"] = pages;
    document["buttons"] = first_page_buttons(pages);
}

}  // namespace

Json default_layout() {
    Json buttons = Json::array();
    for (const auto& button : kDefaultButtons) buttons.push_back(default_button(button));
    return Json{
        {"rows", 3},
        {"cols", 4},
        {"buttons", buttons},
        {"pages", Json::array({Json{{"id", kFirstPageId}, {"buttons", buttons}}})},
    };
}

Json migrate_buttons_to_pages(const Json& object) {
    const Json* pages = member(object, "pages");
    if (is_non_empty_array(pages)) return *pages;
    const Json* buttons = member(object, "buttons");
    Json kept = buttons != nullptr && buttons->is_array() ? *buttons : Json::array();
    return Json::array({Json{{"id", kFirstPageId}, {"buttons", std::move(kept)}}});
}

std::expected<Json, std::string> normalize_layout(Json document) {
    if (document.is_null()) document = Json::object();
    if (!document.is_object()) return std::unexpected(std::string("the layout is not an object"));
    auto boards = boards_with_pages(document);
    if (!boards) return std::unexpected(boards.error());
    std::string active_id = active_board_id(document, *boards);
    mirror_active_board(document, active_board(*boards, active_id));
    document["boards"] = std::move(*boards);
    document["activeBoardId"] = std::move(active_id);
    return document;
}

}  // namespace vl
