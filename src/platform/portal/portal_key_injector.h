// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Key injection through the desktop's RemoteDesktop portal: GNOME on
// Wayland without the kernel's uinput device, with no permission of the
// system. The desktop asks the PC user in a dialog first; the session is
// asked for when the braille keyboard mode is switched on, never at the
// program's start, so that nobody who never uses the mode sees the dialog.
// The desktop reads the key codes through the session's layout, so each
// character becomes the key (and Shift or AltGr) that types it in the layout
// the desktop has, as on the kernel's uinput device.
//
// From the interface's version 2 on, the portal keeps the PC user's yes
// when handed the restore token it gave with it: kept by the caller (in the
// settings), it spares the dialog at the next start.
#include <QDBusConnection>

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/event_pump.h"
#include "platform/key_injector.h"
#include "platform/portal/remote_desktop_session.h"
#include "platform/uinput/keyboard_layout.h"
#include "platform/uinput/uinput_key_injector.h"

namespace kivro::platform::portal {

// How long the program waits at start for the portal to say whether it is
// there (it may be started for the question).
inline constexpr std::chrono::milliseconds kProbeLimit{10'000};

// The grant's token: where the portal gives one, `keep` is called with each
// new one, which replaces the old.
struct RestoreToken {
    std::string value;
    std::function<void(const std::string&)> keep;
};

class PortalKeyInjector : public KeyInjector {
public:
    // Through the portal on `bus` (the session bus), with the layout
    // find_layout() found; whether the portal is there is asked now, waiting
    // in `pump`. Never null: where no portal answers, unavailable_reason()
    // says why and leave() is NotNeeded.
    static std::unique_ptr<PortalKeyInjector> open(const uinput::FoundLayout& layout, EventPump& pump,
                                                   RestoreToken token,
                                                   const QDBusConnection& bus = QDBusConnection::sessionBus());

    // Typing through `session` with `layout`'s keys; unavailable, saying
    // `reason`, while `session` is null.
    PortalKeyInjector(std::unique_ptr<RemoteDesktopSession> session, const uinput::FoundLayout& layout,
                      std::string reason, RestoreToken token);

    bool available() const override;
    std::string unavailable_reason() const override;
    // "RemoteDesktop-Portal, Tastaturbelegung de aus GNOME".
    std::string way_of_typing() const override { return way_; }
    // The desktop gives no word of when it has typed the keys: they are sent
    // in order when this returns.
    bool send_keys(std::span<const KeyAction> actions) override;
    std::u32string characters_without_key() const override { return typing_.characters_without_key(); }

    Leave leave() const override;
    void ask_for_leave(std::function<void()> answered) override;

private:
    void answered(const StartAnswer& answer);

    RemoteDesktopSession* session_;     // owned by typing_; null when no portal answers
    uinput::UinputKeyInjector typing_;  // the layout's keys, written to session_
    std::string way_;
    RestoreToken token_;
    Leave leave_ = Leave::Unasked;
    std::string reason_;  // why leave_ is not Given
    std::function<void()> answered_;
};

}  // namespace kivro::platform::portal
