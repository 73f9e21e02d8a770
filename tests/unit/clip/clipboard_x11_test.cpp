// The X11 clipboard against programs outside ours on a real X server: xclip
// sets and reads the CLIPBOARD selection, and a window of the test pastes
// with the Ctrl+V that the companion presses through XTest.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "test_app.hpp"
#include "clip/clip_state.hpp"
#include "clip/clipboard_access.hpp"
#include "clip/image_codec.hpp"
#include "platform/linux/x11_clipboard.hpp"
#include "platform/linux/x11_input.hpp"
#include "util/file_io.hpp"
// Last: it brings Xlib's macros.
#include "platform/x11_recorder.hpp"
#include <X11/Xatom.h>
#include <X11/keysym.h>

namespace vl {
namespace {

namespace fs = std::filesystem;

// Runs a shell line with DISPLAY set; its standard output, or nullopt when it failed.
std::optional<std::string> shell_output(const std::string& display, const std::string& line) {
    std::string command = "DISPLAY=" + display + " " + line;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string out;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

// The window that owns CLIPBOARD now (None when nobody does).
unsigned long clipboard_owner(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return 0;
    unsigned long owner = XGetSelectionOwner(connection, XInternAtom(connection, "CLIPBOARD", False));
    XCloseDisplay(connection);
    return owner;
}

// xclip serves the selection from a background process until another owner
// takes it (its standard streams are closed so that the shell line
// returns); it is ready once it has taken the selection from the owner
// before it.
void xclip_set(const std::string& display, const fs::path& file, const std::string& target) {
    unsigned long before = clipboard_owner(display);
    ASSERT_TRUE(shell_output(display, "xclip -selection clipboard -t '" + target + "' -i '" + file.string() +
                                          "' >/dev/null 2>&1"));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        unsigned long owner = clipboard_owner(display);
        if (owner != 0 && owner != before) return;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "xclip did not take the clipboard";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class ClipboardX11Test : public WithXvfb {
protected:
    void SetUp() override {
        WithXvfb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!shell_output(xvfb_.display(), "command -v xclip >/dev/null")) {
            if (running_in_ci()) FAIL() << "xclip is not installed";
            GTEST_SKIP() << "xclip is not installed";
        }
        auto port = connect_x11_clipboard(xvfb_.display().c_str());
        ASSERT_TRUE(port) << port.error();
        port_ = std::move(*port);
        state_ = std::make_unique<ClipState>(clock_, *port_);
    }

    fs::path write_temp(const std::string& name, std::string_view bytes) {
        fs::path path = dir_.path() / name;
        EXPECT_TRUE(write_file_in_place(path, bytes));
        return path;
    }

    std::string xclip_out(const std::string& target) {
        auto out = shell_output(xvfb_.display(), "xclip -selection clipboard -o -t '" + target + "'");
        EXPECT_TRUE(out) << target;
        return out.value_or("");
    }

    SystemClock clock_;
    TempDir dir_;
    std::unique_ptr<ClipboardPort> port_;
    std::unique_ptr<ClipState> state_;
};

TEST_F(ClipboardX11Test, WhatXclipSetsIsRead) {
    xclip_set(xvfb_.display(), write_temp("t.txt", "héllo from xclip"), "UTF8_STRING");
    EXPECT_EQ(*read_pc_clipboard(*state_), (Json{{"kind", "text"}, {"text", "héllo from xclip"}}));

    // Large enough for an INCR transfer.
    std::string big(3u << 20, 'b');
    xclip_set(xvfb_.display(), write_temp("big.txt", big), "UTF8_STRING");
    auto big_answer = read_pc_clipboard(*state_);
    ASSERT_TRUE(big_answer);
    EXPECT_EQ((*big_answer)["text"].get<std::string>().size(), big.size());

    auto png = read_file(fs::path(VELMORA_FIXTURES) / "images" / "pixels.png");
    xclip_set(xvfb_.display(), write_temp("p.png", *png), "image/png");
    auto image = read_pc_clipboard(*state_);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ((*image)["kind"], "image");
    EXPECT_EQ((*image)["width"], 3);

    fs::path listed = write_temp("a b.txt", "listed");
    xclip_set(xvfb_.display(), write_temp("uris", "# comment\r\nfile://" + dir_.path().string() + "/a%20b.txt\r\n"),
              "text/uri-list");
    auto files = read_pc_clipboard(*state_);
    ASSERT_TRUE(files) << files.error();
    ASSERT_EQ((*files)["items"].size(), 1u);
    EXPECT_EQ((*files)["items"][0]["name"], "a b.txt");
    EXPECT_EQ((*files)["items"][0]["size"], 6);
}

TEST_F(ClipboardX11Test, WhatThePortSetsIsReadByXclip) {
    ASSERT_TRUE(write_clipboard_text(*state_, "from the pad ✓"));
    EXPECT_EQ(xclip_out("UTF8_STRING"), "from the pad ✓");
    EXPECT_EQ(xclip_out("text/plain"), "from the pad ✓");
    std::string targets = xclip_out("TARGETS");
    EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;

    // A 1200x1200 noisy image: a PNG of several MiB, sent in INCR pieces.
    ClipImage noisy{1200, 1200, std::string(1200 * 1200 * 4, '\0')};
    std::uint32_t seed = 1;
    for (auto& byte : noisy.pixels) byte = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    auto png = encode_png(noisy);
    ASSERT_TRUE(write_clipboard_image(*state_, *png));
    std::string served = xclip_out("image/png");
    auto decoded = decode_png(served);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->pixels, noisy.pixels);
    EXPECT_EQ(xclip_out("image/bmp").substr(0, 2), "BM");
}

// The BMP files other programs offer carry the 40-byte header, not the
// version-5 one: a small one is an image like any other.
TEST_F(ClipboardX11Test, ASmallBmpOfAnotherProgramIsRead) {
    std::string bmp(14 + 40 + 8, '\0');  // 2x1, 24 bits: one row of 6 bytes padded to 8
    auto put32 = [&bmp](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bmp.size()));
    put32(10, 14 + 40);
    put32(14, 40);
    put32(18, 2);
    put32(22, 1);
    bmp[26] = 1;
    bmp[28] = 24;
    bmp[14 + 40 + 2] = static_cast<char>(0xFF);  // the first pixel red, the second green (blue, green, red)
    bmp[14 + 40 + 4] = static_cast<char>(0xFF);
    xclip_set(xvfb_.display(), write_temp("small.bmp", bmp), "image/bmp");
    auto answer = read_pc_clipboard(*state_);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["kind"], "image");
    EXPECT_EQ((*answer)["width"], 2);
    EXPECT_EQ((*answer)["height"], 1);
}

