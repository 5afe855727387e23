// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/fake_world.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace kivro::sim {

// Every call reads or writes the world's fields directly, without taking m_: the turn-taking
// guarantees the device thread is blocked whenever PC-side code runs.
class FakeWorld::PcPort : public platform::SerialPort {
public:
    explicit PcPort(FakeWorld& w) : w_(w) {}
    void set_port_number(int n) override { w_.port_number_ = n; }
    int port_number() const override { return w_.port_number_; }
    void set_settings(std::string_view s) override { w_.settings_ = std::string(s); }
    // A second open while the port is open reports Busy before the configured result is consulted;
    // only an Ok result marks the port open.
    platform::PortOpen open() override {
        if (w_.pc_open_) return platform::PortOpen::Busy;
        if (w_.open_result_ != platform::PortOpen::Ok) return w_.open_result_;
        w_.pc_open_ = true;
        return platform::PortOpen::Ok;
    }
    void close() override { w_.pc_open_ = false; }
    bool is_open() const override { return w_.pc_open_; }
    std::string last_error_text() const override { return "fake port"; }
    // Bytes written while the port is closed are dropped and never logged; otherwise they are
    // queued for the device and stamped with the current virtual time.
    void write_byte(std::uint8_t b) override {
        if (!w_.pc_open_) return;
        w_.to_device_.push_back(b);
        w_.wire_.push_back({true, b, w_.now_ms_});
    }
    // Never waits. It returns false when the port is closed or nothing is queued, so the PC learns
    // of new bytes only through the event handler.
    bool read_byte(std::uint8_t& b) override {
        if (!w_.pc_open_ || w_.to_pc_.empty()) return false;
        b = w_.to_pc_.front();
        w_.to_pc_.pop_front();
        return true;
    }
    void discard_input() override { w_.to_pc_.clear(); }
    bool rts() const override { return w_.pc_rts_; }
    void set_rts(bool on) override { w_.pc_rts_ = on; }
    bool cts() const override { return w_.pc_cts_; }
    // Nothing needs enabling here, because each toggle_pc_cts raises a pending event anyway.
    void set_cts_watch(bool) override {}
    void set_event_handler(std::function<void()> h) override { w_.pc_event_handler_ = std::move(h); }

private:
    FakeWorld& w_;
};

class FakeWorld::Pump : public platform::EventPump {
public:
    explicit Pump(FakeWorld& w) : w_(w) {}
    void do_events() override { w_.do_events(); }
    void wait_events() override { w_.wait_events_until(kNever); }
    // Rounds the deadline up to whole milliseconds, so a deadline at 10.2 ms waits until 11 ms
    // rather than returning at 10. Time::max() means no deadline and maps to kNever.
    void wait_events_until(Time deadline) override {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline.time_since_epoch()).count();
        w_.wait_events_until(deadline == Time::max() ? kNever : ms);
    }
    Time now() const override { return Time(std::chrono::milliseconds(w_.now_ms_)); }

private:
    FakeWorld& w_;
};

class FakeWorld::FakeClock : public platform::Clock {
public:
    explicit FakeClock(FakeWorld& w) : w_(w) {}
    // Adds virtual seconds to tod_base_ (noon unless set) and wraps at a day. For example, a base
    // of 86000 s and now_ms_ of 500000 gives 86500 mod 86400 = 100 s.
    double seconds_since_midnight() const override {
        return std::fmod(w_.tod_base_ + static_cast<double>(w_.now_ms_) / 1000.0, 86400.0);
    }

private:
    FakeWorld& w_;
};

class FakeWorld::Ticks : public TickSource {
public:
    explicit Ticks(FakeWorld& w) : w_(w) {}
    void set_tick_handler(std::function<void()> h) override { w_.tick_handler_ = std::move(h); }

private:
    FakeWorld& w_;
};

