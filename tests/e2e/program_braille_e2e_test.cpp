// SPDX-License-Identifier: GPL-3.0-or-later
// The braille keyboard through the real program: kivrolink runs on a private
// X server (Xvfb) with kivro-sim as the device on a pseudo-terminal. The PC
// user switches "kivro als Braille-Eingabe" on in the menu with real key
// presses (Alt+X, then Enter, through XTest). While KivroLink's own window has
// the focus, the device's chords are not typed into it and the device hears a
// warning once each time the focus has come in. The PC user puts the input
// focus on a terminal window of another program that runs `cat > file` in raw
// mode, and the device types the table of chords of braille_chords.h (letters,
// capitals, digits, umlauts, ß, punctuation, Backspace, the cursor keys with
// and without Ctrl, Enter), which must arrive exactly, the first key included;
// the Wayland test types the same table. The device is driven line by line
// through its standard input, so it
// waits (keeping the link alive) while the PC user works the menu. Time limits
// are guards against a hang, never measurements.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "braille_chords.h"
#include "child_process.h"
#include "kivro_version.h"
#include "platform/x11/x11_key_injector.h"
#include "text_files.h"
#include "x_session.h"

namespace kivro::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* kAnnouncement = "kivro wird nun als Braill eingabe für den P C verwendet";

// kivro-sim reading its script line by line from a pipe; with -v it reports
// each step on its error output as it begins.
class Device {
public:
    bool start(const fs::path& dir) {
        out_ = dir / "sim.out";
        err_ = dir / "sim.err";
        pid_ = start_child({KIVRO_SIM_EXE, "-v", "-"},
                           {.out_file = out_.string(), .err_file = err_.string(), .in_pipe = &input_});
        return pid_ > 0;
    }
    ~Device() {
        close_input();
        kill_child(pid_);
    }

    // The pseudo-terminal the PC is to open (the first line of the output).
    std::string pty(std::chrono::seconds limit) const {
        const auto end = SteadyClock::now() + limit;
        while (SteadyClock::now() < end) {
            const auto lines = lines_of(read_text(out_));
            if (!lines.empty() && lines[0].rfind("pty: ", 0) == 0) return lines[0].substr(5);
            std::this_thread::sleep_for(50ms);
        }
        return {};
    }
    void send(const std::string& line) {
        const std::string l = line + "\n";
        if (::write(input_, l.data(), l.size()) == static_cast<ssize_t>(l.size())) ++sent_;
    }
    void close_input() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    // Waits for `done`, keeping the link alive meanwhile: one "idle" step is
    // always queued behind the step that runs, so the device answers the PC
    // within about a second all the while.
    bool keep_alive_until(const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto end = SteadyClock::now() + limit;
        while (SteadyClock::now() < end) {
            if (done()) return true;
            if (steps_begun() >= sent_) send("idle 1000");
            std::this_thread::sleep_for(50ms);
        }
        return done();
    }
    std::vector<std::string> spoken() const {
        std::vector<std::string> out;
        for (const auto& l : lines_of(read_text(out_)))
            if (l.rfind("spricht", 0) == 0) out.push_back(l);
        return out;
    }
    // Lines sent so far, and the steps the device has begun (a step has
    // finished once the next one has begun).
    int sent() const { return sent_; }
    int steps_begun() const {
        int n = 0;
        for (const auto& l : lines_of(read_text(err_)))
            if (l.rfind("kivro-sim: line ", 0) == 0) ++n;
        return n;
    }
    int wait(std::chrono::seconds limit) {
        const int rc = wait_for_exit(pid_, limit);
        if (rc >= 0) pid_ = -1;
        return rc;
    }
    std::string errors() const { return read_text(err_); }

private:
    fs::path out_, err_;
    pid_t pid_ = -1;
    int input_ = -1;
    int sent_ = 0;
};

struct ProgramBrailleKeyboard : ::testing::Test {
    fs::path dir;
    pid_t program = -1;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kivrolink_x11_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        kill_child(program);
        fs::remove_all(dir);
    }
    bool status_seen(const std::string& text) const {
        for (const auto& l : lines_of(read_text(dir / "status.log")))
            if (l == "StatusBar1.3\tStatus: " + text) return true;
        return false;
    }
    std::string program_output() const {
        return "status log:\n" + read_text(dir / "status.log") + "program output:\n" + read_text(dir / "program.log");
    }
};