// When the X server does not make the port the owner (here: another client
// destroyed the port's window), the write is the clipboard error it is.
TEST_F(ClipboardX11Test, AClipboardTheServerWillNotHandOverIsAFailedWrite) {
    ASSERT_TRUE(write_clipboard_text(*state_, "first"));
    unsigned long port_window = clipboard_owner(xvfb_.display());
    ASSERT_NE(port_window, 0u);
    Display* other = XOpenDisplay(xvfb_.display().c_str());
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, port_window);
    XSync(other, False);
    XCloseDisplay(other);

    auto text = write_clipboard_text(*state_, "second");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().text(), "Unknown error while interacting with the clipboard: Could not place the specified text to the clipboard");
    fs::path file = write_temp("f.txt", "f");
    auto files = write_clipboard_files(*state_, {file.string()});
    ASSERT_FALSE(files);
    EXPECT_TRUE(files.error().text().starts_with(
        "Unknown error while interacting with the clipboard: XSetSelectionOwner failed with error: "))
        << files.error().text();
    auto image = write_clipboard_image(*state_, *read_file(fs::path(VELMORA_FIXTURES) / "images" / "pixels.png"));
    ASSERT_FALSE(image);
    EXPECT_TRUE(image.error().starts_with("natv.clipWrite|Unknown error while interacting with the clipboard: "))
        << image.error();
}

