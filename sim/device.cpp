// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/device.h"

#include "charset/ansi_convert.h"
#include "charset/cp1252.h"
#include "sim/codes.h"

namespace kivro::sim {

// Works most significant bit first: each byte is XORed into the high byte, then eight shifts,
// XORing 0x1021 whenever the top bit falls out. For the single byte 0x01 that gives 0x1021, and
// all-zero input gives 0. The result goes after the block high byte first, so running crc16 over a
// block together with its two CRC bytes yields 0, which recv_block relies on.
std::uint16_t crc16(const std::uint8_t* data, std::size_t n) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // data[i] << 8 is computed in int, so the cast keeps only the low 16 bits.
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int k = 0; k < 8; ++k)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : (crc << 1));
    }
    return crc;
}

Device::Device(DeviceLink& link) : link_(link) {}

bool Device::accept_connection(int timeout_ms) {
    std::uint8_t b = 0;
    // The deadline is fixed once, so stray bytes before the hello do not extend the wait; each
    // read gets only the time that is left.
    const std::int64_t end = link_.now_ms() + timeout_ms;
    // The PC opens with its hello; anything else is noise from an earlier exchange.
    for (;;) {
        const std::int64_t left = end - link_.now_ms();
        if (left <= 0 || !link_.read_byte(b, static_cast<int>(left))) return false;
        if (b == kHello) break;
    }
    // With the silent fault the hello is consumed but never answered.
    if (faults.silent) return false;
    link_.write_byte(kHello);
    if (!link_.read_byte(b, byte_timeout_ms)) return false;
    if (b != kHardwareHandshake && b != kSoftwareHandshake) return false;
    // A preset mode that differs from the offer is answered with the device's own byte and the
    // attempt fails with sw_hs unchanged; for example, set_sw_hs true and a hardware offer writes
    // kSoftwareHandshake and returns false.
    if (set_sw_hs && *set_sw_hs != (b == kSoftwareHandshake)) {
        link_.write_byte(*set_sw_hs ? kSoftwareHandshake : kHardwareHandshake);
        return false;
    }
    sw_hs = (b == kSoftwareHandshake);
    // The faulty answer goes out first, then the connection gives up; an answer equal to the offer
    // behaves like the normal echo.
    link_.write_byte(faults.handshake_answer >= 0 ? static_cast<std::uint8_t>(faults.handshake_answer) : b);
    if (faults.handshake_answer >= 0 && faults.handshake_answer != b) return false;
    std::uint8_t baud = 0;
    if (!link_.read_byte(baud, byte_timeout_ms)) return false;
    // The baud byte is echoed unchanged; the device never changes its own speed.
    link_.write_byte(baud);
    // The PC's ready byte: it now listens for our ready block.
    if (!link_.read_byte(b, byte_timeout_ms) || b != kReadyByte) return false;
    // The PC's ready byte was already read above, so send_block must not wait for another one;
    // recv_block will then send the device's ready byte when the direction turns.
    last_was_send = true;
    if (!send_block(control(kReady))) return false;
    Bytes in;
    if (recv_block(in, byte_timeout_ms) != Rx::Ok || !is_control(in, kReady)) return false;
    return true;
}

// In software handshake the PC confirms by echoing the byte; in hardware handshake it flips RTS.
// RTS is sampled before the write so that a flip caused by this byte is what is waited for.
bool Device::send_byte_confirmed(std::uint8_t b) {
    if (sw_hs) {
        link_.write_byte(b);
        std::uint8_t echo = 0;
        return link_.read_byte(echo, byte_timeout_ms) && echo == b;
    }
    const bool rts = link_.pc_rts();
    link_.write_byte(b);
    return link_.wait_pc_rts_change(rts, byte_timeout_ms);
}

// Taken by value so that padding, the CRC and injected faults never touch the caller's block. A
// first byte below kFirstControlCode marks a data block: it is padded or cut to kBlockWithoutCrc
// and gets the CRC; control blocks go out exactly as given.
bool Device::send_block(Bytes block) {
    if (faults.silent) return false;
    if (!block.empty() && block[0] < kFirstControlCode) {
        block.resize(kBlockWithoutCrc, 0);
        const std::uint16_t crc = crc16(block.data(), kBlockWithoutCrc);
        block.push_back(static_cast<std::uint8_t>(crc >> 8));
        block.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    }
    const int drop = faults.drop_byte, corrupt = faults.corrupt_byte;
    // The byte faults are disarmed here, so they strike only this block, whether or not it goes
    // through.
    faults.drop_byte = faults.corrupt_byte = -1;
    // Corruption comes after the CRC, so the PC sees a checksum mismatch; an index past the
    // block's end is ignored.
    if (corrupt >= 0 && corrupt < static_cast<int>(block.size()))
        block[corrupt] = static_cast<std::uint8_t>(~block[corrupt]);
    if (sw_hs && !last_was_send) {
        std::uint8_t b = 0;
        if (!link_.read_byte(b, byte_timeout_ms) || b != kReadyByte) return false;
    }
    last_was_send = true;
    for (std::size_t i = 0; i < block.size(); ++i) {
        // A dropped byte leaves the PC one byte short, so it waits for the rest of the block.
        if (static_cast<int>(i) == drop) continue;
        if (!send_byte_confirmed(block[i])) return false;
    }
    return true;
}

