// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A virtual keyboard of the kernel (/dev/uinput), made with libevdev. The
// desktop takes it for one more keyboard plugged in and reads its key codes
// through the user's layout.
#include <memory>
#include <string>

#include "platform/uinput/key_event_writer.h"

struct libevdev_uinput;

namespace kivro::platform::uinput {

// Why the device could not be made, from the error number, in a few German
// words for the status line.
std::string uinput_error_text(int err);

class LibevdevWriter : public KeyEventWriter {
public:
    // The device, or null and `error` says why in a few German words.
    static std::unique_ptr<LibevdevWriter> open(std::string& error);
    ~LibevdevWriter() override;
    LibevdevWriter(const LibevdevWriter&) = delete;
    LibevdevWriter& operator=(const LibevdevWriter&) = delete;

    bool key(std::uint16_t code, bool pressed) override;
    // The device's event node (/dev/input/eventN).
    std::string device_node() const;

private:
    explicit LibevdevWriter(libevdev_uinput* device) : device_(device) {}
    libevdev_uinput* device_;
};

}  // namespace kivro::platform::uinput
