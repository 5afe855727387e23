// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/uinput/uinput_key_injector.h"

#include <vector>

#include "platform/uinput/libevdev_writer.h"

namespace kivro::platform::uinput {
namespace {

// An explicit named key wins; otherwise the character itself may name one.
NamedKey named_key_of(const KeyAction& a) {
    return a.key != NamedKey::Character ? a.key : platform::named_key_of(a.character);
}

}  // namespace

// Always returns an injector, even without a device; the writer's error then becomes the reason
// that unavailable_reason reports.
std::unique_ptr<UinputKeyInjector> UinputKeyInjector::open(const FoundLayout& layout) {
    std::string error;
    auto writer = LibevdevWriter::open(error);
    return std::make_unique<UinputKeyInjector>(std::move(writer), layout.layout, error, layout.source);
}

UinputKeyInjector::UinputKeyInjector(std::unique_ptr<KeyEventWriter> writer, const XkbLayout& layout, std::string reason,
                                     const std::string& layout_source)
    : writer_(std::move(writer)), keys_(LayoutKeys::make(layout)), reason_(std::move(reason)) {
    way_ = "uinput, " + layout_text(layout, layout_source);
    // A reason passed in wins; otherwise an unknown layout is reported before a missing writer.
    if (!keys_ && reason_.empty()) reason_ = "Tastaturbelegung " + layout.layout + " unbekannt";
    if (!writer_ && reason_.empty()) reason_ = "kein /dev/uinput";
}

bool UinputKeyInjector::available() const { return writer_ && keys_; }

std::string UinputKeyInjector::unavailable_reason() const { return available() ? std::string() : reason_; }

bool UinputKeyInjector::send_keys(std::span<const KeyAction> actions) {
    skipped_.clear();
    if (!available()) return false;
    bool all = true;
    // type runs before the &&, so every action is tried even after one fails; skipped_ was cleared
    // first, so it lists only this call's characters.
    for (const auto& a : actions) all = type(a) && all;
    return all;
}

bool UinputKeyInjector::type(const KeyAction& a) {
    std::uint16_t code = 0;
    bool shift = a.shift, altgr = false;
    if (const NamedKey named = named_key_of(a); named != NamedKey::Character) {
        code = LayoutKeys::code_of(named);
    } else if (const auto press = keys_->key_for(a.character)) {
        code = press->code;
        shift = shift || press->shift;
        altgr = press->altgr;
    }
    if (!code) {
        // Each printable character without a key is listed once; controls below 0x20 are not
        // listed.
        if (a.character >= 0x20 && skipped_.find(a.character) == std::u32string::npos) skipped_ += a.character;
        return false;
    }
    // Modifiers go down in the order Ctrl, Alt, Shift, third-level key and come up in reverse: a
    // character at Shift plus AltGr sends Shift down, AltGr down, key down, key up, AltGr up,
    // Shift up.
    std::vector<std::uint16_t> held;
    if (a.ctrl) held.push_back(LayoutKeys::ctrl_code());
    if (a.alt) held.push_back(LayoutKeys::alt_code());
    if (shift) held.push_back(LayoutKeys::shift_code());
    // press->altgr is only true when the layout has a third-level key, so this code is never 0.
    if (altgr) held.push_back(keys_->altgr_code());
    bool ok = true;
    // Each write is still attempted after a failed one, so every release goes out even when a
    // press could not be written.
    for (std::uint16_t m : held) ok = writer_->key(m, true) && ok;
    ok = writer_->key(code, true) && ok;
    ok = writer_->key(code, false) && ok;
    for (auto it = held.rbegin(); it != held.rend(); ++it) ok = writer_->key(*it, false) && ok;
    return ok;
}

}  // namespace kivro::platform::uinput