Device::Rx Device::recv_block(Bytes& out, int first_byte_timeout_ms) {
    out.clear();
    // The ready byte is owed only when the direction turns from sending to receiving.
    if (sw_hs && last_was_send) link_.write_byte(kReadyByte);
    last_was_send = false;
    std::size_t length = kDataBlock;
    for (std::size_t i = 0; i < length; ++i) {
        std::uint8_t b = 0;
        // On a timeout `out` keeps the bytes read so far.
        if (!link_.read_byte(b, i == 0 ? first_byte_timeout_ms : byte_timeout_ms)) return Rx::Timeout;
        if (sw_hs)
            link_.write_byte(b);
        else
            link_.toggle_pc_cts();
        out.push_back(b);
        // The first byte decides the length: a control code shortens the read to kControlBlock
        // bytes.
        if (i == 0 && b >= kFirstControlCode) length = kControlBlock;
    }
    // Only data blocks are checked here; an intact block, CRC included, sums to 0. Control blocks
    // are checked by is_control through their complement byte.
    if (length == kDataBlock && crc16(out.data(), kDataBlock) != 0) return Rx::BadCrc;
    return Rx::Ok;
}

bool Device::expect_ack(int timeout_ms) {
    Bytes in;
    return recv_block(in, timeout_ms) == Rx::Ok && is_control(in, kAck);
}

bool Device::send_ready() { return send_block(control(kReady)) && expect_ack(byte_timeout_ms); }

bool Device::send_long_wait() { return send_block(control(kLongWait)) && expect_ack(byte_timeout_ms); }

// Byte 0 stays 0, so send_block treats the result as a data block and adds the CRC.
Bytes Device::key_block(std::uint8_t code, std::uint8_t flags, std::uint8_t extra) {
    Bytes b(kBlockWithoutCrc, 0);
    b[1] = kKeyCommand;
    b[kKeyCodeAt] = code;
    b[kKeyFlagsAt] = flags;
    b[kKeyExtraAt] = extra;
    return b;
}

bool Device::key(std::uint8_t code, std::uint8_t flags, std::uint8_t extra) {
    if (!send_block(key_block(code, flags, extra))) return false;
    if (!expect_ack(byte_timeout_ms)) return false;
    // While the PC works on the key, each of its blocks may take up to 40 s to begin.
    return serve_until_ready(40000);
}

bool Device::handle_speech(const Bytes& block) {
    Spoken s;
    s.payload.assign(block.begin() + kPayloadAt, block.begin() + kBlockWithoutCrc);
    if (block[1] == kNumber) {
        s.kind = Spoken::Kind::Number;
        const std::size_t n = kNumberAt;
        // Little-endian: the bytes 0x10, 0x27, 0, 0 give 10000. The top byte is widened to 32 bits
        // so that shifting it by 24 cannot overflow int.
        s.number = static_cast<std::int32_t>(static_cast<std::uint32_t>(block[n]) | (block[n + 1] << 8) |
                                             (block[n + 2] << 16) | (static_cast<std::uint32_t>(block[n + 3]) << 24));
        s.arg = block[kNumberArgAt];
    } else {
        s.kind = Spoken::Kind::Text;
        // The block type minus kSpeechFirst; the text runs to the first 0 byte or the payload's
        // end, mapped from device code to Windows-1252 and then to UTF-8.
        s.level = block[1] - kSpeechFirst;
        std::string cp;
        for (std::size_t i = kPayloadAt; i < kBlockWithoutCrc && block[i] != 0; ++i)
            cp.push_back(static_cast<char>(charset::device_to_ansi(block[i])));
        s.text = charset::cp1252_to_utf8(cp);
    }
    // Received: acknowledge at once, speak, then acknowledge again.
    if (!send_block(control(kAck))) return false;
    // The first ack goes out before the block is recorded and on_spoken runs; the speaking time
    // and the second ack come after.
    spoken.push_back(s);
    if (on_spoken) on_spoken(s);
    if (faults.speech_never_ends) {
        // Falls silent: no second acknowledgement, and no ready byte either.
        link_.sleep_ms(60000);
        // Returning false ends serve_until_ready and with it the key command.
        return false;
    }
    if (speech_ms > 0) link_.sleep_ms(speech_ms);
    return send_block(control(kAck));
}

// timeout_ms bounds the first byte of each block, so every gap between the PC's blocks may last
// that long. Ready ends the loop with an ack; speech and number blocks (byte 0 zero and a matching
// type) go to handle_speech; other blocks go to the handlers in installation order, and the first
// one that returns true takes the block. A block no handler takes ends the loop with false.
bool Device::serve_until_ready(int timeout_ms) {
    for (;;) {
        Bytes in;
        if (recv_block(in, timeout_ms) != Rx::Ok) return false;
        if (is_control(in, kReady)) return send_block(control(kAck));
        if (in.size() == kDataBlock && in[0] == 0 &&
            ((in[1] >= kSpeechFirst && in[1] <= kSpeechLast) || in[1] == kNumber)) {
            if (!handle_speech(in)) return false;
            continue;
        }
        bool handled = false;
        for (auto& h : handlers_) {
            if (h(*this, in)) {
                handled = true;
                break;
            }
        }
        if (!handled) return false;
    }
}

std::vector<std::string> Device::spoken_texts() const {
    std::vector<std::string> out;
    // A number appears as its decimal text, for example -5 as "-5".
    for (const auto& s : spoken) out.push_back(s.kind == Spoken::Kind::Text ? s.text : std::to_string(s.number));
    return out;
}

}  // namespace kivro::sim
