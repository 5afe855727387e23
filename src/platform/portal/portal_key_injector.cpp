// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portal/portal_key_injector.h"

namespace kivro::platform::portal {

// The probe waits in pump up to kProbeLimit; when no portal answers, the session is dropped and
// the probe's error becomes the reason, so an injector is still returned, only without a session.
std::unique_ptr<PortalKeyInjector> PortalKeyInjector::open(const uinput::FoundLayout& layout, EventPump& pump,
                                                           RestoreToken token, const QDBusConnection& bus) {
    auto session = std::make_unique<RemoteDesktopSession>(bus, pump);
    std::string error;
    if (!session->probe(kProbeLimit, error)) session.reset();
    return std::make_unique<PortalKeyInjector>(std::move(session), layout, std::move(error), std::move(token));
}

// session_ is declared before typing_, so session.get() is read before the unique_ptr moves into
// typing_, which then owns the session.
PortalKeyInjector::PortalKeyInjector(std::unique_ptr<RemoteDesktopSession> session, const uinput::FoundLayout& layout,
                                     std::string reason, RestoreToken token)
    : session_(session.get()),
      typing_(std::move(session), layout.layout, std::move(reason)),
      way_("RemoteDesktop-Portal, " + uinput::layout_text(layout.layout, layout.source)),
      token_(std::move(token)) {
    // A session the desktop ends goes back to Unasked with the desktop's words, so ask_for_leave()
    // may ask again.
    if (session_)
        session_->on_ended([this](const std::string& why) {
            leave_ = Leave::Unasked;
            reason_ = why;
        });
}

bool PortalKeyInjector::available() const {
    // With a null session typing_ is unavailable, so the check stops before session_ is used.
    return leave_ == Leave::Given && typing_.available() && session_->started();
}

// Without typing there is nothing to ask for, so callers see NotNeeded and never ask.
Leave PortalKeyInjector::leave() const { return typing_.available() ? leave_ : Leave::NotNeeded; }

std::string PortalKeyInjector::unavailable_reason() const {
    // Without a session this is the probe's error.
    if (!typing_.available()) return typing_.unavailable_reason();
    switch (leave_) {
        case Leave::Unasked: return reason_.empty() ? "Freigabe am PC noch nicht erfragt" : reason_;
        case Leave::Awaited: return "Freigabe am PC steht aus";
        case Leave::Refused: return reason_;
        case Leave::NotNeeded:
        case Leave::Given: return {};
    }
    return {};
}

void PortalKeyInjector::ask_for_leave(std::function<void()> answered) {
    const Leave now = leave();
    // An Awaited repeat is ignored; NotNeeded returns here too, which keeps a null session_ from
    // being used below.
    if (now != Leave::Unasked && now != Leave::Refused) return;
    leave_ = Leave::Awaited;
    answered_ = std::move(answered);
    session_->start(token_.value, [this](const StartAnswer& answer) { this->answered(answer); });
}

void PortalKeyInjector::answered(const StartAnswer& answer) {
    // Failed and Refused both become Refused; reason_ keeps the session's words.
    leave_ = answer.outcome == StartOutcome::Granted ? Leave::Given : Leave::Refused;
    reason_ = answer.reason;
    // Only a non-empty token that differs is stored and handed to keep, so the caller saves each
    // new grant once.
    if (!answer.restore_token.empty() && answer.restore_token != token_.value) {
        token_.value = answer.restore_token;
        if (token_.keep) token_.keep(token_.value);
    }
    // Taken out before the call, so a callback that asks again installs its own callback without
    // it being wiped.
    auto told = std::move(answered_);
    answered_ = nullptr;
    if (told) told();
}

bool PortalKeyInjector::send_keys(std::span<const KeyAction> actions) {
    if (!available()) return false;
    return typing_.send_keys(actions);
}

}  // namespace kivro::platform::portal
