// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/device_watch.h"

namespace kivro::platform::qt {

// The notifier exists only when the folder watch got a descriptor; without one, folder changes go
// unseen and only the once-a-second look while missing remains.
DeviceWatch::DeviceWatch(std::function<void()> look) : look_(std::move(look)) {
    timer_.setInterval(kMissingLookMs);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { look_(); });
    if (folders_.fd() >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(folders_.fd(), QSocketNotifier::Read);
        // Stays off until watch() names folders.
        notifier_->setEnabled(false);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { on_folder_event(); });
    }
}

DeviceWatch::~DeviceWatch() = default;

void DeviceWatch::watch(const std::vector<std::string>& folders, bool missing) {
    folders_.watch(folders);
    if (notifier_) notifier_->setEnabled(true);
    // A running timer is not restarted, so repeated calls while the device is missing keep its
    // rhythm.
    if (!missing)
        timer_.stop();
    else if (!timer_.isActive())
        timer_.start();
}

void DeviceWatch::stop() {
    timer_.stop();
    folders_.clear();
    if (notifier_) notifier_->setEnabled(false);
}

void DeviceWatch::on_folder_event() {
    if (folders_.take_events()) look_();
}

}  // namespace kivro::platform::qt
