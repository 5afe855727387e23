// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/status_echo.h"

#include <string_view>

#include "link/status_texts.h"

namespace kivro::app {

namespace {
constexpr std::string_view kStatus = "Status: ";
constexpr std::string_view kPortFailed = "kein Zugriff auf ";
constexpr std::string_view kSettings = "Einstellungen";
}  // namespace

void StatusEcho::say(const std::string& line) {
    std::fprintf(out_, "kivrolink: %s\n", line.c_str());
    std::fflush(out_);
}

void StatusEcho::set_panel_text(platform::Bar bar, int panel, const std::string& text) {
    window_.set_panel_text(bar, panel, text);
    if (bar != platform::Bar::Lower || panel != 3 || text.rfind(kStatus, 0) != 0) return;
    const std::string status = text.substr(kStatus.size());
    if (status.rfind(kSettings, 0) == 0) {
        say(status);
    } else if (status.rfind(kPortFailed, 0) == 0) {
        if (link_ != Link::PortFailed || status != port_failure_) say(status);
        link_ = Link::PortFailed;
        port_failure_ = status;
    } else if (status == link::kLinkUpStatus) {
        // Also said after every transfer; only the first time is news.
        if (link_ != Link::Up) say(status);
        link_ = Link::Up;
    } else if (status == link::kWaitingStatus) {
        // Said after every handshake attempt that found no device.
        if (link_ == Link::Up) say("Verbindung verloren, PC wartet auf den kivro");
        link_ = Link::Unknown;
    }
}

}  // namespace kivro::app
