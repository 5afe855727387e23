// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/device_session.h"

namespace kivro::core {

void DeviceSession::handle(const link::Message& message) {
    if (std::holds_alternative<link::LongWait>(message)) {
        idle_timeout_ = link::timeout::kLongWait;
    } else if (const auto* opening = std::get_if<link::DocumentOpening>(&message)) {
        receive_document(*opening);
    } else if (const auto* key = std::get_if<link::KeyCommand>(&message)) {
        host_.dispatch_command(*key);
        // The command is finished: tell the device, which acknowledges.
        channel_.send_acknowledged(link::encode(link::Ready{}), link::timeout::kCommandDone, link::timeout::kAck);
    }
    // A ready block only keeps the link alive; other blocks are ignored.
}

void DeviceSession::receive_document(const link::DocumentOpening& opening) {
    host_.on_document_start();
    switch (host_.receive_document(opening)) {
        case DocumentReception::Stored: return;
        case DocumentReception::NoReceiver:
            (void)channel_.send(link::encode(link::DocumentReply::Refused), link::timeout::kBlockOut);
            break;
        case DocumentReception::NotStored: break;
    }
    channel_.end_conversation();
}

void DeviceSession::receive_loop() {
    while (channel_.link_active() && !stop_.stopping()) {
        link::Message message;
        const link::Outcome received = channel_.receive(message, idle_timeout_);
        // A long wait extends only the one receive after it.
        idle_timeout_ = link::timeout::kIdle;
        if (received != link::Outcome::Ok) continue;
        // Every block is acknowledged before it is handled.
        switch (channel_.send(link::encode(link::Acknowledgement{}), link::timeout::kBlockOut)) {
            case link::Outcome::Ok: handle(message); break;
            case link::Outcome::Quit: stop_.quit_flag = true; break;
            default: break;
        }
    }
}

SessionEnd DeviceSession::run() {
    idle_timeout_ = link::timeout::kIdle;
    bool gone_shown = false;
    bool was_up = false;  // the next attempt that finds no device has lost the link
    while (!stop_.stopping()) {
        if (!channel_.port_open()) {
            if (channel_.port_gone() && !gone_shown) {
                gone_shown = true;
                host_.on_port_gone();
            }
            // The user may choose another port from the menu meanwhile, or the
            // port opens again by itself.
            pump_.wait_events();
            continue;
        }
        if (gone_shown) {
            gone_shown = false;
            host_.on_port_back();
        }
        if (channel_.connect_device() == link::Connection::Connected) {
            host_.on_connected();
            was_up = true;
            host_.tell(platform::LinkStatus{platform::LinkState::Up});
            receive_loop();
            continue;
        }
        if (stop_.stopping()) break;
        if (const auto sw_hs = channel_.device_sw_hs()) {
            host_.take_device_handshake(*sw_hs);
            host_.tell(platform::HandshakeSwitched{*sw_hs});
        } else {
            host_.tell(platform::LinkStatus{was_up ? platform::LinkState::Lost : platform::LinkState::Waiting});
            was_up = false;
        }
    }
    channel_.end_conversation();
    return stop_.abort_flag ? SessionEnd::Closed : SessionEnd::Quit;
}

}  // namespace kivro::core