class FakeWorld::Link : public DeviceLink {
public:
    explicit Link(FakeWorld& w) : w_(w) {}
    // The deadline is fixed once from the virtual clock. After each device_wait the loop checks
    // both the queue and the clock again, because the PC resumes the device for either reason.
    bool read_byte(std::uint8_t& b, int timeout_ms) override {
        const std::int64_t deadline = w_.now_ms_ + timeout_ms;
        for (;;) {
            if (!w_.to_device_.empty()) {
                b = w_.to_device_.front();
                w_.to_device_.pop_front();
                return true;
            }
            if (w_.now_ms_ >= deadline) return false;
            w_.device_wait([this] { return !w_.to_device_.empty(); }, deadline);
        }
    }
    // The byte is logged even when the PC's port is closed, unlike PC writes. The pending flag
    // makes the PC's next pump call run its event handler once.
    void write_byte(std::uint8_t b) override {
        w_.wire_.push_back({false, b, w_.now_ms_});
        if (!w_.pc_open_) return;  // nobody listens: the byte is lost
        w_.to_pc_.push_back(b);
        w_.pc_event_pending_ = true;
    }
    void discard_input() override { w_.to_device_.clear(); }
    bool has_modem_lines() const override { return true; }
    // Flipping CTS also flags an event, so the PC notices the confirmation on its next pump call.
    void toggle_pc_cts() override {
        w_.pc_cts_ = !w_.pc_cts_;
        w_.pc_event_pending_ = true;
    }
    bool pc_rts() override { return w_.pc_rts_; }
    bool wait_pc_rts_change(bool from, int timeout_ms) override {
        const std::int64_t deadline = w_.now_ms_ + timeout_ms;
        for (;;) {
            if (w_.pc_rts_ != from) return true;
            if (w_.now_ms_ >= deadline) return false;
            w_.device_wait([this, from] { return w_.pc_rts_ != from; }, deadline);
        }
    }
    // The condition never holds, so the device resumes only once virtual time has reached the
    // deadline. Zero or negative ms returns at once.
    void sleep_ms(int ms) override {
        const std::int64_t deadline = w_.now_ms_ + ms;
        while (w_.now_ms_ < deadline) w_.device_wait([] { return false; }, deadline);
    }
    std::int64_t now_ms() override { return w_.now_ms_; }

private:
    FakeWorld& w_;
};

FakeWorld::FakeWorld()
    : port_(std::make_unique<PcPort>(*this)),
      pump_(std::make_unique<Pump>(*this)),
      clock_(std::make_unique<FakeClock>(*this)),
      ticks_(std::make_unique<Ticks>(*this)),
      link_(std::make_unique<Link>(*this)) {}

// Giving the turn with shutdown_ set wakes a device blocked in device_wait, which throws Shutdown
// and unwinds its body. A thread still waiting for its first turn skips the body. Without this,
// the join would block forever.
FakeWorld::~FakeWorld() {
    if (dev_thread_.joinable()) {
        {
            std::unique_lock lk(m_);
            shutdown_ = true;
            device_turn_ = true;
        }
        cv_.notify_all();
        dev_thread_.join();
    }
}

platform::SerialPort& FakeWorld::pc_port() { return *port_; }
platform::EventPump& FakeWorld::pump() { return *pump_; }
platform::Clock& FakeWorld::clock() { return *clock_; }
TickSource& FakeWorld::ticks() { return *ticks_; }

void FakeWorld::run_device(std::function<void(DeviceLink&)> body) {
    if (dev_thread_.joinable()) {
        // Only one device at a time: the earlier body must have finished.
        settle();
        dev_thread_.join();
    }
    // An always-true condition makes the new device runnable at the next settle, so the body
    // starts the first time the PC pumps or waits.
    dev_started_ = true;
    dev_done_ = false;
    done_reported_ = false;
    dev_error_ = nullptr;
    dev_cond_ = [] { return true; };
    dev_deadline_ = kNever;
    // The thread waits for its first turn and runs the body. It keeps any exception except
    // Shutdown, then marks itself done and hands the turn back under one lock, which wakes
    // run_device_slice.
    dev_thread_ = std::thread([this, body = std::move(body)] {
        {
            std::unique_lock lk(m_);
            cv_.wait(lk, [this] { return device_turn_; });
        }
        try {
            if (!shutdown_) body(*link_);
        } catch (const Shutdown&) {
        } catch (...) {
            dev_error_ = std::current_exception();
        }
        std::unique_lock lk(m_);
        dev_done_ = true;
        device_turn_ = false;
        cv_.notify_all();
    });
}