TEST_F(ClipboardX11Test, AFileListKeepsTheTextOfAnotherOwner) {
    xclip_set(xvfb_.display(), write_temp("t.txt", "text first"), "UTF8_STRING");
    fs::path file = write_temp("doc 1.txt", "doc");
    ASSERT_TRUE(write_clipboard_files(*state_, {file.string()}));
    EXPECT_EQ(xclip_out("UTF8_STRING"), "text first");
    EXPECT_EQ(xclip_out("text/uri-list"), "file://" + fs::canonical(dir_.path()).string() + "/doc%201.txt\r\n");
    EXPECT_EQ(xclip_out("x-special/gnome-copied-files").substr(0, 5), "copy\n");
    auto answer = read_pc_clipboard(*state_);
    EXPECT_EQ((*answer)["kind"], "files");  // files before text
}

// Another program owning the clipboard, whose TARGETS list names an atom
// that does not exist beside UTF8_STRING.
class BogusTargetsOwner {
public:
    explicit BogusTargetsOwner(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
        XSync(display_, False);
        thread_ = std::thread([this] { serve(); });
    }
    ~BogusTargetsOwner() {
        stop_ = true;
        thread_.join();
        XCloseDisplay(display_);
    }

private:
    void serve() {
        Atom targets = XInternAtom(display_, "TARGETS", False);
        Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        while (!stop_) {
            if (XPending(display_) == 0) {
                pollfd fd{ConnectionNumber(display_), POLLIN, 0};
                poll(&fd, 1, 50);
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != SelectionRequest) continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.requestor = request.requestor;
            reply.selection = request.selection;
            reply.target = request.target;
            reply.property = request.property;
            if (request.target == targets) {
                long offered[] = {0x7ffffff0, static_cast<long>(utf8)};
                XChangeProperty(display_, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(offered), 2);
            } else if (request.target == utf8) {
                XChangeProperty(display_, request.requestor, request.property, utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>("still read"), 10);
            } else {
                reply.property = None;
            }
            XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
            XFlush(display_);
        }
    }

    Display* display_;
    ::Window window_;
    Atom clipboard_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(ClipboardX11Test, AnAtomThatDoesNotExistInAnotherOwnersTargetsIsPassedOver) {
    BogusTargetsOwner owner(xvfb_.display());
    EXPECT_EQ(*read_pc_clipboard(*state_), (Json{{"kind", "text"}, {"text", "still read"}}));
}

// A focused window that pastes the clipboard's text when it gets Ctrl+V.
class PasteWindow {
public:
    explicit PasteWindow(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 50, 50, 0, 0, 0);
        XSelectInput(display_, window_, KeyPressMask | StructureNotifyMask);
        XMapRaised(display_, window_);
        XEvent event;
        do XNextEvent(display_, &event);
        while (event.type != MapNotify);
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    ~PasteWindow() { XCloseDisplay(display_); }

    // Waits for Ctrl+V, then asks for the clipboard's UTF-8 text.
    std::optional<std::string> pasted(int seconds = 10) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
        Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        Atom property = XInternAtom(display_, "PASTED", False);
        while (std::chrono::steady_clock::now() < deadline) {
            if (XPending(display_) == 0) {
                pollfd fd{ConnectionNumber(display_), POLLIN, 0};
                poll(&fd, 1, 100);
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == KeyPress && (event.xkey.state & ControlMask) &&
                XLookupKeysym(&event.xkey, 0) == XK_v) {
                XConvertSelection(display_, clipboard, utf8, property, window_, CurrentTime);
            } else if (event.type == SelectionNotify && event.xselection.property != None) {
                Atom type;
                int format;
                unsigned long items, after;
                unsigned char* data = nullptr;
                XGetWindowProperty(display_, window_, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                                   &items, &after, &data);
                std::string text(reinterpret_cast<char*>(data), items);
                XFree(data);
                return text;
            }
        }
        return std::nullopt;
    }

private:
    Display* display_;
    ::Window window_;
};

TEST_F(ClipboardX11Test, APastedTextReachesTheFocusedWindow) {
    X11Input input(xvfb_.display());
    TestApp app({.other_input = &input});
    PasteWindow window(xvfb_.display());
    ASSERT_TRUE(write_clipboard_text(*state_, "pasted by the companion"));
    ASSERT_TRUE(app.run(press_paste(app.app)));
    EXPECT_EQ(window.pasted(), "pasted by the companion");
}

}  // namespace
}  // namespace vl
