#pragma once
// What the pseudo-terminal drivers (bench/receive_driver.cpp,
// bench/send_driver.cpp) share: their command line, their stopwatch and the
// program's core on the PC's end of a fresh pseudo-terminal, the simulated
// device on the other.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "link/serialcomm.h"
#include "link/zeitsteuerung.h"
#include "platform/posix/system_clock.h"
#include "sim/poll_pump.h"
#include "sim/poll_serial_port.h"
#include "sim/pty_link.h"
#include "speech/sprachausgabe.h"
#include "transfer/transfer_context.h"

namespace kivro::bench {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0);

//   <program> [--bytes N] [--rounds R] [--mode both|link|echo]
struct DriverArgs {
    std::int64_t bytes = 1 << 20;
    int rounds = 3;
    std::string mode = "both";
};

// False, with the usage on stderr, when an argument is out of range.
bool parse_driver_args(int argc, char** argv, const char* program, DriverArgs& args);

class NoBars : public platform::StatusBars {
public:
    void set_panel_text(platform::Bar, int, const std::string&) override {}
};

// The link, its main loop and speech on the PC's end of a pseudo-terminal, in
// software handshake (a pseudo-terminal has no modem lines), with the system
// clock and the poll pump; the device's end is `pty`.
class PtyCore {
public:
    // Null, with the reason on stderr after "<program>: ", when there is no
    // pseudo-terminal or its PC end does not open.
    static std::unique_ptr<PtyCore> create(const char* program);

    // The connection handshake as the session does it; true when the device
    // answered, the link then being active.
    bool connect();

    std::unique_ptr<sim::PtyLink> pty;
    sim::PollPump pump;
    platform::posix::SystemClock clock;
    settings::Options opt;
    link::StopRequest stop;
    link::Zeitsteuerung zeit{pump, clock};
    sim::PollSerialPort port;
    link::ByteLine line{port, zeit, stop};
    link::Serialcomm comm{line, opt};
    NoBars bars;
    speech::Sprachausgabe speech{comm, bars};
    transfer::TransferContext context{comm, speech, zeit, opt, stop};

private:
    explicit PtyCore(std::unique_ptr<sim::PtyLink> link);
};

}  // namespace kivro::bench
