// SPDX-License-Identifier: GPL-3.0-or-later
// The kivro-sim program as a person uses it: its help, commands typed on
// standard input with long pauses between them, and its texts said aloud.
// The real kivrolink program is the PC.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "phrases/phrases.h"
#include "program_session.h"
#include "sim/chords.h"
#include "sim/script.h"

namespace kivro::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kVersionText = phrases::version_phrase();

using SimulatorProgram = ProgramSession;

TEST_F(SimulatorProgram, HelpExplainsEveryCommandAndChordOnStandardOutput) {
    const std::string out = (dir / "out").string(), err = (dir / "err").string();
    sim = start_child({KIVRO_SIM_PATH, "-h"}, {.out_file = out, .err_file = err});
    ASSERT_EQ(wait_for_sim(20s), 0);
    const std::string help = read_text(out);
    EXPECT_EQ(read_text(err), "");
    const sim::CommandTable table = sim::standard_commands();
    for (const std::string& name : table.names()) {
        EXPECT_NE(help.find(table.find(name)->usage), std::string::npos) << name;
        EXPECT_NE(sim::command_help(name), "") << name << " is not explained";
        EXPECT_NE(help.find(sim::command_help(name)), std::string::npos) << name;
    }
    for (const sim::CommandChord& c : sim::command_chords()) {
        EXPECT_NE(help.find(c.name), std::string::npos) << c.name;
        EXPECT_NE(help.find(c.on_the_pc), std::string::npos) << c.name;
    }
    EXPECT_NE(help.find("--speak"), std::string::npos);

    // A wrong option: the usage goes to standard error, exit code 2.
    fs::remove(out);
    sim = start_child({KIVRO_SIM_PATH, "--no-such-option"}, {.out_file = out, .err_file = err});
    EXPECT_EQ(wait_for_sim(20s), 2);
    EXPECT_EQ(read_text(out), "");
}

// While it waits for the next line the device keeps the link alive, far
// beyond the PC's receive limit of about 4 s.
TEST_F(SimulatorProgram, APauseBetweenTypedCommandsKeepsTheLinkUp) {
    const std::string pty = start_sim({"-"});
    ASSERT_EQ(pty.rfind("/dev/", 0), 0u) << read_text(dir / "sim.out");
    write_settings_for(pty);
    start_program(dir.string());
    write_to_sim("connect 30000\n");
    ASSERT_TRUE(wait_for_status("Verbindung aktiv", 1));

    std::this_thread::sleep_for(10s);
    write_to_sim("chord thumb+V\nexpect \"" + kVersionText + "\"\nquit\n");
    EXPECT_EQ(wait_for_sim(60s), 0);
    EXPECT_EQ(status_count("PC wartet"), 0u) << read_text(dir / "status.log");
    EXPECT_EQ(status_count("Verbindung aktiv"), 1u);
    EXPECT_EQ(interrupt_program(), 0);
    EXPECT_EQ(program_said(), std::vector<std::string>{"kivrolink: Verbindung aktiv"});
}

// --speak hands each text to espeak-ng with the German voice, in the order the
// device received them; here a stand-in espeak-ng writes down what it got.
TEST_F(SimulatorProgram, SpeakSaysEveryTextWithTheGermanVoice) {
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "espeak-ng") << "#!/bin/sh\nprintf '%s|' \"$@\" >> '" << (dir / "spoken").string()
                                     << "'\necho >> '" << (dir / "spoken").string() << "'\n";
    fs::permissions(bin / "espeak-ng", fs::perms::owner_all);
    std::ofstream(dir / "device.kvs") << "connect 30000\nchord thumb+V\nexpect \"" << kVersionText
                                      << "\"\nexpect \"..Einstellungen. com \"\nexpect-number 1\nquit\n";
    const std::string path = bin.string() + ":" + std::getenv("PATH");
    const std::string pty = start_sim({"--speak", (dir / "device.kvs").string()}, {"PATH=" + path});
    ASSERT_EQ(pty.rfind("/dev/", 0), 0u) << read_text(dir / "sim.out");
    write_settings_for(pty);
    start_program(dir.string());
    EXPECT_EQ(wait_for_sim(60s), 0);
    const std::vector<std::string> said = lines_of(read_text(dir / "spoken"));
    ASSERT_GE(said.size(), 5u) << read_text(dir / "spoken");
    EXPECT_EQ(said[0], std::string("-v|de|--|") + kVersionText + "|");
    EXPECT_EQ(said[1], "-v|de|--|..Einstellungen. com |");
    EXPECT_EQ(said[2], "-v|de|--|1|");
    // The terminal still shows every text.
    EXPECT_NE(read_text(dir / "sim.out").find(std::string("spricht: ") + kVersionText), std::string::npos);
    EXPECT_EQ(count_of(read_text(dir / "sim.out"), "spricht"), said.size());
}

