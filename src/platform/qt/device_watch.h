// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tells the serial port when to look at its device again: when an entry came,
// went or changed in a folder that holds the device (inotify), and, while the
// device is missing, once a second as well: its folder may not exist yet, and
// a node that has just appeared may not yet have the group that lets us open it.
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/folder_watch.h"

namespace kivro::platform::qt {

class DeviceWatch {
public:
    static constexpr int kMissingLookMs = 1000;

    explicit DeviceWatch(std::function<void()> look);
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // Watches these folders; `missing`: the device is not there, look once a
    // second too.
    void watch(const std::vector<std::string>& folders, bool missing);
    void stop();
    bool looking_for_device() const { return timer_.isActive(); }

private:
    void on_folder_event();

    std::function<void()> look_;
    posix::FolderWatch folders_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer timer_;
};

}  // namespace kivro::platform::qt
