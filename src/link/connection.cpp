// SPDX-License-Identifier: GPL-3.0-or-later
// The connection handshake. The PC opens it at 9600 baud; the device echoes
// each byte. Silence fails a step as a wrong byte does.
#include "link/channel.h"

namespace kivro::link {

const char* settings_for_baud_code(std::uint8_t code) {
    switch (code) {
        case 8: return "19200,N,8,1";
        case 11: return "115200,N,8,1";
        default: return kHandshakeSettings;
    }
}

Connection Channel::connect_device() {
    line_.set_line_settings(kHandshakeSettings);
    line_.ring_reset();
    auto echoed = [this](std::uint8_t b) {
        line_.send_byte(b);
        return line_.get_byte(LinkClock::units_of(timeout::kHandshakeEcho)) == b;
    };
    device_sw_hs_.reset();
    if (!echoed(kHello)) return Connection::NoHello;
    const std::uint8_t offer = software_handshake() ? kSoftwareHandshake : kHardwareHandshake;
    line_.send_byte(offer);
    const std::uint8_t answer = line_.get_byte(LinkClock::units_of(timeout::kHandshakeEcho));
    if (answer != offer) {
        // A device set to the other handshake answers with its own byte.
        if (answer == kSoftwareHandshake || answer == kHardwareHandshake) device_sw_hs_ = answer == kSoftwareHandshake;
        return Connection::HandshakeRefused;
    }
    if (!echoed(kBaudCode)) return Connection::SpeedRefused;
    line_.set_line_settings(settings_for_baud_code(kBaudCode));

    line_.pause_seconds(0.05);
    line_.send_byte(kReadyByte);
    last_was_send_ = false;
    Block ready{};
    if (block_rcv(ready, timeout::kHandshakeReady) != Outcome::Ok || !std::holds_alternative<Ready>(decode(ready)))
        return Connection::NoDeviceReady;
    if (block_send(encode(Ready{}), timeout::kHandshakeReadyOut) != Outcome::Ok) return Connection::PcReadyNotTaken;
    link_active_ = true;
    return Connection::Connected;
}

}  // namespace kivro::link
