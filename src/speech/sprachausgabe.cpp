/*
 * Speaks texts and numbers on the device by filling a zeroed block by hand: byte 1 takes a kind
 * code and the payload starts at byte 2. send_speech_block then waits for two acknowledging blocks
 * and clears link_active in the Serialcomm state when any step fails. parse_text hands the name on
 * whole, and show_status writes to panel 3 of the lower status bar.
 */
#include "speech/sprachausgabe.h"

#include "charset/ansi_convert.h"
#include "charset/cp1252.h"

namespace kivro::speech {

Sprachausgabe::Sprachausgabe(link::Serialcomm& comm, platform::StatusBars& bars) : comm_(comm), bars_(bars) {}

void Sprachausgabe::speak_text(std::string_view text, int level) {
    link::Block block{};
    // Levels 0 to 3 give 6 to 9, and any higher level also gives 9.
    block[1] = static_cast<std::uint8_t>(level < 4 ? 6 + level : 9);
    const std::string cp = charset::utf8_to_cp1252(text);
    // Texts longer than 64 Windows-1252 bytes are cut off; the rest of the block stays zero.
    for (std::size_t i = 0; i < cp.size() && i < 64; ++i)
        block[2 + i] = charset::ansi_to_device(static_cast<std::uint8_t>(cp[i]));
    send_speech_block(block);
}

void Sprachausgabe::speak_number(std::int32_t value, std::uint8_t b) {
    link::Block block{};
    block[1] = 15;
    const auto u = static_cast<std::uint32_t>(value);
    // Little-endian: 300 gives 2C 01 00 00 in bytes 2 to 5, and -1 gives FF FF FF FF.
    for (int k = 0; k < 4; ++k) block[2 + k] = static_cast<std::uint8_t>(u >> (8 * k));
    block[6] = b;
    send_speech_block(block);
}

void Sprachausgabe::send_speech_block(link::Block& block) {
    link::Block answer{};
    // The && chain stops at the first failure, so the later waits are skipped.
    bool ok = comm_.block_send(block, 500) == link::kBlockOk;
    // Taken by the device...
    ok = ok && comm_.block_rcv(answer, 1000) == link::kBlockOk && link::is_control(answer, link::kAck);
    // ...and spoken.
    ok = ok && comm_.block_rcv(answer, 20000) == link::kBlockOk && link::is_control(answer, link::kAck);
    if (!ok) comm_.state().link_active = false;
}

void Sprachausgabe::speak_file_count(std::int16_t n) {
    if (n == 0) {
        speak_text("keine datei", 0);
    } else if (n == 1) {
        speak_text("eine datei", 0);
    } else {
        speak_number(n, 0);
        speak_text("Dateien", 0);
    }
}

void Sprachausgabe::parse_text(std::string_view text, int level) {
    // Speech-module owner: words and single characters (see is_letter).
    speak_text(text, level);
}

void Sprachausgabe::show_status(std::string_view text) {
    bars_.set_panel_text(platform::Bar::Lower, 3, "Status: " + std::string(text));
}

// Only '/' separates: "/" stays whole, while "/home/x/" gives an empty part.
std::string last_path_part(std::string_view path) {
    const auto p = path.find_last_of('/');
    if (p == std::string_view::npos) return std::string(path);
    if (p + 1 == path.size() && path.find('/') == p) return std::string(path);
    return std::string(path.substr(p + 1));
}

}  // namespace kivro::speech