void FakeWorld::rethrow_device_error() const {
    if (dev_error_) std::rethrow_exception(dev_error_);
}

// Stores the wake condition and deadline for device_runnable, hands the turn to the PC and blocks
// until it is given back. The condition is later evaluated on the PC thread while this thread
// waits.
void FakeWorld::device_wait(const std::function<bool()>& cond, std::int64_t deadline) {
    std::unique_lock lk(m_);
    dev_cond_ = cond;
    dev_deadline_ = deadline;
    device_turn_ = false;
    cv_.notify_all();
    cv_.wait(lk, [this] { return device_turn_; });
    if (shutdown_) throw Shutdown{};
}

// Read without the lock: the device thread is blocked at this point. The device is runnable once
// its condition holds or virtual time has reached its deadline.
bool FakeWorld::device_runnable() const {
    if (!dev_started_ || dev_done_) return false;
    return (dev_cond_ && dev_cond_()) || now_ms_ >= dev_deadline_;
}

// Grants the device the turn and blocks until the device returns it through device_wait or by
// finishing, so exactly one side runs at a time.
void FakeWorld::run_device_slice() {
    std::unique_lock lk(m_);
    device_turn_ = true;
    cv_.notify_all();
    cv_.wait(lk, [this] { return !device_turn_; });
}

// Runs the device for as long as it can make progress at the current virtual time; it never
// advances the clock. Completion is reported only once.
void FakeWorld::settle() {
    while (device_runnable()) run_device_slice();
    if (dev_done_ && !done_reported_) {
        done_reported_ = true;
        if (on_device_done_) on_device_done_();
    }
}

// Any number of device writes and CTS toggles since the last call collapse into one handler call,
// so the handler must drain every queued byte.
bool FakeWorld::deliver_pending() {
    if (!pc_event_pending_) return false;
    pc_event_pending_ = false;
    if (pc_event_handler_) pc_event_handler_();
    return true;
}

void FakeWorld::do_events() {
    settle();
    deliver_pending();
}

// Each pass lets the device settle and returns on a PC event. Otherwise it jumps virtual time to
// the earliest of the next tick, the caller's deadline and the device's deadline. For example,
// with now at 120, tick at 150 and device deadline 130, now becomes 130 and the device resumes.
// The next quiet pass jumps to 150 and fires the tick.
void FakeWorld::wait_events_until(std::int64_t deadline_ms) {
    for (;;) {
        settle();
        if (deliver_pending()) return;
        if (now_ms_ >= deadline_ms) return;
        std::int64_t next = std::min(next_tick_ms_, deadline_ms);
        if (dev_started_ && !dev_done_ && dev_deadline_ < next) next = dev_deadline_;
        // Time never goes backwards: a device deadline already passed leaves now_ms_ unchanged.
        if (next > now_ms_) now_ms_ = next;
        // Because now_ms_ never jumps past next_tick_, every 50 ms tick fires separately, one per
        // call.
        if (now_ms_ >= next_tick_ms_) {
            next_tick_ms_ += 50;
            ++ticks_fired_;
            if (tick_handler_) tick_handler_();
            return;
        }
    }
}

// Keeps wire order. PC bytes written while the port was closed are absent, whereas the device's
// list below includes bytes nobody received.
std::vector<std::uint8_t> FakeWorld::bytes_from_pc() const {
    std::vector<std::uint8_t> out;
    for (const auto& w : wire_)
        if (w.from_pc) out.push_back(w.b);
    return out;
}

std::vector<std::uint8_t> FakeWorld::bytes_from_device() const {
    std::vector<std::uint8_t> out;
    for (const auto& w : wire_)
        if (!w.from_pc) out.push_back(w.b);
    return out;
}

}  // namespace kivro::sim
