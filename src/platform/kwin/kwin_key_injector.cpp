// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kwin/kwin_key_injector.h"

namespace kivro::platform::kwin {

std::unique_ptr<KwinKeyInjector> KwinKeyInjector::open(const uinput::FoundLayout& layout, const std::string& socket) {
    std::string error;
    auto writer = FakeInputWriter::open(error, socket);
    return std::make_unique<KwinKeyInjector>(std::move(writer), layout, std::move(error));
}

KwinKeyInjector::KwinKeyInjector(std::unique_ptr<FakeInputWriter> writer, const uinput::FoundLayout& layout,
                                 std::string reason)
    : writer_(writer.get()),
      typing_(std::move(writer), layout.layout, std::move(reason)),
      way_("KWin Fake-Input (Wayland), " + uinput::layout_text(layout.layout, layout.source)) {}

bool KwinKeyInjector::offered() const { return writer_ && writer_->connected(); }

bool KwinKeyInjector::available() const { return offered() && typing_.available(); }

std::string KwinKeyInjector::unavailable_reason() const {
    if (writer_ && !writer_->connected()) return "Wayland-Verbindung verloren";
    return typing_.unavailable_reason();
}

bool KwinKeyInjector::send_keys(std::span<const KeyAction> actions) {
    if (!available()) return false;
    const bool all = typing_.send_keys(actions);
    return writer_->round_trip() && all;
}

}  // namespace kivro::platform::kwin
