// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/tty_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/serial_port.h"
#include "pty_pair.h"

namespace kivro::platform::posix {
namespace {

using test::all_byte_values;
using test::PtyPair;

// Reads from the port until n bytes came or the line stays silent for a second.
std::vector<std::uint8_t> read_from_port(TtyPort& tty, std::size_t n) {
    // Each byte read goes straight round the loop again. Only when read_byte finds nothing does it
    // poll the descriptor for up to 1000 ms, and a timeout or poll error ends the loop. A result
    // shorter than n therefore means the line fell silent.
    std::vector<std::uint8_t> got;
    while (got.size() < n) {
        std::uint8_t b;
        if (tty.read_byte(b)) {
            got.push_back(b);
            continue;
        }
        pollfd p{tty.fd(), POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) break;
    }
    return got;
}

TEST(TtyPort, EveryByteValuePassesUnchangedBothWays) {
    PtyPair pty;
    TtyPort tty;
    ASSERT_EQ(tty.open(pty.slave_path(), "115200,N,8,1"), PortOpen::Ok) << tty.last_error_text();

    const auto bytes = all_byte_values();
    // Written one byte at a time. The master must see all 256 values in order within a second, so
    // raw mode neither translates nor drops any of them.
    for (std::uint8_t b : bytes) tty.write_byte(b);
    EXPECT_EQ(pty.read(bytes.size(), 1000), bytes);

    pty.write(bytes);
    // read_byte does not wait, so the bytes are collected through read_from_port.
    EXPECT_EQ(read_from_port(tty, bytes.size()), bytes);
}

TEST(TtyPort, OpensRaw8N1WithoutFlowControlAndChangesSpeedWhileOpen) {
    PtyPair pty;
    TtyPort tty;
    // Each case pairs a settings text with the termios speed constant it must produce.
    const struct {
        const char* settings;
        speed_t speed;
    } cases[] = {{"9600,N,8,1", B9600}, {"19200,N,8,1", B19200}, {"115200,N,8,1", B115200}};

    ASSERT_EQ(tty.open(pty.slave_path(), "9600,N,8,1"), PortOpen::Ok) << tty.last_error_text();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // The speed is changed on the already open port and then checked through tcgetattr on its
        // descriptor.
        ASSERT_TRUE(tty.set_settings(c.settings));
        termios tio{};
        ASSERT_EQ(::tcgetattr(tty.fd(), &tio), 0);
        EXPECT_EQ(::cfgetospeed(&tio), c.speed);
        EXPECT_EQ(::cfgetispeed(&tio), c.speed);
        // Eight data bits, then no parity, one stop bit and no hardware flow control.
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        // No software flow control and no CR-to-NL or bit-stripping input changes, so every byte
        // value passes as it came.
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL | ISTRIP), 0u);
        // Neither line editing nor echo nor signal characters, so control bytes reach the reader
        // as data.
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    }

    // A text the port does not understand leaves the speed as it was.
    EXPECT_FALSE(tty.set_settings("115200,E,7,1"));
    // The last accepted settings were the final case's, so 115200 must still hold after the
    // refused text.
    termios tio{};
    ASSERT_EQ(::tcgetattr(tty.fd(), &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), B115200);
}

TEST(TtyPort, SettingsTexts) {
    // Only these three speeds with exactly ",N,8,1" are accepted.
    EXPECT_EQ(baud_from_settings("9600,N,8,1"), 9600);
    EXPECT_EQ(baud_from_settings("19200,N,8,1"), 19200);
    EXPECT_EQ(baud_from_settings("115200,N,8,1"), 115200);
    // Empty, speed only, other parity, seven bits, two stop bits, an unlisted speed, leading junk
    // and a trailing space are all refused, so the match is exact.
    for (const char* bad : {"", "9600", "9600,E,8,1", "9600,N,7,1", "9600,N,8,2", "12345,N,8,1",
                            "x9600,N,8,1", "9600,N,8,1 "})
        EXPECT_FALSE(baud_from_settings(bad)) << bad;

    PtyPair pty;
    TtyPort tty;
    // An unparsable settings text makes open fail as Other and leaves the port closed, although
    // the device itself exists.
    EXPECT_EQ(tty.open(pty.slave_path(), "9600,E,8,1"), PortOpen::Other);
    EXPECT_FALSE(tty.is_open());
}

