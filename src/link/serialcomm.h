#pragma once
// Bytes and blocks over the serial port: the receive ring, stop-and-wait
// confirmation of every byte (an echo in software handshake, an RTS toggle in
// hardware handshake) and the CRC of data blocks.
#include <cstdint>

#include "link/block.h"
#include "link/crc16.h"
#include "link/link_state.h"
#include "link/zeitsteuerung.h"
#include "platform/serial_port.h"
#include "settings/options.h"

namespace kivro::link {

class Serialcomm {
public:
    static constexpr int kRingSize = 11;  // holds at most 10 unread bytes

    Serialcomm(platform::SerialPort& port, Zeitsteuerung& zeit, const settings::Options& opt,
               LinkState& state);

    platform::SerialPort& port() { return port_; }
    Zeitsteuerung& zeit() { return zeit_; }
    LinkState& state() { return state_; }
    const settings::Options& options() const { return opt_; }

    // Receive ring.
    static int ring_next(int i) { return i == kRingSize - 1 ? 0 : i + 1; }
    void ring_put(std::uint8_t b);
    void ring_reset();
    bool ring_empty() const { return ring_tail_ == ring_head_; }
    bool ring_full() const { return ring_next(ring_head_) == ring_tail_; }
    int ring_head() const { return ring_head_; }
    int ring_tail() const { return ring_tail_; }

    // The port's receive event: moves received bytes into the ring while it has
    // room. Bytes that do not fit stay in the port's own buffer until get_byte
    // makes room, so none is ever lost.
    void on_receive_event();

    // The next received byte, or 0 when `limit` clock units passed first (then
    // rx_timed_out() is true) or when the program is quitting.
    std::uint8_t get_byte(std::int64_t limit);
    bool rx_timed_out() const { return rx_timed_out_; }
    void send_byte(std::uint8_t b);

    // The CRC register kept between calls: update=false resets it and returns 0.
    std::uint16_t block_crc(bool update, std::uint8_t b);

    // 0 sent and confirmed; 1 time-out, wrong echo or wrong ready byte; 2 quit.
    int block_send(Block& block, std::int32_t t);
    // 0 complete (data block with good CRC); 1 time-out; 2 checksum error.
    int block_rcv(Block& block, std::int32_t t);
    static void block_clear(Block& block) {
        for (std::size_t i = 0; i < kDataBlockLength; ++i) block[i] = 0;
    }

    bool last_was_send = false;
    Block rx_block{};
    Block tx_block{};

private:
    enum class Wait { Got, TimedOut, Quit };
    // Waits for one byte for block_send, against the limit of the whole block.
    Wait await_byte(std::int64_t start, std::int64_t limit, std::uint8_t& out);
    Wait await_cts_change(std::int64_t start, std::int64_t limit, bool from);
    void send_and_feed(Block& block, std::size_t i);
    bool take_from_ring(std::uint8_t& b);

    platform::SerialPort& port_;
    Zeitsteuerung& zeit_;
    const settings::Options& opt_;
    LinkState& state_;

    std::uint8_t rx_ring_[kRingSize] = {};
    int ring_head_ = 0;
    int ring_tail_ = 0;
    bool rx_timed_out_ = false;
    bool rx_cut_short_ = false;  // the last get_byte ended because the program is quitting
    Crc16 crc_;
};

}  // namespace kivro::link
