#include "platform/qt/qt_serial_port.h"

#include <algorithm>

#include "platform/posix/port_map.h"

namespace kivro::platform::qt {

namespace {

// Counts a slot of ours on the stack, so that close() from within it (a port
// change made while a wait runs the event processing) defers deleting the
// notifier whose signal is still being delivered.
struct Dispatch {
    int& depth;
    explicit Dispatch(int& d) : depth(d) { ++depth; }
    ~Dispatch() { --depth; }
};

}  // namespace

QtSerialPort::QtSerialPort(const SettingsStore& store) : store_(store) {
    // The link polls CTS only while it waits for the device to toggle it.
    cts_timer_.setInterval(1);
    cts_timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&cts_timer_, &QTimer::timeout, &cts_timer_, [this] { poll_cts(); });
}

QtSerialPort::~QtSerialPort() { close(); }

void QtSerialPort::set_settings(std::string_view settings) {
    if (!posix::baud_from_settings(settings)) return;  // unknown: the old speed stays
    settings_ = std::string(settings);
    if (is_open()) tty_.set_settings(settings_);
}

int QtSerialPort::open() {
    error_text_.clear();
    if (is_open()) {
        error_text_ = tty_.path() + ": schon geöffnet";
        return kPortBusy;
    }
    const std::string path = posix::device_path_for_port(store_, port_number_);
    if (path.empty()) {
        error_text_ = posix::port_name(port_number_) + ": keine solche Schnittstelle";
        return kNoSuchPort;
    }
    const int result = tty_.open(path, settings_);
    if (result != kPortOk) {
        error_text_ = tty_.last_error_text();
        return result;
    }
    rx_.clear();
    hung_up_ = false;
    read_notifier_ = std::make_unique<QSocketNotifier>(tty_.fd(), QSocketNotifier::Read);
    QObject::connect(read_notifier_.get(), &QSocketNotifier::activated, read_notifier_.get(),
                     [this] { on_readable(); });
    write_notifier_ = std::make_unique<QSocketNotifier>(tty_.fd(), QSocketNotifier::Write);
    write_notifier_->setEnabled(false);
    QObject::connect(write_notifier_.get(), &QSocketNotifier::activated, write_notifier_.get(),
                     [this] { on_writable(); });
    return kPortOk;
}

void QtSerialPort::close() {
    cts_timer_.stop();
    for (auto* n : {&read_notifier_, &write_notifier_}) {
        if (!*n) continue;
        (*n)->setEnabled(false);
        if (dispatch_depth_ > 0)
            (*n).release()->deleteLater();
        else
            n->reset();
    }
    tty_.close();
    rx_.clear();
    hung_up_ = false;
}

bool QtSerialPort::fill() {
    bool got = false;
    std::uint8_t buf[256];
    while (rx_.size() < kMaxBuffered) {
        const std::size_t room = std::min(sizeof buf, kMaxBuffered - rx_.size());
        const auto r = tty_.read_some(buf, room);
        if (r.status == posix::TtyPort::ReadStatus::Data) {
            rx_.insert(rx_.end(), buf, buf + r.count);
            got = true;
            continue;
        }
        if (r.status == posix::TtyPort::ReadStatus::HungUp) hung_up_ = true;
        break;
    }
    update_read_notifier();
    return got;
}

void QtSerialPort::update_read_notifier() {
    // Off while the buffer is full (the driver keeps the rest) and for good
    // once the device hung up: a hung-up descriptor stays readable forever.
    if (read_notifier_) read_notifier_->setEnabled(!hung_up_ && rx_.size() < kMaxBuffered);
}

void QtSerialPort::on_readable() {
    Dispatch d(dispatch_depth_);
    if (fill()) raise_event();
}

void QtSerialPort::on_writable() {
    Dispatch d(dispatch_depth_);
    if (tty_.flush_output() && write_notifier_) write_notifier_->setEnabled(false);
}

void QtSerialPort::write_byte(std::uint8_t b) {
    if (!is_open()) return;
    tty_.write_byte(b);
    // The driver's buffer was full: the byte waits, in order, until it has room.
    if (tty_.pending_output() > 0 && write_notifier_) write_notifier_->setEnabled(true);
}

bool QtSerialPort::read_byte(std::uint8_t& b) {
    if (rx_.empty() && is_open() && !hung_up_) fill();
    if (rx_.empty()) return false;
    b = rx_.front();
    rx_.pop_front();
    if (rx_.size() + 1 == kMaxBuffered) update_read_notifier();
    return true;
}

void QtSerialPort::discard_input() {
    rx_.clear();
    tty_.discard_input();
    update_read_notifier();
}

void QtSerialPort::set_cts_watch(bool on) {
    if (!on || !is_open() || !tty_.has_modem_lines()) {
        cts_timer_.stop();
        return;
    }
    if (cts_timer_.isActive()) return;
    last_cts_ = tty_.cts();
    cts_timer_.start();
}

void QtSerialPort::poll_cts() {
    Dispatch d(dispatch_depth_);
    if (!is_open()) {
        cts_timer_.stop();
        return;
    }
    const bool c = tty_.cts();
    if (c == last_cts_) return;
    last_cts_ = c;
    raise_event();
}

void QtSerialPort::raise_event() {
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
