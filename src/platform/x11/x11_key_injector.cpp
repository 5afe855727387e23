// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/x11_key_injector.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/x11/error_trap.h"
#include "platform/x11/focus_owner.h"
#include "platform/x11/keysyms.h"

// Characters with no key on the current keyboard map (ä on a US map, the
// no-break space) are typed on a spare key code: one the map leaves without any
// keysym, bound to the character for the while. The target program looks the
// key code up in its copy of the map when it reads the key event, which may be
// after we return, so a binding is not undone at once: it stays while it is in
// use and is given back once it has been idle for a while, or when the
// injector goes away.

namespace kivro::platform::x11 {
namespace {

using Clock = std::chrono::steady_clock;

// Long enough for any target to have read its key events.
constexpr auto kSettle = std::chrono::milliseconds(200);
// A binding idle this long is given back at the next call.
constexpr auto kIdleRelease = std::chrono::seconds(2);

struct Binding {
    KeyCode code;
    KeySym sym;
    Clock::time_point last_used;
    unsigned call;  // the send_keys call that last used it
};

}  // namespace

struct X11KeyInjector::Impl {
    Display* dpy = nullptr;
    std::string reason;
    int min_code = 0;
    int max_code = 0;
    int per_code = 0;
    std::vector<KeySym> map;  // the keyboard map, per_code keysyms per key code
    std::vector<Binding> bindings;
    unsigned call = 0;
    FocusStays focus_stays;

    void open(const char* name) {
        dpy = XOpenDisplay(name);
        if (!dpy) {
            reason = "kein X11";
            return;
        }
        int event_base, error_base, major, minor;
        if (!XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor)) {
            reason = "kein XTest";
            XCloseDisplay(dpy);
            dpy = nullptr;
            return;
        }
        // Our fake events must not wait for another client's grab to end.
        XTestGrabControl(dpy, True);
        XDisplayKeycodes(dpy, &min_code, &max_code);
    }

    ~Impl() {
        if (!dpy) return;
        if (!bindings.empty()) {
            const auto newest = std::max_element(bindings.begin(), bindings.end(), [](auto& a, auto& b) {
                                    return a.last_used < b.last_used;
                                })->last_used;
            std::this_thread::sleep_until(newest + kSettle);
            ErrorTrap trap;
            while (!bindings.empty()) release(bindings.back());
            XSync(dpy, False);
        }
        XCloseDisplay(dpy);
    }

    void load_map() {
        const int count = max_code - min_code + 1;
        KeySym* syms = XGetKeyboardMapping(dpy, static_cast<KeyCode>(min_code), count, &per_code);
        map.assign(syms, syms + static_cast<std::size_t>(count) * per_code);
        XFree(syms);
    }

    KeySym sym_at(int code, int column) const {
        return column < per_code ? map[static_cast<std::size_t>(code - min_code) * per_code + column] : NoSymbol;
    }

    // A key code typing `sym`, and whether it needs Shift: the first column of
    // any key wins over the second (the shifted) column.
    bool find_key(KeySym sym, KeyCode& code, bool& shift) const {
        for (int column = 0; column < 2; ++column)
            for (int c = min_code; c <= max_code; ++c)
                if (sym_at(c, column) == sym) {
                    code = static_cast<KeyCode>(c);
                    shift = column == 1;
                    return true;
                }
        return false;
    }

    bool is_spare(int code) const {
        for (int column = 0; column < per_code; ++column)
            if (sym_at(code, column) != NoSymbol) return false;
        return std::none_of(bindings.begin(), bindings.end(), [&](const Binding& b) { return b.code == code; });
    }

    void set_syms(KeyCode code, KeySym sym) {
        // The same keysym with and without Shift, so a held Shift does not matter.
        KeySym pair[2] = {sym, sym};
        XChangeKeyboardMapping(dpy, code, 2, pair, 1);
        for (int column = 0; column < per_code; ++column)
            map[static_cast<std::size_t>(code - min_code) * per_code + column] = column < 2 ? sym : NoSymbol;
    }

    void release(const Binding& b) {
        const KeyCode code = b.code;
        set_syms(code, NoSymbol);
        bindings.erase(std::remove_if(bindings.begin(), bindings.end(), [&](const Binding& x) { return x.code == code; }),
                       bindings.end());
    }

