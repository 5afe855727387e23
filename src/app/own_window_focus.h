// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether keys typed now would land in this program, from the program's own
// knowledge of its windows: on Wayland no program may ask which window of
// another has the focus, but each knows when one of its own has it. Wraps the
// injector that types; everything else passes through.
#include <QMetaObject>
#include <QPointer>
#include <QWindow>

#include <memory>

#include "platform/key_injector.h"

namespace kivro::app {

class OwnWindowFocus : public platform::KeyInjector {
public:
    // Needs the QGuiApplication; counts the stays from now on.
    explicit OwnWindowFocus(std::unique_ptr<platform::KeyInjector> typing);
    ~OwnWindowFocus() override;
    OwnWindowFocus(const OwnWindowFocus&) = delete;
    OwnWindowFocus& operator=(const OwnWindowFocus&) = delete;

    bool available() const override { return typing_->available(); }
    std::string unavailable_reason() const override { return typing_->unavailable_reason(); }
    std::string way_of_typing() const override { return typing_->way_of_typing(); }
    bool send_keys(std::span<const platform::KeyAction> actions) override { return typing_->send_keys(actions); }
    std::u32string characters_without_key() const override { return typing_->characters_without_key(); }
    platform::Leave leave() const override { return typing_->leave(); }
    void ask_for_leave(std::function<void()> answered) override { typing_->ask_for_leave(std::move(answered)); }
    // A new number each time the focus has come into one of the program's
    // windows from elsewhere (a menu or a second window of ours is no leaving).
    unsigned long focus_stay_in_this_program() override;

private:
    std::unique_ptr<platform::KeyInjector> typing_;
    QMetaObject::Connection watch_;
    QPointer<QWindow> focused_;  // ours with the focus; null once it is gone
    unsigned long stay_ = 0;
};

}  // namespace kivro::app
