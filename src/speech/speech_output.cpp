// SPDX-License-Identifier: GPL-3.0-or-later
#include "speech/speech_output.h"

#include <vector>

#include "charset/ansi_convert.h"
#include "charset/cp1252.h"
#include "link/messages.h"
#include "phrases/phrases.h"

namespace kivro::speech {

void SpeechOutput::speak_text(std::string_view text, int level) {
    // Each Windows-1252 byte maps to one device byte, so the block holds as many bytes as the
    // converted text.
    const std::string cp = charset::utf8_to_cp1252(text);
    std::vector<std::uint8_t> device_text;
    device_text.reserve(cp.size());
    for (const char c : cp) device_text.push_back(charset::ansi_to_device(static_cast<std::uint8_t>(c)));
    send_speech_block(link::encode(link::SpeechText{device_text, level}));
}

void SpeechOutput::speak_number(std::int32_t value, std::uint8_t b) {
    send_speech_block(link::encode(link::SpokenNumber{value, b}));
}

// The second wait happens only when the device took the block; otherwise the end of speech is not
// awaited.
void SpeechOutput::send_speech_block(const link::Block& block) {
    // Taken by the device, then spoken.
    if (channel_.send_acknowledged(block, link::timeout::kBlockOut, link::timeout::kSpeechTaken) == link::Outcome::Ok)
        channel_.await_ack(link::timeout::kSpeechSpoken);
}

void SpeechOutput::speak_file_count(std::int32_t n) {
    if (n == 0) {
        speak_text(phrases::kNoFile, 0);
    } else if (n == 1) {
        speak_text(phrases::kOneFile, 0);
    } else {
        // Counts of two and more are spoken as the number followed by the plural phrase.
        speak_number(n, 0);
        speak_text(phrases::kFiles, 0);
    }
}

void SpeechOutput::parse_text(std::string_view text, int level) {
    // Levels 2 and up are spoken as given, without lowering the case.
    if (level >= 2) {
        speak_text(text, level);
        return;
    }
    // Names are split where the device's own letters end, so work on the
    // Windows-1252 bytes that is_letter knows.
    const std::string cp = charset::cp1252_lower(charset::utf8_to_cp1252(text));
    // Level 1 and negative levels speak the whole lowercased name at their own level.
    if (level != 0) {
        speak_text(charset::cp1252_to_utf8(cp), level);
        return;
    }
    std::size_t run_start = 0;
    // Runs of letters go out at level 0, and each other character except a space goes out alone at
    // level 1. For example, "ab-c d" gives "ab", "-" and "c" in the loop, then "d" after it.
    for (std::size_t i = 0; i < cp.size(); ++i) {
        const auto code = static_cast<std::uint8_t>(cp[i]);
        if (charset::is_letter(code)) continue;
        if (i > run_start) speak_text(charset::cp1252_to_utf8(cp.substr(run_start, i - run_start)), 0);
        if (code != ' ') speak_text(charset::cp1252_to_utf8(cp.substr(i, 1)), 1);
        run_start = i + 1;
    }
    if (cp.size() > run_start) speak_text(charset::cp1252_to_utf8(cp.substr(run_start)), 0);
}

std::string last_path_part(std::string_view path, std::string_view separators) {
    const auto p = path.find_last_of(separators);
    // With no separator the whole path comes back, e.g. "name.txt", and an empty path stays empty.
    if (p == std::string_view::npos) return std::string(path);
    // A root ("/", "C:\") names itself; "C:\Daten\" ends in an empty part.
    const bool only_one = path.find_first_of(separators) == p;
    if (only_one && p + 1 == path.size()) return std::string(path);
    return std::string(path.substr(p + 1));
}

}  // namespace kivro::speech
