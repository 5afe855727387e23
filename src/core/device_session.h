// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device session, the program's spine: the connection handshake until the
// device answers, then one message after the other from the device (each
// block decoded once by the channel), each acknowledged and handed on by
// value: a key command to the dispatcher, a document's opening to the
// reception. The session ends only when the program does.
#include <cstdint>
#include <string>

#include "browser/commands.h"
#include "link/channel.h"
#include "link/stop_request.h"
#include "platform/event_pump.h"
#include "platform/session_events.h"

namespace kivro::core {

// What became of a document the device announced.
enum class DocumentReception : std::uint8_t {
    Stored,      // the link is in order
    NotStored,   // refused or failed: the conversation ends
    NoReceiver,  // nobody takes documents: the session refuses it
};

// What the session hands on. Every hook has a safe default, so the session
// can run on its own.
class SessionHost {
public:
    virtual ~SessionHost() = default;
    // What became of the link: up, waiting, lost, the handshake switched.
    virtual void tell(const platform::SessionEvent& /*event*/) {}
    // A connection was made.
    virtual void on_connected() {}
    // The device answered the handshake offer with the other handshake (true
    // software), its own setting: the next attempt offers that one.
    virtual void take_device_handshake(bool /*sw_hs*/) {}
    // The link's port went away and is watched until it is back; then it is
    // back (perhaps through another device standing in for it).
    virtual void on_port_gone() {}
    virtual void on_port_back() {}
    // A document's opening block arrived and was acknowledged; the reception
    // follows at once.
    virtual void on_document_start() {}
    // A key command arrived and was acknowledged. When it returns, the session
    // tells the device that the command is finished.
    virtual void dispatch_command(const browser::KeyCommand& /*key*/) {}
    // Receives the document that `opening` announces.
    virtual DocumentReception receive_document(const link::DocumentOpening& /*opening*/) {
        return DocumentReception::NoReceiver;
    }
};

// Why the session ended: a quit action (the settings are stored), or the
// window was closed (nothing is stored).
enum class SessionEnd { Quit, Closed };

class DeviceSession {
public:
    DeviceSession(link::Channel& channel, link::StopRequest& stop, platform::EventPump& pump, SessionHost& host)
        : channel_(channel), stop_(stop), pump_(pump), host_(host) {}

    // Runs until the program is to end.
    SessionEnd run();
    // The limit for the device's next block.
    link::TimeLimit idle_timeout() const { return idle_timeout_; }

private:
    void receive_loop();
    void handle(const link::Message& message);
    void receive_document(const link::DocumentOpening& opening);

    link::Channel& channel_;
    link::StopRequest& stop_;
    platform::EventPump& pump_;
    SessionHost& host_;
    link::TimeLimit idle_timeout_ = link::timeout::kIdle;
};

}  // namespace kivro::core
