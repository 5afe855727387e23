// SPDX-License-Identifier: GPL-3.0-or-later
// Low latency when a port opens, and everything as it was when it closes; a
// driver or a sysfs file that refuses changes nothing else.
#include "platform/posix/low_latency.h"

#include <gtest/gtest.h>
#include <linux/serial.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "fake_serial_driver.h"
#include "platform/posix/tty_port.h"
#include "platform/serial_port.h"
#include "pty_pair.h"

namespace kivro::platform::posix {
namespace {

namespace fs = std::filesystem;
using test::FakeSerialDriver;
using test::PtyPair;

// A sysfs of the test's own in which the pseudo-terminal is a USB adapter
// with a latency timer.
class AdapterSysfs {
public:
    explicit AdapterSysfs(const PtyPair& pty) {
        std::string tmpl = (fs::temp_directory_path() / "kivro_sysfs_XXXXXX").string();
        if (::mkdtemp(tmpl.data())) root_ = tmpl;
        struct stat st {};
        ::stat(pty.slave_path().c_str(), &st);
        const fs::path device =
            root_ / "dev/char" / (std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev))) / "device";
        fs::create_directories(device);
        timer_ = device / "latency_timer";
        set_timer("16");
    }
    ~AdapterSysfs() {
        ::chmod(timer_.c_str(), 0644);
        fs::remove_all(root_);
    }
    std::string root() const { return root_.string(); }
    std::string timer() const {
        std::ifstream in(timer_);
        std::string v;
        in >> v;
        return v;
    }
    void set_timer(const std::string& v) const { std::ofstream(timer_) << v << "\n"; }
    void make_timer_read_only() const { ::chmod(timer_.c_str(), 0444); }

private:
    fs::path root_, timer_;
};

TEST(LowLatency, AskedForOnOpenAndGivenBackOnClose) {
    PtyPair pty;
    AdapterSysfs sysfs(pty);
    FakeSerialDriver driver;
    TtyPort tty(driver, sysfs.root());

    ASSERT_EQ(tty.open(pty.slave_path(), "115200,N,8,1"), PortOpen::Ok) << tty.last_error_text();
    EXPECT_EQ(driver.flags, ASYNC_SKIP_TEST | ASYNC_LOW_LATENCY);
    EXPECT_EQ(sysfs.timer(), "1");
    EXPECT_TRUE(tty.low_latency().driver_flag_set());
    EXPECT_TRUE(tty.low_latency().timer_lowered());

    tty.close();
    EXPECT_EQ(driver.flags, ASYNC_SKIP_TEST);
    EXPECT_EQ(sysfs.timer(), "16");

    // What was low already is left alone, and so stays low after closing.
    driver.flags = ASYNC_LOW_LATENCY;
    sysfs.set_timer("1");
    const int calls = driver.set_flags_calls;
    ASSERT_EQ(tty.open(pty.slave_path(), "115200,N,8,1"), PortOpen::Ok);
    tty.close();
    EXPECT_EQ(driver.set_flags_calls, calls);
    EXPECT_EQ(driver.flags, ASYNC_LOW_LATENCY);
    EXPECT_EQ(sysfs.timer(), "1");
}

TEST(LowLatency, RefusalsAreHarmless) {
    const struct {
        const char* what;
        int refuse_get, refuse_set;
        bool timer_read_only;
    } cases[] = {
        {"no serial settings (a pseudo-terminal's answer)", ENOTTY, 0, false},
        {"flag not understood", 0, EINVAL, false},
        {"flag not permitted, timer read-only", 0, EACCES, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PtyPair pty;
        AdapterSysfs sysfs(pty);
        if (c.timer_read_only) {
            if (::geteuid() == 0) continue;  // root writes read-only files
            sysfs.make_timer_read_only();
        }
        FakeSerialDriver driver;
        driver.refuse_get_flags = c.refuse_get;
        driver.refuse_set_flags = c.refuse_set;
        TtyPort tty(driver, sysfs.root());

        ASSERT_EQ(tty.open(pty.slave_path(), "115200,N,8,1"), PortOpen::Ok) << tty.last_error_text();
        EXPECT_TRUE(tty.last_error_text().empty());
        EXPECT_FALSE(tty.low_latency().driver_flag_set());
        EXPECT_EQ(driver.flags, ASYNC_SKIP_TEST);
        EXPECT_EQ(sysfs.timer(), c.timer_read_only ? "16" : "1");
        tty.write_byte(0x5A);
        EXPECT_EQ(pty.read(1, 1000), std::vector<std::uint8_t>{0x5A});
        tty.close();
        EXPECT_EQ(driver.flags, ASYNC_SKIP_TEST);
        EXPECT_EQ(sysfs.timer(), "16");
    }
}

TEST(LowLatency, PseudoTerminalRefusesAndTheLinkGoesOn) {
    PtyPair pty;
    TtyPort tty;  // the kernel's driver and sysfs
    ASSERT_EQ(tty.open(pty.slave_path(), "115200,N,8,1"), PortOpen::Ok) << tty.last_error_text();
    EXPECT_FALSE(tty.low_latency().driver_flag_set());
    EXPECT_FALSE(tty.low_latency().timer_lowered());
    pty.write({1, 2, 3});
    tty.write_byte(4);
    EXPECT_EQ(pty.read(1, 1000), std::vector<std::uint8_t>{4});
    tty.close();
}

}  // namespace
}  // namespace kivro::platform::posix
