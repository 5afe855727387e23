// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's side: a key written to our uinput keyboard comes out of its
// event node. Needs /dev/uinput (and the right to use it); skipped only where
// the machine has none.
#include "platform/uinput/libevdev_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace kivro::platform::uinput {
namespace {

// Opens the real device, reads it back through libevdev from its own event node, checks its name
// and key codes, then the keys it types.
TEST(LibevdevWriter, KeysComeOutOfTheDevicesEventNode) {
    if (!std::filesystem::exists("/dev/uinput")) GTEST_SKIP() << "this machine has no /dev/uinput";
    std::string error;
    auto writer = LibevdevWriter::open(error);
    ASSERT_TRUE(writer) << error;
    const std::string node = writer->device_node();
    ASSERT_FALSE(node.empty());
    // Non-blocking, so libevdev_next_event returns once the queue is empty; poll below does the
    // waiting.
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0) << node;
    libevdev* dev = nullptr;
    ASSERT_EQ(libevdev_new_from_fd(fd, &dev), 0);
    EXPECT_STREQ(libevdev_get_name(dev), "KivroLink Braille-Tastatur");
    EXPECT_TRUE(libevdev_has_event_code(dev, EV_KEY, KEY_A));
    EXPECT_TRUE(libevdev_has_event_code(dev, EV_KEY, KEY_RIGHTALT));

    // Shift down, A down, A up, Shift up: a capital A as the kernel reports it.
    ASSERT_TRUE(writer->key(KEY_LEFTSHIFT, true));
    ASSERT_TRUE(writer->key(KEY_A, true));
    ASSERT_TRUE(writer->key(KEY_A, false));
    ASSERT_TRUE(writer->key(KEY_LEFTSHIFT, false));

    std::vector<std::pair<unsigned, int>> keys;
    pollfd p{fd, POLLIN, 0};
    // Stops at four key events, or when poll sees nothing for 5 s, so a silent device fails the
    // comparison instead of hanging.
    while (keys.size() < 4 && ::poll(&p, 1, 5000) > 0) {
        input_event ev;
        // Drains everything queued; only EV_KEY events are kept, with value 1 for press and 0 for
        // release.
        while (libevdev_next_event(dev, LIBEVDEV_READ_FLAG_NORMAL, &ev) == LIBEVDEV_READ_STATUS_SUCCESS)
            if (ev.type == EV_KEY) keys.push_back({ev.code, ev.value});
    }
    EXPECT_EQ(keys, (std::vector<std::pair<unsigned, int>>{{KEY_LEFTSHIFT, 1}, {KEY_A, 1}, {KEY_A, 0}, {KEY_LEFTSHIFT, 0}}));
    // libevdev_free does not close the descriptor, so it is closed separately.
    libevdev_free(dev);
    ::close(fd);
}

// ENOENT and ENODEV share one text, EACCES and EPERM another, and any other errno, here EIO, gets
// the general one.
TEST(LibevdevWriter, WhyTheDeviceCannotBeMade) {
    const struct {
        int err;
        const char* text;
    } cases[] = {
        {ENOENT, "kein /dev/uinput (Kernelmodul uinput fehlt)"},
        {ENODEV, "kein /dev/uinput (Kernelmodul uinput fehlt)"},
        {EACCES, "kein Zugriff auf /dev/uinput (udev-Regel der Installation, dann neu anmelden)"},
        {EPERM, "kein Zugriff auf /dev/uinput (udev-Regel der Installation, dann neu anmelden)"},
        {EIO, "/dev/uinput nicht nutzbar"},
    };
    for (const auto& c : cases) EXPECT_EQ(uinput_error_text(c.err), c.text) << std::strerror(c.err);
    // Only on a machine without the device is the failure of open predictable, and it must give
    // the ENOENT text.
    if (!std::filesystem::exists("/dev/uinput")) {
        std::string error;
        EXPECT_FALSE(LibevdevWriter::open(error));
        EXPECT_EQ(error, "kein /dev/uinput (Kernelmodul uinput fehlt)");
    }
}

}  // namespace
}  // namespace kivro::platform::uinput
