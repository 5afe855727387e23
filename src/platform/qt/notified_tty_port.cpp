// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/notified_tty_port.h"

#include <algorithm>

namespace kivro::platform::qt {

NotifiedTtyPort::NotifiedTtyPort(const SettingsStore& store, PortSystem system)
    : store_(store),
      system_(std::move(system)),
      tty_(system_.driver ? *system_.driver : posix::kernel_serial_driver(), system_.sysfs),
      cts_watch_([this] { raise_event(); }),
      device_watch_([this] { look_at_device(); }) {
    QObject::connect(&read_notifier_, &QSocketNotifier::activated, &read_notifier_, [this] { on_readable(); });
    QObject::connect(&write_notifier_, &QSocketNotifier::activated, &write_notifier_, [this] { on_writable(); });
}

NotifiedTtyPort::~NotifiedTtyPort() { close(); }

void NotifiedTtyPort::set_settings(std::string_view settings) {
    if (!posix::baud_from_settings(settings)) return;  // unknown: the old speed stays
    settings_ = std::string(settings);
    if (is_open()) tty_.set_settings(settings_);
}

std::string NotifiedTtyPort::wanted_device() const {
    return device_.empty() ? posix::device_path_for_port(store_, port_number_) : device_;
}

bool NotifiedTtyPort::mapped() const { return !device_.empty() || posix::port_is_mapped(store_, port_number_); }

PortOpen NotifiedTtyPort::open_device() {
    stand_in_.clear();
    const std::string path = wanted_device();
    if (path.empty()) {
        error_text_ = posix::port_name(port_number_) + ": keine solche Schnittstelle";
        return PortOpen::NoSuchPort;
    }
    PortOpen result = tty_.open(path, settings_);
    if (result == PortOpen::NoSuchPort && !mapped()) {
        // The usual case on a PC without serial ports of its own: the one USB
        // adapter plugged in is the device, whatever number it got.
        const std::string adapter = posix::only_usb_adapter(system_.usb_adapters);
        if (!adapter.empty() && tty_.open(adapter, settings_) == PortOpen::Ok) {
            stand_in_ = adapter;
            result = PortOpen::Ok;
        }
    }
    error_text_ = result == PortOpen::Ok ? std::string() : tty_.last_error_text();
    return result;
}

PortOpen NotifiedTtyPort::open() {
    if (is_open()) {
        error_text_ = tty_.path() + ": schon geöffnet";
        return PortOpen::Busy;
    }
    device_watch_.stop();
    state_ = PortState::Closed;
    comes_back_ = true;
    gone_link_.reset();
    const PortOpen result = open_device();
    if (result == PortOpen::Ok) {
        state_ = PortState::Open;
        start_io();
    } else if (result == PortOpen::NoSuchPort && !wanted_device().empty()) {
        state_ = PortState::Gone;
        watch_for_return();
    }
    return result;
}

void NotifiedTtyPort::close() {
    device_watch_.stop();
    stop_io();
    state_ = PortState::Closed;
    stand_in_.clear();
}

void NotifiedTtyPort::start_io() {
    rx_.clear();
    // Each leaves disabled; the writer waits until the driver's buffer is full.
    read_notifier_.setSocket(tty_.fd());
    write_notifier_.setSocket(tty_.fd());
    read_notifier_.setEnabled(true);
    // Its node removed, or its name given to another device: the device is gone.
    device_watch_.watch({posix::folder_of(tty_.path())}, false);
}

void NotifiedTtyPort::stop_io() {
    cts_watch_.close();
    // The notifiers stay for the next device: the port may close from within
    // their own signal (the device found gone while reading), and one handed
    // to deleteLater() might wait for the window's outermost event loop, which
    // the link's waits never return to.
    read_notifier_.setSocket(-1);
    write_notifier_.setSocket(-1);
    tty_.close();
    rx_.clear();
}

void NotifiedTtyPort::device_gone() {
    if (state_ != PortState::Open) return;
    // A pseudo-terminal named by its own node never comes back: its number goes
    // to the next terminal opened on this machine, someone else's. Reached
    // through a link, it is back when the link is made again; a link left
    // behind still leads to the old number.
    gone_link_ = tty_.is_pseudo_terminal() ? tty_.link() : std::nullopt;
    comes_back_ = !tty_.is_pseudo_terminal() || gone_link_.has_value();
    stop_io();
    state_ = PortState::Gone;
    if (comes_back_)
        watch_for_return();
    else
        device_watch_.stop();
    raise_event();
}

void NotifiedTtyPort::watch_for_return() {
    std::vector<std::string> folders{posix::folder_of(wanted_device())};
    if (!mapped()) folders.push_back(system_.usb_adapters);
    device_watch_.watch(folders, true);
}

void NotifiedTtyPort::look_at_device() {
    if (state_ == PortState::Open) {
        if (!tty_.still_at_path()) device_gone();
        return;
    }
    if (state_ != PortState::Gone) return;
    if (gone_link_ && posix::link_identity(wanted_device()) == gone_link_) return;
    if (open_device() != PortOpen::Ok) {
        // Folders that appeared meanwhile are watched from now on.
        watch_for_return();
        return;
    }
    state_ = PortState::Open;
    start_io();
    raise_event();
}

bool NotifiedTtyPort::fill() {
    // One read a wake-up: a read that returns less than it asked for has
    // emptied the driver, and should more be left the notifier fires again.
    // Reading on until the driver says "empty" would cost a system call for
    // every byte of a link that confirms each byte before the next comes.
    using Status = posix::TtyPort::ReadStatus;
    std::uint8_t buf[256];
    const auto r = tty_.read_some(buf, std::min(sizeof buf, kMaxBuffered - rx_.size()));
    if (r.status == Status::Data) rx_.insert(rx_.end(), buf, buf + r.count);
    if (r.status == Status::HungUp) {
        device_gone();
        return false;
    }
    update_read_notifier();
    return r.status == Status::Data;
}

void NotifiedTtyPort::update_read_notifier() {
    // Off while the buffer is full: the driver keeps the rest.
    if (is_open()) read_notifier_.setEnabled(rx_.size() < kMaxBuffered);
}

void NotifiedTtyPort::on_readable() {
    if (fill()) raise_event();
}

void NotifiedTtyPort::on_writable() {
    const bool flushed = tty_.flush_output();
    if (tty_.write_failed())
        device_gone();
    else if (flushed)
        write_notifier_.setEnabled(false);
}

void NotifiedTtyPort::write_byte(std::uint8_t b) {
    if (!is_open()) return;
    tty_.write_byte(b);
    if (tty_.write_failed()) {
        device_gone();
        return;
    }
    // The driver's buffer was full: the byte waits, in order, until it has room.
    if (tty_.pending_output() > 0) write_notifier_.setEnabled(true);
}

bool NotifiedTtyPort::read_byte(std::uint8_t& b) {
    // Only what the receive event collected: looking at the driver here too
    // would cost a system call every time the link finds the line empty.
    if (rx_.empty()) return false;
    b = rx_.front();
    rx_.pop_front();
    if (rx_.size() + 1 == kMaxBuffered) update_read_notifier();
    return true;
}

bool NotifiedTtyPort::wait_briefly_for_bytes() {
    if (!rx_.empty()) return true;
    if (!is_open()) return false;
    std::uint8_t buf[256];
    const auto r = tty_.read_briefly_waiting(buf, sizeof buf);
    if (r.status != posix::TtyPort::ReadStatus::Data) return false;
    rx_.insert(rx_.end(), buf, buf + r.count);
    update_read_notifier();
    return true;
}

void NotifiedTtyPort::discard_input() {
    rx_.clear();
    tty_.discard_input();
    update_read_notifier();
}

void NotifiedTtyPort::set_cts_watch(bool on) {
    if (!on || !is_open() || !tty_.has_modem_lines())
        cts_watch_.stop();
    else
        cts_watch_.start(tty_);
}

void NotifiedTtyPort::raise_event() {
    if (!on_event_) return;
    // The handler may run the event processing itself; an event that comes up
    // meanwhile is delivered once the outer call returns, not nested inside it.
    if (in_handler_) {
        event_again_ = true;
        return;
    }
    in_handler_ = true;
    do {
        event_again_ = false;
        on_event_();
    } while (event_again_);
    in_handler_ = false;
}

}  // namespace kivro::platform::qt
