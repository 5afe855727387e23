// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole core against the kivro-sim program over a real pseudo-terminal,
// served by the poll pump on the test's one thread: the simulator plays its
// script as the device, the core runs until the simulator has ended. The
// guard against a hang counts ticks; it measures nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "sim_process.h"
#include "core/kivro_core.h"
#include "platform/fs/fs_drive_list.h"
#include "platform/fs/fs_file_list.h"
#include "platform/fs/fs_folder_list.h"
#include "platform/fs/mounts.h"
#include "platform/posix/system_clock.h"
#include "real_file_system.h"
#include "recording_platform.h"
#include "sim/poll_pump.h"
#include "sim/poll_serial_port.h"

namespace kivro::test {

class PtyCoreFixture {
public:
    sim::PollPump pump;
    platform::posix::SystemClock clock;
    RecordingFace bars;
    MemorySettingsStore store;

    // Starts kivro-sim with `script`; fatal failure when it does not start.
    void start_sim(const std::string& script) {
        sim_ = std::make_unique<SimProcess>(pump, script);
        ASSERT_TRUE(sim_->started());
    }
    SimProcess& sim() { return *sim_; }

    // Waits for the simulator's pseudo-terminal and builds the core on it, its
    // lists on `folder`, in software handshake (a pseudo-terminal has no modem
    // lines). The core is not started yet.
    void attach_core(const std::string& folder, platform::KeyInjector* keys = nullptr) {
        const std::string pty = sim_->wait_for_pty(10 * 20);
        ASSERT_EQ(pty.rfind("/dev/pts/", 0), 0u) << sim_->stderr_text();
        port_ = std::make_unique<sim::PollSerialPort>(pump, pty);
        drives_ = std::make_unique<platform::fs::FsDriveList>(volumes_, folder);
        folders_ = std::make_unique<platform::fs::FsFolderList>(*drives_, folder);
        files_ = std::make_unique<platform::fs::FsFileList>(folder);
        core_ = std::make_unique<core::KivroCore>(core::PlatformBundle{*port_, pump, clock, bars, store, *drives_,
                                                                       *folders_, *files_, real_file_system(), keys});
        core_->set_software_handshake(true);
    }
    core::KivroCore& core() { return *core_; }
    sim::PollSerialPort& port() { return *port_; }

    // Runs the started core until the simulator has closed its output; false
    // when the guard had to end it after `guard_ticks` ticks.
    bool run_until_sim_ends(std::uint64_t guard_ticks) {
        bool guard_fired = false;
        const auto t0 = pump.ticks();
        pump.set_tick_handler([&] {
            if (sim_->output_closed()) core_->quit();
            if (pump.ticks() - t0 > guard_ticks) {
                guard_fired = true;
                core_->quit();
            }
        });
        core_->run();
        return !guard_fired;
    }

private:
    // Declared in the order of building: the core goes first, the simulator last.
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<sim::PollSerialPort> port_;
    platform::fs::MountTableSource volumes_;
    std::unique_ptr<platform::fs::FsDriveList> drives_;
    std::unique_ptr<platform::fs::FsFolderList> folders_;
    std::unique_ptr<platform::fs::FsFileList> files_;
    std::unique_ptr<core::KivroCore> core_;
};

}  // namespace kivro::test