TEST(TtyPort, SecondOpenOfAHeldPortIsBusyUntilItIsClosed) {
    PtyPair pty;
    TtyPort first, second;
    ASSERT_EQ(first.open(pty.slave_path(), "9600,N,8,1"), PortOpen::Ok) << first.last_error_text();

    // The node is held by the first port, so the second attempt is Busy, not a generic failure.
    EXPECT_EQ(second.open(pty.slave_path(), "9600,N,8,1"), PortOpen::Busy);
    EXPECT_FALSE(second.is_open());
    // The error text names the device path, followed by ": ".
    EXPECT_NE(second.last_error_text().find(pty.slave_path() + ": "), std::string::npos)
        << second.last_error_text();
    // The refused attempt has not disturbed the holder.
    first.write_byte(0x5A);
    EXPECT_EQ(pty.read(1, 1000), std::vector<std::uint8_t>{0x5A});

    // Closing releases the hold, so the same node opens for the second port.
    first.close();
    EXPECT_EQ(second.open(pty.slave_path(), "9600,N,8,1"), PortOpen::Ok) << second.last_error_text();
}

TEST(TtyPort, MissingDeviceAndNonSerialFile) {
    TtyPort tty;
    // The text is the path, then strerror(ENOENT), then a fixed suffix in parentheses.
    EXPECT_EQ(tty.open("/dev/kivro-no-such-device", "9600,N,8,1"), PortOpen::NoSuchPort);
    EXPECT_EQ(tty.last_error_text(), "/dev/kivro-no-such-device: " + std::string(std::strerror(ENOENT)) +
                                         " (Gerät nicht vorhanden)");

    // /dev/null exists but is no serial terminal, so it fails as Other rather than NoSuchPort.
    EXPECT_EQ(tty.open("/dev/null", "9600,N,8,1"), PortOpen::Other);
    EXPECT_NE(tty.last_error_text().find("/dev/null: "), std::string::npos);
    EXPECT_FALSE(tty.is_open());
}

