// Native dialogs for the dialog service: file choosers (GtkFileChooserNative,
// which the desktop's portal may show) and message boxes and questions
// (GtkMessageDialog). Each answers when the person does; the main loop runs on.
#pragma once

#include <functional>

#include <gtk/gtk.h>

#include "platform/shell/ipc.hpp"

namespace vl {

class Shell;

class GtkDialogs {
public:
    // `parent` is the window the dialogs belong to (nullptr: none yet).
    GtkDialogs(Shell& shell, std::function<GtkWindow*()> parent) : shell_(shell), parent_(std::move(parent)) {}

    // Operations "open", "save" (a path, a list of paths, or null when
    // cancelled), "message" and "ask" (true for OK or Yes).
    IpcHandler service();

private:
    void open_chooser(const std::string& operation, const Json& args, IpcDone done);
    void open_message(const std::string& operation, const Json& args, IpcDone done);

    Shell& shell_;
    std::function<GtkWindow*()> parent_;
};

}  // namespace vl
