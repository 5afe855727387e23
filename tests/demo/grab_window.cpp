// SPDX-License-Identifier: GPL-3.0-or-later
// grab_window TITLE_PREFIX OUT.png: saves a picture of the first mapped
// top-level window of the display ($DISPLAY) whose title begins with
// TITLE_PREFIX, with the whole title as the picture's text "Title". Exit code 0 when saved, 1 when no such window appeared within
// 20 s or the picture could not be written.
// Qt's headers before Xlib's, whose macros (Bool, Status) clash with them.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// The window's own title, also where a window manager put it into a frame of
// its own (then the client is a child of the top-level window).
Window find_in(Display* dpy, Window parent_window, const std::string& prefix, int depth, std::string& title) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, parent_window, &root, &parent, &kids, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy, kids[i], &a) || a.map_state != IsViewable) continue;
        char* name = nullptr;
        if (XFetchName(dpy, kids[i], &name) && name) {
            if (std::string(name).rfind(prefix, 0) == 0) {
                found = kids[i];
                title = name;
            }
            XFree(name);
        }
        if (!found && depth > 0) found = find_in(dpy, kids[i], prefix, depth - 1, title);
    }
    if (kids) XFree(kids);
    return found;
}

Window find_window(Display* dpy, const std::string& prefix, std::string& title) {
    return find_in(dpy, DefaultRootWindow(dpy), prefix, 2, title);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: grab_window TITLE_PREFIX OUT.png\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return 1;
    Window window = 0;
    std::string title;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(window = find_window(dpy, argv[1], title)) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XCloseDisplay(dpy);
    if (!window) {
        std::fprintf(stderr, "grab_window: no window titled \"%s...\"\n", argv[1]);
        return 1;
    }
    QImage picture = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
    // The title goes into the picture's text, so a test can read the version
    // the picture shows.
    picture.setText(QStringLiteral("Title"), QString::fromUtf8(title));
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "grab_window: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
