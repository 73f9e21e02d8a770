// The bare reference of the press benchmark: an XTest client that sends
// Ctrl+Shift+K (three key presses, three releases, the last pressed key
// released first) for every byte it reads on standard input, and ends one
// operation with one round trip, as the companion does. One connection for
// the whole run, the key codes looked up once: what six key events cost a
// client that does nothing else. Prints "ready" once connected.
// Usage: bench_bare_xtest_client <display>
#include <cstdio>

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <display>\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(argv[1]);
    if (!display) {
        std::fprintf(stderr, "cannot open display %s\n", argv[1]);
        return 1;
    }
    const KeyCode keys[] = {XKeysymToKeycode(display, XK_Control_L), XKeysymToKeycode(display, XK_Shift_L),
                            XKeysymToKeycode(display, XK_k)};
    std::printf("ready\n");
    std::fflush(stdout);
    char byte = 0;
    while (read(0, &byte, 1) == 1) {
        for (KeyCode key : keys) XTestFakeKeyEvent(display, key, True, CurrentTime);
        for (int i = 2; i >= 0; --i) XTestFakeKeyEvent(display, keys[i], False, CurrentTime);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return 0;
}
