// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wayland_key_injector.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "platform/wayland/typing_keymap.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace kivro::platform::wayland {

struct WaylandKeyInjector::Impl {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    std::optional<TypingKeymap> keymap;
    std::vector<char32_t> typed_before;  // the characters the keymap in use holds
    std::string reason;

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
        auto* self = static_cast<Impl*>(data);
        if (!self->seat && std::strcmp(interface, wl_seat_interface.name) == 0)
            self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (!self->manager && std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
            self->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
    static void global_remove(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener kRegistry{global, global_remove};

    void open(const char* socket) {
        display = wl_display_connect(socket);
        if (!display) {
            reason = "kein Wayland";
            return;
        }
        registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &kRegistry, this);
        if (wl_display_roundtrip(display) < 0) return fail("Wayland-Verbindung verloren");
        if (!manager) return fail("Compositor ohne virtuelle Tastatur");
        if (!seat) return fail("Compositor ohne Tastatur-Sitz");
        keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
        // A compositor that refuses ends the connection with an error here.
        if (wl_display_roundtrip(display) < 0) return fail("virtuelle Tastatur abgelehnt");
    }

    void fail(const char* why) {
        reason = why;
        close();
    }

    void close() {
        if (!display) return;
        if (keyboard) zwp_virtual_keyboard_v1_destroy(keyboard);
        if (manager) zwp_virtual_keyboard_manager_v1_destroy(manager);
        if (seat) wl_seat_destroy(seat);
        if (registry) wl_registry_destroy(registry);
        wl_display_flush(display);
        wl_display_disconnect(display);
        display = nullptr;
        keyboard = nullptr;
        manager = nullptr;
        seat = nullptr;
        registry = nullptr;
    }

    ~Impl() { close(); }

    // Hands the compositor a keymap with `characters`, and waits until it has
    // taken it: keys sent before would be read through the keymap before.
    bool use_keymap(const std::vector<char32_t>& characters) {
        auto next = TypingKeymap::make(characters);
        if (!next) return false;
        const std::string& text = next->text();
        const int fd = ::memfd_create("kivrolink-keymap", MFD_CLOEXEC);
        if (fd < 0) return false;
        // With its terminating 0: the compositor reads it as a C string.
        const std::size_t size = text.size() + 1;
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd, text.c_str() + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(fd);
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<std::uint32_t>(size));
        ::close(fd);
        keymap = std::move(next);
        return wl_display_roundtrip(display) >= 0;
    }

    bool keymap_holds(const std::vector<char32_t>& characters) const {
        return keymap && std::all_of(characters.begin(), characters.end(), [&](char32_t c) { return keymap->holds(c); });
    }

    // The characters typed before stay in the next keymap while there is
    // room: a keymap change costs the compositor and the focused program a
    // compilation each, so a user's usual characters soon need none.
    std::vector<char32_t> with_typed_before(const std::vector<char32_t>& characters) {
        if (typed_before.size() + characters.size() > TypingKeymap::capacity()) typed_before.clear();
        for (char32_t c : characters)
            if (std::find(typed_before.begin(), typed_before.end(), c) == typed_before.end()) typed_before.push_back(c);
        return typed_before;
    }

    static std::uint32_t now_ms() {
        using namespace std::chrono;
        return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

    void key(std::uint32_t code, bool pressed) {
        zwp_virtual_keyboard_v1_key(keyboard, now_ms(), code,
                                    pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    }

    // The compositor takes the modifier state from the modifiers request
    // only; the modifier keys themselves go too, for programs that watch them.
    bool type(const KeyAction& a) {
        const auto k = keymap->key_for(a);
        if (!k) return false;
        std::vector<std::uint32_t> held;
        if (a.ctrl) held.push_back(TypingKeymap::ctrl_code());
        if (a.alt) held.push_back(TypingKeymap::alt_code());
        if (a.shift) held.push_back(TypingKeymap::shift_code());
        for (std::uint32_t m : held) key(m, true);
        if (!held.empty()) zwp_virtual_keyboard_v1_modifiers(keyboard, k->modifiers, 0, 0, 0);
        key(k->code, true);
        key(k->code, false);
        for (auto it = held.rbegin(); it != held.rend(); ++it) key(*it, false);
        if (!held.empty()) zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
        return true;
    }

    // The characters of `actions` from `from` on that one keymap can hold.
    std::size_t batch_end(std::span<const KeyAction> actions, std::size_t from, std::vector<char32_t>& characters) {
        std::set<char32_t> seen;
        std::size_t i = from;
        for (; i < actions.size(); ++i) {
            const KeyAction& a = actions[i];
            if (a.key != NamedKey::Character || named_key_of(a.character) != NamedKey::Character) continue;
            if (seen.insert(a.character).second) {
                if (seen.size() > TypingKeymap::capacity()) break;
                characters.push_back(a.character);
            }
        }
        return i;
    }
};

WaylandKeyInjector::WaylandKeyInjector() : impl_(std::make_unique<Impl>()) { impl_->open(nullptr); }

WaylandKeyInjector::WaylandKeyInjector(const std::string& socket) : impl_(std::make_unique<Impl>()) {
    impl_->open(socket.c_str());
}

WaylandKeyInjector::~WaylandKeyInjector() = default;

bool WaylandKeyInjector::available() const { return impl_->display != nullptr; }

std::string WaylandKeyInjector::unavailable_reason() const { return impl_->reason; }

bool WaylandKeyInjector::send_keys(std::span<const KeyAction> actions) {
    Impl& w = *impl_;
    if (!w.display) return false;
    bool all = true;
    for (std::size_t from = 0; from < actions.size();) {
        std::vector<char32_t> characters;
        const std::size_t end = w.batch_end(actions, from, characters);
        if (!w.keymap_holds(characters) && !w.use_keymap(w.with_typed_before(characters))) {
            w.fail("Wayland-Verbindung verloren");
            return false;
        }
        for (std::size_t i = from; i < end; ++i) all = w.type(actions[i]) && all;
        from = end;
    }
    // Our requests and the compositor's key events to the focused window go
    // out in order; once it has answered the round trip, they are all sent.
    if (wl_display_roundtrip(w.display) < 0) {
        w.fail("Wayland-Verbindung verloren");
        return false;
    }
    return all;
}

}  // namespace kivro::platform::wayland
