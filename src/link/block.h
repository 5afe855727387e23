#pragma once
#include <array>
#include <cstdint>

namespace kivro::link {

// A block buffer: a control block uses bytes 0 and 1, a data block bytes 0 to 67
// (payload 2 to 65, CRC high byte in 66, low byte in 67).
using Block = std::array<std::uint8_t, 69>;

inline constexpr std::size_t kDataBlockLength = 68;
inline constexpr std::uint8_t kReadyByte = 14;

// Block results of block_send / block_rcv.
inline constexpr int kBlockOk = 0;
inline constexpr int kBlockTimeout = 1;   // block_send: also wrong echo / wrong ready byte
inline constexpr int kBlockQuit = 2;      // block_send only
inline constexpr int kBlockBadCrc = 2;    // block_rcv only

inline bool is_control_block(const Block& b) { return b[0] >= 128; }
inline bool is_control(const Block& b, std::uint8_t code, std::uint8_t complement) {
    return b[0] == code && b[1] == complement;
}
inline void set_control(Block& b, std::uint8_t code, std::uint8_t complement) {
    b.fill(0);
    b[0] = code;
    b[1] = complement;
}

// Control blocks of the protocol.
inline constexpr std::uint8_t kReady[2] = {250, 5};
inline constexpr std::uint8_t kAck[2] = {241, 14};
inline constexpr std::uint8_t kLongWait[2] = {246, 9};
inline constexpr std::uint8_t kReorganise[2] = {247, 8};
inline constexpr std::uint8_t kReadyReply[2] = {242, 13};
inline constexpr std::uint8_t kRefusalReply[2] = {243, 12};

inline bool is_control(const Block& b, const std::uint8_t (&code)[2]) {
    return is_control(b, code[0], code[1]);
}
inline void set_control(Block& b, const std::uint8_t (&code)[2]) { set_control(b, code[0], code[1]); }

}  // namespace kivro::link
