// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An in-process device on a fake serial pair, on a virtual clock. The device
// runs as sequential code on a thread of its own, but only ever one side runs:
// the device runs while the PC waits for events, and virtual time advances only
// when both sides wait. Runs are therefore deterministic, and a 36-second
// time-out passes in microseconds.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/event_pump.h"
#include "platform/serial_port.h"
#include "sim/device_link.h"
#include "sim/tick_source.h"

namespace kivro::sim {

class FakeWorld {
public:
    struct WireByte {
        bool from_pc;
        std::uint8_t b;
        std::int64_t t_ms;
    };

    FakeWorld();
    ~FakeWorld();
    FakeWorld(const FakeWorld&) = delete;
    FakeWorld& operator=(const FakeWorld&) = delete;

    // The PC side.
    platform::SerialPort& pc_port();
    platform::EventPump& pump();
    platform::Clock& clock();
    // A heartbeat every 50 ms of virtual time, for the tests' timed actions.
    TickSource& ticks();

    // The device side. `body` runs on the device thread when the PC first waits.
    void run_device(std::function<void(DeviceLink&)> body);
    bool device_finished() const { return dev_done_; }
    // An exception that ended the device body (rethrown by rethrow_device_error).
    void rethrow_device_error() const;
    // Called on the PC side, once, when the device body has returned.
    void on_device_finished(std::function<void()> fn) { on_device_done_ = std::move(fn); }

    std::int64_t now_ms() const { return now_ms_; }
    void set_time_of_day(double seconds) { tod_base_ = seconds; }
    // What open() of the PC port returns.
    void set_open_result(platform::PortOpen r) { open_result_ = r; }

    const std::vector<WireByte>& wire() const { return wire_; }
    std::vector<std::uint8_t> bytes_from_pc() const;
    std::vector<std::uint8_t> bytes_from_device() const;
    void clear_wire() { wire_.clear(); }
    // Drops what the PC sent and the device has not read yet.
    void clear_device_input() { to_device_.clear(); }
    const std::string& last_settings() const { return settings_; }
    std::uint64_t ticks_fired() const { return ticks_fired_; }

private:
    class PcPort;
    class Pump;
    class FakeClock;
    class Ticks;
    class Link;
    struct Shutdown {};

    // PC thread.
    void run_device_slice();
    bool device_runnable() const;
    void settle();
    bool deliver_pending();
    void wait_events_until(std::int64_t deadline_ms);
    void do_events();
    // Device thread: hands the turn back until cond() holds or the deadline passes.
    void device_wait(const std::function<bool()>& cond, std::int64_t deadline);

    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

    std::mutex m_;
    std::condition_variable cv_;
    bool device_turn_ = false;
    bool shutdown_ = false;
    std::thread dev_thread_;
    bool dev_started_ = false;
    bool dev_done_ = false;
    bool done_reported_ = false;
    std::exception_ptr dev_error_;
    std::function<bool()> dev_cond_;
    std::int64_t dev_deadline_ = kNever;
    std::function<void()> on_device_done_;

    std::int64_t now_ms_ = 0;
    std::int64_t next_tick_ms_ = 50;
    double tod_base_ = 12 * 3600.0;
    std::uint64_t ticks_fired_ = 0;

    std::deque<std::uint8_t> to_device_;
    std::deque<std::uint8_t> to_pc_;
    bool pc_open_ = false;
    platform::PortOpen open_result_ = platform::PortOpen::Ok;
    int port_number_ = 1;
    std::string settings_;
    bool pc_rts_ = false;
    bool pc_cts_ = false;
    bool pc_event_pending_ = false;
    std::function<void()> pc_event_handler_;
    std::function<void()> tick_handler_;
    std::vector<WireByte> wire_;

    std::unique_ptr<PcPort> port_;
    std::unique_ptr<Pump> pump_;
    std::unique_ptr<FakeClock> clock_;
    std::unique_ptr<Ticks> ticks_;
    std::unique_ptr<Link> link_;
};

}  // namespace kivro::sim
