// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripted_device.h"

namespace kivro::fuzz {

namespace {
constexpr std::uint8_t kReadyByte = 14;
}  // namespace

// Starts in Receiving because the PC spoke last; clearing both queues drops anything an earlier
// run left, so each input begins from an empty line.
void ScriptedDevice::start(std::vector<Bytes> blocks) {
    blocks_ = std::move(blocks);
    next_ = 0;
    mode_ = Mode::Receiving;
    from_pc_.clear();
    echoes_due_ = 0;
    to_pc_.clear();
}

void ScriptedDevice::next_block() {
    // Having received, the device waits for the PC to say it listens.
    mode_ = next_ < blocks_.size() ? Mode::AwaitingReadyByte : Mode::Silent;
}

void ScriptedDevice::write_byte(std::uint8_t b) {
    switch (mode_) {
        case Mode::Receiving:
            to_pc_.push_back(b);  // the echo
            from_pc_.push_back(b);
            // A first byte of 128 or more makes a 2-byte control block, any other a 68-byte data
            // block: the PC's ack 241,14 is complete after two bytes.
            if (from_pc_.size() == (from_pc_[0] >= 128 ? 2u : 68u)) {
                from_pc_.clear();
                next_block();
            }
            break;
        case Mode::AwaitingReadyByte:
            // Any other byte is dropped without an echo; the whole next block then goes out at
            // once, and its length is the number of echoes to wait for.
            if (b != kReadyByte) break;
            to_pc_.insert(to_pc_.end(), blocks_[next_].begin(), blocks_[next_].end());
            echoes_due_ = blocks_[next_].size();
            ++next_;
            mode_ = Mode::Sending;
            break;
        case Mode::Sending:
            // Each PC byte here counts as an echo of ours; only after the last one, e.g. the 68th
            // of a data block, does the ready byte follow.
            if (--echoes_due_ > 0) break;
            // All sent: the device turns to receive and says it listens.
            to_pc_.push_back(kReadyByte);
            mode_ = Mode::Receiving;
            break;
        case Mode::Silent:
            break;
    }
}

bool ScriptedDevice::read_byte(std::uint8_t& b) {
    if (to_pc_.empty()) return false;
    b = to_pc_.front();
    to_pc_.pop_front();
    return true;
}

void ScriptedDevice::do_events() {
    if (!to_pc_.empty() && on_event_) on_event_();
}

void ScriptedDevice::wait_events() { wait_events_until(now_ + std::chrono::milliseconds(50)); }

// Pending bytes are delivered without moving time; otherwise time only moves forward, so a
// deadline already past leaves it as it is.
void ScriptedDevice::wait_events_until(Time deadline) {
    if (!to_pc_.empty()) {
        do_events();
        return;
    }
    // Nothing will come: the deadline arrives at once.
    if (deadline == Time::max()) deadline = now_ + std::chrono::milliseconds(50);
    if (deadline > now_) now_ = deadline;
}

}  // namespace kivro::fuzz
