// The whole core (browser, speech, link) against the kivro-sim program over a
// real pseudo-terminal: two commands whose answers are fixed texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/kivro_core.h"
#include "platform/fs/fs_drive_list.h"
#include "platform/fs/fs_file_list.h"
#include "platform/fs/fs_folder_list.h"
#include "platform/fs/mounts.h"
#include "platform/posix/system_clock.h"
#include "recording_platform.h"
#include "sim/poll_pump.h"
#include "sim/poll_serial_port.h"
#include "sim_process.h"

namespace kivro::test {
namespace {

constexpr std::uint64_t kGuardTicks = 40 * 20;  // 40 s: far beyond the run

TEST(CoreEndToEnd, StatusAndVersionCommandsAreSpokenByTheDevice) {
    sim::PollPump pump;
    SimProcess sim(pump, R"(connect 20000
chord "thumb+dots 2 6"
expect "Empfangen vom P C, Verbindung ist aktiv."
expect "Abbrechen mit dem Abbruchbefehl möglich."
key 244 16     # thumb + V
expect "kiwro link . Version null punkt eins."
expect "..Einstellungen. com "
expect-number 1
expect ".Zeichentabelle ANSI, für Windows"
expect ".Textmodus"
quit
)");
    ASSERT_TRUE(sim.started());
    const std::string pty = sim.wait_for_pty(10 * 20);
    ASSERT_EQ(pty.rfind("/dev/pts/", 0), 0u) << sim.stderr_text();

    const std::filesystem::path folder = sim.dir() + "/files";
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "brief.txt") << "Hallo";

    sim::PollSerialPort port(pump, pty);
    platform::posix::SystemClock clock;
    RecordingStatusBars bars;
    RecordingMessageBox box;
    MemorySettingsStore store;
    platform::fs::MountTableSource volumes;
    platform::fs::FsDriveList drives(volumes, folder.string());
    platform::fs::FsFolderList folders(drives, folder.string());
    platform::fs::FsFileList files(folder.string());
    core::KivroCore core(core::PlatformBundle{port, pump, clock, pump, bars, box, store, drives, folders, files});
    core.options.sw_hs = true;  // a pseudo-terminal has no modem lines
    core.options.startpath = folder.string();
    core.startup();
    ASSERT_TRUE(port.is_open()) << port.last_error_text();

    bool guard_fired = false;
    const auto t0 = pump.ticks();
    pump.set_tick_handler([&] {
        core.zeit.on_tick();
        if (sim.output_closed()) core.state.quit_flag = true;
        if (pump.ticks() - t0 > kGuardTicks) {
            guard_fired = true;
            core.state.quit_flag = true;
        }
    });
    core.run();

    EXPECT_FALSE(guard_fired);
    EXPECT_EQ(sim.wait(), 0) << sim.stderr_text();
    EXPECT_TRUE(box.shown.empty());
}

}  // namespace
}  // namespace kivro::test
