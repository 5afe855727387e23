// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/uinput/libevdev_writer.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <cerrno>

namespace kivro::platform::uinput {

namespace {
constexpr const char* kDevice = "KivroLink Braille-Tastatur";
// Every key LayoutKeys may choose.
constexpr unsigned kLastKey = 247;
}  // namespace

// err is a positive errno; open passes the negated return value, because libevdev reports failure
// as a negative errno.
std::string uinput_error_text(int err) {
    switch (err) {
        case ENOENT:
        case ENODEV: return "kein /dev/uinput (Kernelmodul uinput fehlt)";
        case EACCES:
        case EPERM: return "kein Zugriff auf /dev/uinput (udev-Regel der Installation, dann neu anmelden)";
        default: return "/dev/uinput nicht nutzbar";
    }
}

std::unique_ptr<LibevdevWriter> LibevdevWriter::open(std::string& error) {
    libevdev* dev = libevdev_new();
    if (!dev) {
        error = "kein Speicher";
        return nullptr;
    }
    libevdev_set_name(dev, kDevice);
    libevdev_set_id_bustype(dev, BUS_VIRTUAL);
    libevdev_enable_event_type(dev, EV_KEY);
    // Every code from KEY_ESC through 247 is announced, which covers any key LayoutKeys returns
    // and the modifiers it holds; other codes are not enabled.
    for (unsigned code = KEY_ESC; code <= kLastKey; ++code) libevdev_enable_event_code(dev, EV_KEY, code, nullptr);
    libevdev_uinput* device = nullptr;
    const int rc = libevdev_uinput_create_from_device(dev, LIBEVDEV_UINPUT_OPEN_MANAGED, &device);
    // The description is freed on both outcomes; only the uinput handle is kept.
    libevdev_free(dev);
    if (rc == 0) return std::unique_ptr<LibevdevWriter>(new LibevdevWriter(device));
    error = uinput_error_text(-rc);
    return nullptr;
}

LibevdevWriter::~LibevdevWriter() { libevdev_uinput_destroy(device_); }

// Each event is followed by SYN_REPORT, so every press and every release is a report of its own;
// if the key write fails, no SYN is written and false comes back.
bool LibevdevWriter::key(std::uint16_t code, bool pressed) {
    return libevdev_uinput_write_event(device_, EV_KEY, code, pressed ? 1 : 0) == 0 &&
           libevdev_uinput_write_event(device_, EV_SYN, SYN_REPORT, 0) == 0;
}

std::string LibevdevWriter::device_node() const {
    const char* node = libevdev_uinput_get_devnode(device_);
    return node ? node : "";
}

}  // namespace kivro::platform::uinput