// Runs `check` in a child process as the user nobody (root passes every
// permission check); what it returns comes back, or why it could not run.
std::string as_unprivileged_user(const std::function<std::string()>& check) {
    // The child writes its verdict into the pipe and exits. The parent closes its own write end
    // first, so its read loop sees end-of-file once the child's copy closes at exit; without that
    // close the loop would never end.
    int out[2];
    if (::pipe(out) != 0) return "pipe: " + std::string(std::strerror(errno));
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        std::string said;
        // Supplementary groups are dropped while still root, and the group is changed before the
        // user, because after setuid the process could no longer change its group.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            said = "cannot become nobody: " + std::string(std::strerror(errno));
        else
            said = check();
        (void)!::write(out[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that crashed or exited non-zero gets a note added, so the result can never equal the
    // empty success string.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) said += " (the child did not end normally)";
    return said;
}

TEST(TtyPort, DeviceWithoutPermissionIsAccessDenied) {
    // The process id in the name keeps concurrent runs from sharing the file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kivro_locked_" + std::to_string(::getpid()));
    { const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0000); ::close(fd); }
    // Empty means passed; any other text says why the check failed.
    const auto check = [&]() -> std::string {
        TtyPort tty;
        if (tty.open(file.string(), "9600,N,8,1") != PortOpen::AccessDenied)
            return "not refused for its permission: " + tty.last_error_text();
        // An AccessDenied message must carry the dialout group hint.
        if (tty.last_error_text().find("(Gruppe dialout?)") == std::string::npos) return tty.last_error_text();
        return "";
    };
    // Root ignores the 0000 mode, so with an effective uid of 0 the check runs in a child as
    // nobody.
    EXPECT_EQ(::geteuid() == 0 ? as_unprivileged_user(check) : check(), "");
    std::filesystem::remove(file);
}

TEST(TtyPort, ErrnoOfOpenMapsToTheReasonItFailed) {
    const struct {
        int err;
        PortOpen code;
    } cases[] = {
        {ENOENT, PortOpen::NoSuchPort}, {ENODEV, PortOpen::NoSuchPort},   {ENXIO, PortOpen::NoSuchPort},
        {EIO, PortOpen::NoSuchPort},    {ENOTDIR, PortOpen::NoSuchPort},  {EBUSY, PortOpen::Busy},
        {EWOULDBLOCK, PortOpen::Busy},  {EACCES, PortOpen::AccessDenied}, {EPERM, PortOpen::AccessDenied},
        {ENOTTY, PortOpen::Other},      {EINVAL, PortOpen::Other},        {ENOMEM, PortOpen::Other},
    };
    // Errors of a vanished device (ENOENT, ENODEV, ENXIO, EIO, ENOTDIR) give NoSuchPort. EBUSY and
    // EWOULDBLOCK give Busy, EACCES and EPERM give AccessDenied, and anything else gives Other.
    for (const auto& c : cases) EXPECT_EQ(open_result_for_errno(c.err), c.code) << std::strerror(c.err);

    // Only the EACCES text gets the group hint appended after the system message.
    EXPECT_EQ(open_error_text("/dev/ttyUSB0", EACCES),
              "/dev/ttyUSB0: " + std::string(std::strerror(EACCES)) + " (Gruppe dialout?)");
    // The lock's EWOULDBLOCK reads as "busy", not as "try again".
    EXPECT_EQ(open_error_text("/dev/ttyS0", EWOULDBLOCK), open_error_text("/dev/ttyS0", EBUSY));
}

TEST(TtyPort, PseudoTerminalHasNoModemLines) {
    PtyPair pty;
    TtyPort tty;
    ASSERT_EQ(tty.open(pty.slave_path(), "9600,N,8,1"), PortOpen::Ok) << tty.last_error_text();
    // A pty reports no modem lines, yet rts still reflects the last value set, and cts reads
    // false.
    EXPECT_FALSE(tty.has_modem_lines());
    tty.set_rts(true);
    EXPECT_TRUE(tty.rts());
    tty.set_rts(false);
    EXPECT_FALSE(tty.rts());
    EXPECT_FALSE(tty.cts());
    // The data path is untouched by the line calls.
    tty.write_byte(7);
    EXPECT_EQ(pty.read(1, 1000), std::vector<std::uint8_t>{7});
}

TEST(TtyPort, OutputTheDriverCannotTakeYetIsKeptInOrder) {
    PtyPair pty;
    TtyPort tty;
    ASSERT_EQ(tty.open(pty.slave_path(), "115200,N,8,1"), PortOpen::Ok) << tty.last_error_text();

    // Nobody reads the master: one byte at a time until the driver refuses,
    // then one more 68-byte block on top.
    std::vector<std::uint8_t> sent;
    // Every byte handed to the port is recorded, so that what the far end receives can be compared
    // against the whole sequence.
    auto send = [&](std::uint8_t b) {
        tty.write_byte(b);
        sent.push_back(b);
    };
    while (tty.pending_output() == 0 && sent.size() < (1u << 22)) send(static_cast<std::uint8_t>(sent.size() * 7));
    // pending_output counts bytes the port keeps itself after the driver refused them. The fill
    // loop stops at the first kept byte, or after 1 << 22 = 4194304 bytes if the driver never
    // refuses.
    ASSERT_GT(tty.pending_output(), 0u) << "the driver never refused a byte";
    // These 68 bytes go behind the kept ones and must come out after them.
    for (int i = 0; i < 68; ++i) send(static_cast<std::uint8_t>(i));

    std::vector<std::uint8_t> got;
    // Each round, flush_output hands kept bytes to the driver, and the master reads for 20 ms what
    // is still missing. Fifty empty rounds in a row, about a second, end the loop.
    for (int idle = 0; got.size() < sent.size() && idle < 50;) {
        tty.flush_output();
        const auto part = pty.read(sent.size() - got.size(), 20);
        idle = part.empty() ? idle + 1 : 0;
        got.insert(got.end(), part.begin(), part.end());
    }
    EXPECT_EQ(tty.pending_output(), 0u);
    EXPECT_FALSE(tty.write_failed());
    ASSERT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
}

TEST(TtyPort, HangUpOfTheFarEndIsReportedNotFatal) {
    PtyPair pty;
    TtyPort tty;
    ASSERT_EQ(tty.open(pty.slave_path(), "9600,N,8,1"), PortOpen::Ok) << tty.last_error_text();
    // Closing the master is a hang-up as seen from the slave side.
    pty.close_master();

    std::uint8_t buf[8];
    // The non-waiting read reports HungUp instead of Empty or an error.
    EXPECT_EQ(tty.read_some(buf, sizeof buf).status, TtyPort::ReadStatus::HungUp);
    // After the hang-up a written byte is dropped, not kept: nothing is pending, write_failed is
    // set, and drain_output succeeds at once with an empty queue.
    tty.write_byte(1);
    EXPECT_EQ(tty.pending_output(), 0u);
    EXPECT_TRUE(tty.write_failed());
    EXPECT_TRUE(tty.drain_output(100));
    tty.close();
    // Once closed, reads report Closed, a status distinct from HungUp.
    EXPECT_EQ(tty.read_some(buf, sizeof buf).status, TtyPort::ReadStatus::Closed);
}

// The read that may wait takes what has come, or what comes while it waits;
// an empty line still reads as empty, not as gone, on the reads that never wait.
TEST(TtyPort, ReadThatMayWaitBrieflyTakesWhatComes) {
    PtyPair pty;
    TtyPort tty;
    ASSERT_EQ(tty.open(pty.slave_path(), "9600,N,8,1"), PortOpen::Ok) << tty.last_error_text();
    std::uint8_t buf[8];
    // With nothing received, both kinds of read give Empty; the brief wait does not turn silence
    // into an error.
    EXPECT_EQ(tty.read_some(buf, sizeof buf).status, TtyPort::ReadStatus::Empty);
    EXPECT_EQ(tty.read_briefly_waiting(buf, sizeof buf).status, TtyPort::ReadStatus::Empty);
    EXPECT_EQ(tty.read_some(buf, sizeof buf).status, TtyPort::ReadStatus::Empty);

    pty.write({7, 8});
    auto r = tty.read_briefly_waiting(buf, sizeof buf);
    // The two bytes may arrive over several reads, so up to 50 more brief reads append at buf +
    // r.count until both are there.
    for (int i = 0; i < 50 && r.status == TtyPort::ReadStatus::Data && r.count < 2; ++i) {
        const auto more = tty.read_briefly_waiting(buf + r.count, sizeof buf - r.count);
        r.count += more.count;
    }
    ASSERT_EQ(r.status, TtyPort::ReadStatus::Data);
    EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + r.count), (std::vector<std::uint8_t>{7, 8}));

    // Sent while the read waits.
    std::thread device([&] {
        // The 20 ms delay makes the byte arrive while read_briefly_waiting is already waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pty.write({9});
    });
    TtyPort::ReadResult got{TtyPort::ReadStatus::Empty, 0};
    // Up to 100 one-byte brief reads, each retried while the result is still Empty.
    for (int i = 0; i < 100 && got.status == TtyPort::ReadStatus::Empty; ++i) got = tty.read_briefly_waiting(buf, 1);
    device.join();
    ASSERT_EQ(got.status, TtyPort::ReadStatus::Data);
    EXPECT_EQ(buf[0], 9);

    // Gone meanwhile: the brief read returns, and the read that never waits
    // tells why.
    pty.close_master();
    // After the hang-up the brief read still returns Empty; only read_some reports HungUp.
    EXPECT_EQ(tty.read_briefly_waiting(buf, sizeof buf).status, TtyPort::ReadStatus::Empty);
    EXPECT_EQ(tty.read_some(buf, sizeof buf).status, TtyPort::ReadStatus::HungUp);
    tty.close();
    EXPECT_EQ(tty.read_briefly_waiting(buf, sizeof buf).status, TtyPort::ReadStatus::Closed);
}

TEST(TtyPort, DiscardInputDropsWhatWasReceived) {
    PtyPair pty;
    TtyPort tty;
    ASSERT_EQ(tty.open(pty.slave_path(), "9600,N,8,1"), PortOpen::Ok) << tty.last_error_text();
    pty.write({1, 2, 3});
    pollfd p{tty.fd(), POLLIN, 0};
    // The poll makes sure the bytes have reached the port's input before the discard. Otherwise
    // they could arrive after it and be read, although nothing was wrong.
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    tty.discard_input();
    std::uint8_t b;
    EXPECT_FALSE(tty.read_byte(b));
    pty.write({4});
    // Input that arrives after the discard still comes through normally.
    EXPECT_EQ(read_from_port(tty, 1), std::vector<std::uint8_t>{4});
}

}  // namespace
}  // namespace kivro::platform::posix
