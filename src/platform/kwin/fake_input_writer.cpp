// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kwin/fake_input_writer.h"

#include <wayland-client.h>

#include <cstring>

#include "fake-input-client-protocol.h"

namespace kivro::platform::kwin {
namespace {

// Keys came with this version (Plasma 5.27 offers it).
constexpr std::uint32_t kKeysSince = 4;
// What the compositor may show the user when it asks whether to allow it.
constexpr const char* kApplication = "KivroLink";
constexpr const char* kReason = "Braille-Eingabe: das Notizgerät kivro tippt am PC";

}  // namespace

std::unique_ptr<FakeInputWriter> FakeInputWriter::open(std::string& error, const std::string& socket) {
    std::unique_ptr<FakeInputWriter> w(new FakeInputWriter);
    w->display_ = wl_display_connect(socket.empty() ? nullptr : socket.c_str());
    if (!w->display_) {
        error = "kein Wayland";
        return nullptr;
    }
    static constexpr wl_registry_listener kListener{
        [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
            auto* self = static_cast<FakeInputWriter*>(data);
            if (!self->name_ && std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
                self->name_ = name;
                self->version_ = version;
            }
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    w->registry_ = wl_display_get_registry(w->display_);
    wl_registry_add_listener(w->registry_, &kListener, w.get());
    if (wl_display_roundtrip(w->display_) < 0) {
        error = "Wayland-Verbindung verloren";
        return nullptr;
    }
    if (!w->name_) {
        // KWin hides it from a program its desktop file does not name; other
        // compositors have none.
        error = "Compositor ohne KWin-Fake-Input";
        return nullptr;
    }
    if (w->version_ < kKeysSince) {
        error = "KWin-Fake-Input ohne Tasten (Version " + std::to_string(w->version_) + ")";
        return nullptr;
    }
    w->fake_input_ = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(w->registry_, w->name_, &org_kde_kwin_fake_input_interface, kKeysSince));
    org_kde_kwin_fake_input_authenticate(w->fake_input_, kApplication, kReason);
    // A compositor that refuses ends the connection here.
    if (wl_display_roundtrip(w->display_) < 0) {
        error = "KWin-Fake-Input abgelehnt";
        return nullptr;
    }
    return w;
}

FakeInputWriter::~FakeInputWriter() { close(); }

void FakeInputWriter::close() {
    if (!display_) return;
    if (fake_input_) org_kde_kwin_fake_input_destroy(fake_input_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
    display_ = nullptr;
    fake_input_ = nullptr;
    registry_ = nullptr;
}

bool FakeInputWriter::key(std::uint16_t code, bool pressed) {
    if (!connected()) return false;
    org_kde_kwin_fake_input_keyboard_key(fake_input_, code,
                                         pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    return connected();
}

bool FakeInputWriter::round_trip() {
    if (!connected()) return false;
    if (wl_display_roundtrip(display_) >= 0) return true;
    close();
    return false;
}

bool FakeInputWriter::connected() const { return display_ && wl_display_get_error(display_) == 0; }

}  // namespace kivro::platform::kwin