// A stand-in espeak-ng as on a machine without sound: aloud it only
// complains (and ends with 0, as the real one does); with -w it writes a WAV
// file whose sound data are the text's bytes.
void write_soundless_espeak(const fs::path& bin) {
    fs::create_directories(bin);
    std::ofstream(bin / "espeak-ng") << R"SH(#!/bin/sh
if [ "$3" = -w ]; then
  n=$(printf %s "$6" | wc -c)
  le() { v=$1; for _ in 1 2 3 4; do printf "\\$(printf %03o $((v % 256)))"; v=$((v / 256)); done; }
  { printf RIFF; le $((n + 36)); printf 'WAVEfmt '; le 16; printf '\001\000\001\000'; le 22050; le 44100
    printf '\002\000\020\000'; printf data; le "$n"; printf %s "$6"; } > "$4"
else
  echo "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'" >&2
  echo "ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default" >&2
fi
)SH";
    fs::permissions(bin / "espeak-ng", fs::perms::owner_all);
}

std::uint32_t le32_at(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b.at(at + i));
    return v;
}

// Without a sound device the simulator says so once and goes on showing the
// texts; --speak-to puts every text into one WAV file, in order.
TEST_F(SimulatorProgram, WithoutSoundItSaysSoOnceAndSpeakToWritesOneWavFile) {
    write_soundless_espeak(dir / "bin");
    const std::string path = (dir / "bin").string() + ":" + std::getenv("PATH");
    std::ofstream(dir / "device.kvs") << "connect 30000\nchord thumb+V\nexpect \"" << kVersionText
                                      << "\"\nexpect \"..Einstellungen. com \"\nexpect-number 1\nquit\n";
    for (const bool to_file : {false, true}) {
        SCOPED_TRACE(to_file ? "--speak-to" : "--speak");
        const fs::path wav = dir / "said.wav";
        std::vector<std::string> args{"--speak"};
        if (to_file) args = {"--speak-to", wav.string()};
        args.push_back((dir / "device.kvs").string());
        fs::remove(dir / "sim.out");
        const std::string pty = start_sim(args, {"PATH=" + path});
        ASSERT_EQ(pty.rfind("/dev/", 0), 0u) << read_text(dir / "sim.out");
        write_settings_for(pty);
        start_program(dir.string());
        EXPECT_EQ(wait_for_sim(60s), 0);
        EXPECT_EQ(interrupt_program(), 0);
        const std::string err = read_text(dir / "sim.out");  // standard output and error
        if (!to_file) {
            EXPECT_EQ(count_of(err, "kivro-sim: no sound device found (espeak-ng: ALSA lib pcm.c:2666:"
                                    "(snd_pcm_open_noupdate) Unknown PCM default); the texts are only shown "
                                    "(--speak-to FILE.wav writes them into a file)"),
                      1u)
                << err;
            EXPECT_EQ(count_of(err, "ALSA lib"), 1u) << "only in that one line: " << err;
            EXPECT_NE(read_text(dir / "sim.out").find("spricht: " + kVersionText), std::string::npos);
            continue;
        }
        EXPECT_EQ(err.find("kivro-sim:"), std::string::npos) << err;
        const std::string w = read_text(wav);
        const std::string texts = kVersionText + "..Einstellungen. com " + "1";
        ASSERT_GE(w.size(), 44u);
        EXPECT_EQ(w.substr(44, texts.size()), texts);
        EXPECT_EQ(le32_at(w, 40), w.size() - 44) << "data chunk";
        EXPECT_EQ(le32_at(w, 4), w.size() - 8) << "RIFF chunk";
        EXPECT_FALSE(fs::exists(wav.string() + ".part"));
    }
}

}  // namespace
}  // namespace kivro::test