TEST_F(ProgramBrailleKeyboard, SwitchedOnInTheMenuTheDeviceTypesIntoAnotherProgramsWindow) {
    VirtualDisplay display;
    if (auto why = display.start(); !why.empty()) GTEST_SKIP() << why << "; scripts/install-deps.sh installs xvfb";
    TerminalTarget target;
    const fs::path typed = dir / "typed.txt";
    if (auto why = target.start(display.name(), "kivro-e2e-keys", typed.string(), true); !why.empty()) {
        if (find_program("xterm").empty()) GTEST_SKIP() << why;
        FAIL() << why;
    }
    platform::x11::X11KeyInjector pc_keyboard(display.name());
    ASSERT_TRUE(pc_keyboard.available()) << pc_keyboard.unavailable_reason();

    Device device;
    ASSERT_TRUE(device.start(dir));
    const std::string pty = device.pty(10s);
    ASSERT_EQ(pty.rfind("/dev/pts/", 0), 0u) << device.errors();

    // COM1 is the device's pseudo-terminal; software handshake (a
    // pseudo-terminal has no modem lines).
    fs::create_directories(dir / "config" / "kivro_link");
    std::ofstream(dir / "config" / "kivro_link" / "kivro_link.ini")
        << "[global]\ncom_num=1\nsw_hs=true\n\n[ports]\nCOM1=" << pty << "\n";
    // Its own display and platform, whatever the test runs with.
    const std::string log = (dir / "program.log").string();
    program = start_child({KIVROLINK_PATH}, {.env = {"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb",
                                                     "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                                     "KIVRO_STATUS_LOG=" + (dir / "status.log").string()},
                                             .out_file = log,
                                             .err_file = log});
    ASSERT_GT(program, 0);

    device.send("connect 30000");
    ASSERT_TRUE(device.keep_alive_until([&] { return status_seen("Verbindung aktiv"); }, 60s)) << program_output();

    // The PC user: "Extras" by its access key, then Enter on its one entry.
    unsigned long window = 0;
    ASSERT_TRUE(device.keep_alive_until([&] { return (window = wait_for_window(display.name(), kProgramNameAndVersion, 0ms)); },
                                        30s));
    ASSERT_TRUE(give_focus(display.name(), window, 10s));
    ASSERT_TRUE(pc_keyboard.send_keys(std::vector<platform::KeyAction>{{.character = U'x', .alt = true}}));  // Alt+x
    ASSERT_TRUE(device.keep_alive_until([&] { return wait_for_popup(display.name(), true, 0ms); }, 30s))
        << "the menu did not open";
    ASSERT_TRUE(pc_keyboard.send_keys(std::vector<platform::KeyAction>{{.key = platform::NamedKey::Enter}}));
    ASSERT_TRUE(device.keep_alive_until([&] { return wait_for_popup(display.name(), false, 0ms); }, 30s));

    // KivroLink's own window still has the focus: the device's chords are not
    // typed there (thumb + x, Alt+X, would open its "Extras" menu); the device
    // hears one warning for both.
    const auto chords_not_typed = [&](int count) {
        for (int k = 0; k < count; ++k) device.send("key 85 16");
        const int chords = device.sent();
        ASSERT_TRUE(device.keep_alive_until([&] { return device.steps_begun() > chords; }, 60s)) << device.errors();
        EXPECT_FALSE(wait_for_popup(display.name(), true, 2000ms)) << "a chord reached KivroLink's menu";
    };
    chords_not_typed(2);

    // The focus goes to the other program's window and comes back: another
    // warning for the next chord.
    const unsigned long terminal = wait_for_window(display.name(), "kivro-e2e-keys", 10s);
    ASSERT_NE(terminal, 0u);
    ASSERT_TRUE(give_focus(display.name(), terminal, 10s));
    ASSERT_TRUE(give_focus(display.name(), window, 10s));
    chords_not_typed(1);

    // The input focus to the other program's window.
    ASSERT_TRUE(give_focus(display.name(), terminal, 10s));

    // The device: the empty key command hears the mode, then the typing.
    device.send("key 0");
    for (const std::string& line : lines_of(braille_chord_script())) device.send(line);
    device.send("quit");
    device.close_input();

    EXPECT_EQ(target.wait_for_end("\r", 60s), braille_chords_typed());
    EXPECT_EQ(device.wait(60s), 0) << device.errors() << program_output();
    EXPECT_EQ(device.spoken(), (std::vector<std::string>{std::string("spricht: ") + kAnnouncement,
                                                         "spricht: Eingabefokus ist bei kivro link",
                                                         "spricht: Eingabefokus ist bei kivro link",
                                                         "spricht: kivro als P C -Tastatur eingeschaltet"}))
        << device.errors();

    // Ctrl-C ends the program the ordinary way.
    ::kill(program, SIGINT);
    EXPECT_EQ(wait_for_exit(program, 30s), 0) << program_output();
    program = -1;
}

}  // namespace
}  // namespace kivro::test
