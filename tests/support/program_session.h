// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real kivrolink program (Qt's offscreen platform, or without a window:
// see program_kind.h) and the kivro-sim program as children of a test, in a folder of their own: the program's
// settings file, status lines (KIVRO_STATUS_LOG) and output, the simulator's
// output. Time limits are guards against a hang, never measurements.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "program_kind.h"
#include "text_files.h"

namespace kivro::test {

class ProgramSession : public ::testing::Test {
protected:
    std::filesystem::path dir;
    pid_t program = -1, sim = -1;
    ProgramKind kind = ProgramKind::Window;  // the program start_program() starts
    int sim_input = -1;  // the simulator's standard input when it reads commands there

    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kivrolink_session_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        if (HasFailure())
            std::cerr << "--- kivro-sim:\n" << read_text(dir / "sim.out") << "--- kivrolink:\n"
                      << read_text(dir / "err") << "--- status lines:\n" << read_text(dir / "status.log");
        if (sim_input >= 0) ::close(sim_input);
        kill_child(program);
        kill_child(sim);
        std::filesystem::remove_all(dir);
    }

    // Starts kivro-sim with `args` (a script, or "-" with commands written to
    // sim_input) and returns the path of its pseudo-terminal, empty on failure.
    std::string start_sim(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        std::vector<std::string> argv{KIVRO_SIM_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string out = (dir / "sim.out").string();
        const bool from_input = !args.empty() && args.back() == "-";
        sim = start_child(argv, {.env = env, .out_file = out, .err_file = out, .in_pipe = from_input ? &sim_input : nullptr});
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             std::chrono::steady_clock::now() < end;) {
            const auto lines = lines_of(read_text(dir / "sim.out"));
            if (!lines.empty()) return lines[0].rfind("pty: ", 0) == 0 ? lines[0].substr(5) : std::string();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }
    void write_to_sim(const std::string& lines) {
        ASSERT_EQ(::write(sim_input, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    }
    // The simulator's exit code, or -1 when it did not end within the limit.
    int wait_for_sim(std::chrono::seconds limit) {
        const int code = wait_for_exit(sim, limit);
        if (code >= 0) sim = -1;
        return code;
    }

    // Writes the settings file of a device on `pty` (software handshake: a
    // pseudo-terminal has no modem lines) into the session's folder.
    void write_settings_for(const std::string& pty) {
        std::ofstream(dir / "kivro_link.ini") << "[global]\ncom_num=1\nsw_hs=true\n\n[ports]\nCOM1=" << pty << "\n";
    }
    // Starts the program with its settings in `settings` (a file or folder);
    // `env` entries ("NAME=value") replace the session's own, e.g. another
    // QT_QPA_PLATFORM; `prefix`: a command that runs the program (e.g. setpriv).
    void start_program(const std::string& settings, const std::vector<std::string>& env = {},
                       std::vector<std::string> prefix = {}) {
        std::vector<std::string> all = program_env(kind, {"XDG_CONFIG_HOME=" + (dir / "config").string(),
                                                          "KIVRO_STATUS_LOG=" + (dir / "status.log").string()});
        for (const std::string& e : env) {
            const std::string name = e.substr(0, e.find('=') + 1);
            std::erase_if(all, [&](const std::string& a) { return a.rfind(name, 0) == 0; });
            all.push_back(e);
        }
        const std::vector<std::string> command = program_command(kind, {"--settings", settings});
        prefix.insert(prefix.end(), command.begin(), command.end());
        program = start_child(prefix, {.env = all, .out_file = (dir / "out").string(), .err_file = (dir / "err").string()});
        ASSERT_GT(program, 0);
    }
    // The simulator reading commands, the program with `env` on its port
    // (see start_program) and the link up: the start of a test on a display
    // server of its own.
    void start_linked_program(const std::vector<std::string>& env) {
        const std::string pty = start_sim({"-v", "-"});
        ASSERT_EQ(pty.rfind("/dev/pts/", 0), 0u);
        write_settings_for(pty);
        ASSERT_NO_FATAL_FAILURE(start_program((dir / "kivro_link.ini").string(), env));
        write_to_sim("connect 30000\n");
        ASSERT_TRUE(wait_for_status("Verbindung aktiv", 1));
    }
    // What the device has said so far, each line as the simulator shows it
    // ("spricht: ...").
    std::vector<std::string> spoken() const {
        std::vector<std::string> out;
        for (const auto& l : lines_of(read_text(dir / "sim.out")))
            if (l.rfind("spricht", 0) == 0) out.push_back(l);
        return out;
    }
    // Waits until the status line has shown `text` `times` times.
    bool wait_for_status(const std::string& text, std::size_t times) {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             std::chrono::steady_clock::now() < end;) {
            if (status_count(text) >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "status \"" << text << "\" not shown " << times << " times";
        return false;
    }
    // How many status lines began with `text`.
    std::size_t status_count(const std::string& text) const {
        std::size_t n = 0;
        for (const std::string& line : lines_of(read_text(dir / "status.log")))
            if (line.rfind("StatusBar1.3\tStatus: " + text, 0) == 0) ++n;
        return n;
    }
    // Ctrl-C: the program ends the ordinary way and stores its settings; its
    // exit code, or -1.
    int interrupt_program() {
        expect_no_desktop(kind, program);
        ::kill(program, SIGINT);
        const int code = wait_for_exit(program, std::chrono::seconds(30));
        if (code >= 0) program = -1;
        return code;
    }
    // The program's lines on standard error that it wrote itself.
    std::vector<std::string> program_said() const {
        std::vector<std::string> out;
        for (const std::string& line : lines_of(read_text(dir / "err")))
            if (line.rfind("kivrolink: ", 0) == 0) out.push_back(line);
        return out;
    }
};

}  // namespace kivro::test