    void release_idle() {
        const auto now = Clock::now();
        std::vector<Binding> idle;
        for (const auto& b : bindings)
            if (now - b.last_used >= kIdleRelease) idle.push_back(b);
        for (const auto& b : idle) release(b);
    }

    // A key code bound to `sym`: a binding already in place, a fresh spare, or
    // the longest-idle binding taken over. 0 when the map has no spare code.
    KeyCode bind(KeySym sym) {
        for (auto& b : bindings)
            if (b.sym == sym) return touch(b);
        for (int c = max_code; c >= min_code; --c)
            if (is_spare(c)) {
                set_syms(static_cast<KeyCode>(c), sym);
                bindings.push_back({static_cast<KeyCode>(c), sym, {}, call});
                return touch(bindings.back());
            }
        if (bindings.empty()) return 0;
        auto oldest = std::min_element(bindings.begin(), bindings.end(),
                                       [](auto& a, auto& b) { return a.last_used < b.last_used; });
        if (oldest->call == call) {
            // Its key events of this very call may still be unread.
            XSync(dpy, False);
            std::this_thread::sleep_until(oldest->last_used + kSettle);
        }
        set_syms(oldest->code, sym);
        oldest->sym = sym;
        return touch(*oldest);
    }

    KeyCode touch(Binding& b) {
        b.last_used = Clock::now();
        b.call = call;
        return b.code;
    }

    KeyCode modifier(KeySym first, KeySym second = NoSymbol) const {
        KeyCode code = XKeysymToKeycode(dpy, first);
        if (!code && second != NoSymbol) code = XKeysymToKeycode(dpy, second);
        return code;
    }

    bool type(const KeyAction& a) {
        const KeySym sym = keysym_for(a);
        if (sym == 0) return false;
        KeyCode code = 0;
        bool shift = false;
        // A character we bound ourselves keeps its binding (and its idle time fresh).
        const bool bound = std::any_of(bindings.begin(), bindings.end(), [&](const Binding& b) { return b.sym == sym; });
        if (bound || !find_key(sym, code, shift)) {
            code = bind(sym);
            shift = false;
        }
        if (!code) return false;

        std::vector<KeyCode> held;
        auto hold = [&](bool wanted, KeyCode m) {
            if (!wanted) return true;
            if (!m) return false;
            held.push_back(m);
            return true;
        };
        if (!hold(a.ctrl, modifier(XK_Control_L, XK_Control_R)) || !hold(a.alt, modifier(XK_Alt_L, XK_Meta_L)) ||
            !hold(a.shift || shift, modifier(XK_Shift_L, XK_Shift_R)))
            return false;
        for (KeyCode m : held) XTestFakeKeyEvent(dpy, m, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        for (auto it = held.rbegin(); it != held.rend(); ++it) XTestFakeKeyEvent(dpy, *it, False, CurrentTime);
        return true;
    }
};

X11KeyInjector::X11KeyInjector() : impl_(std::make_unique<Impl>()) {
    impl_->reason = session_without_x11();
    if (impl_->reason.empty()) impl_->open(nullptr);
}

X11KeyInjector::X11KeyInjector(const std::string& display_name) : impl_(std::make_unique<Impl>()) {
    impl_->open(display_name.c_str());
}

X11KeyInjector::~X11KeyInjector() = default;

bool X11KeyInjector::available() const { return impl_->dpy != nullptr; }

std::string X11KeyInjector::unavailable_reason() const { return impl_->reason; }

bool X11KeyInjector::send_keys(std::span<const KeyAction> actions) {
    if (!impl_->dpy) return false;
    Impl& x = *impl_;
    ErrorTrap trap;
    ++x.call;
    x.load_map();
    x.release_idle();
    bool all = true;
    for (const auto& a : actions) all = x.type(a) && all;
    // The round trip returns once the server has handled every event above and
    // passed the keys on to the window that has the input focus.
    XSync(x.dpy, False);
    return all && !trap.caught();
}

unsigned long X11KeyInjector::focus_stay_in_this_program() {
    return impl_->dpy ? impl_->focus_stays.look(impl_->dpy, ::getpid()) : 0;
}

std::string session_without_x11() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((type && std::string_view(type) == "wayland") || (wayland && *wayland)) return "Wayland";
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "kein X11";
    return {};
}

}  // namespace kivro::platform::x11
