#include "platform/shell/window/gtk_dialogs.hpp"

#include <filesystem>

#include "platform/shell/shell.hpp"

namespace vl {
namespace {

std::string text_arg(const Json& args, const char* key, std::string fallback = {}) {
    auto it = args.find(key);
    return it != args.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool flag_arg(const Json& args, const char* key) {
    auto it = args.find(key);
    return it != args.end() && it->is_boolean() && it->get<bool>();
}

// {"name", "extensions": ["png", …]} each; "*" matches every file.
void add_filters(GtkFileChooser* chooser, const Json& args) {
    auto filters = args.find("filters");
    if (filters == args.end() || !filters->is_array()) return;
    for (const auto& entry : *filters) {
        if (!entry.is_object()) continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, text_arg(entry, "name").c_str());
        auto extensions = entry.find("extensions");
        if (extensions != entry.end() && extensions->is_array()) {
            for (const auto& extension : *extensions) {
                if (!extension.is_string()) continue;
                std::string pattern = extension.get<std::string>() == "*" ? "*" : "*." + extension.get<std::string>();
                gtk_file_filter_add_pattern(filter, pattern.c_str());
            }
        }
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

Json chosen_paths(GtkFileChooser* chooser, bool multiple) {
    if (!multiple) {
        char* file = gtk_file_chooser_get_filename(chooser);
        Json path = file ? Json(file) : Json(nullptr);
        g_free(file);
        return path;
    }
    Json paths = Json::array();
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* at = files; at != nullptr; at = at->next) {
        paths.push_back(static_cast<const char*>(at->data));
        g_free(at->data);
    }
    g_slist_free(files);
    return paths;
}

GtkMessageType message_type(const std::string& kind) {
    if (kind == "warning") return GTK_MESSAGE_WARNING;
    if (kind == "error") return GTK_MESSAGE_ERROR;
    return GTK_MESSAGE_INFO;
}

struct PendingChooser {
    IpcDone done;
    bool multiple = false;
};

void chooser_answered(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<PendingChooser*>(data);
    Json answer = response == GTK_RESPONSE_ACCEPT ? chosen_paths(GTK_FILE_CHOOSER(dialog), pending->multiple) : Json(nullptr);
    pending->done(IpcOutcome::ok(std::move(answer)));
    delete pending;
    g_object_unref(dialog);
}

void message_answered(GtkDialog* box, gint response, gpointer data) {
    auto* pending = static_cast<IpcDone*>(data);
    (*pending)(IpcOutcome::ok(response == GTK_RESPONSE_YES || response == GTK_RESPONSE_OK));
    delete pending;
    gtk_widget_destroy(GTK_WIDGET(box));
}

}  // namespace

IpcHandler GtkDialogs::service() {
    return [this](std::string operation, Json args, IpcDone done) {
        shell_.post_to_main([this, operation = std::move(operation), args = std::move(args), done = std::move(done)] {
            if (operation == "open" || operation == "save") return open_chooser(operation, args, done);
            if (operation == "message" || operation == "ask") return open_message(operation, args, done);
            done(IpcOutcome::err("dialog." + operation + " is not available"));
        });
    };
}

void GtkDialogs::open_chooser(const std::string& operation, const Json& args, IpcDone done) {
    bool save = operation == "save";
    bool folder = !save && flag_arg(args, "directory");
    GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                       : (folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN);
    std::string title = text_arg(args, "title", save ? "Save" : "Open");
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(title.c_str(), parent_(), action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    bool multiple = !save && flag_arg(args, "multiple");
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filters(chooser, args);
    if (std::string preset = text_arg(args, "defaultPath"); !preset.empty()) {
        std::filesystem::path path(preset);
        if (save && path.has_filename()) gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
        auto dir = save ? path.parent_path() : path;
        if (!dir.empty()) gtk_file_chooser_set_current_folder(chooser, dir.c_str());
    }
    auto* pending = new PendingChooser{std::move(done), multiple};
    g_signal_connect(native, "response", G_CALLBACK(&chooser_answered), pending);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void GtkDialogs::open_message(const std::string& operation, const Json& args, IpcDone done) {
    bool ask = operation == "ask";
    std::string message = text_arg(args, "message");
    GtkWidget* box = gtk_message_dialog_new(parent_(), GTK_DIALOG_MODAL, message_type(text_arg(args, "kind")),
                                            ask ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", message.c_str());
    if (std::string title = text_arg(args, "title"); !title.empty()) gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    g_signal_connect(box, "response", G_CALLBACK(&message_answered), new IpcDone(std::move(done)));
    gtk_widget_show(box);
}

}  // namespace vl
