// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// KWin, the compositor of KDE Plasma, takes key events from a program it
// trusts through its fake input interface (org_kde_kwin_fake_input) and reads
// their key codes through the session's layout, as it reads a keyboard's. It
// offers the interface only to a program whose desktop file lists it in
// X-KDE-Wayland-Interfaces and names the program by its absolute path in Exec
// (the installed desktop file does both); to any other it is not there.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/uinput/key_event_writer.h"

struct wl_display;
struct wl_registry;
struct org_kde_kwin_fake_input;

namespace kivro::platform::kwin {

class FakeInputWriter : public uinput::KeyEventWriter {
public:
    // Connected to the session's compositor ($WAYLAND_DISPLAY), or to
    // `socket` (a name in $XDG_RUNTIME_DIR or an absolute path); null when it
    // offers this program no fake input, and `error` says why in a few German
    // words for the status line.
    static std::unique_ptr<FakeInputWriter> open(std::string& error, const std::string& socket = {});
    ~FakeInputWriter() override;
    FakeInputWriter(const FakeInputWriter&) = delete;
    FakeInputWriter& operator=(const FakeInputWriter&) = delete;

    // Queued in order; they go out at the next round trip at the latest.
    bool key(std::uint16_t code, bool pressed) override;
    // Returns once the compositor has taken every key before and handed it to
    // the window with the keyboard focus; false once the connection is lost.
    bool round_trip();
    // False once the compositor has ended the connection.
    bool connected() const;

private:
    FakeInputWriter() = default;
    void close();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    org_kde_kwin_fake_input* fake_input_ = nullptr;
    std::uint32_t name_ = 0;     // the interface's global, 0 while not offered
    std::uint32_t version_ = 0;  // the version the compositor offers
};

}  // namespace kivro::platform::kwin
