// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device speaks for the PC: a text or a number goes out in one data block,
// and the device acknowledges it twice, on receipt and when it has finished
// speaking. Texts are UTF-8 here and reach the device in its own code.
#include <cstdint>
#include <string>
#include <string_view>

#include "link/channel.h"

namespace kivro::speech {

class SpeechOutput {
public:
    explicit SpeechOutput(link::Channel& channel) : channel_(channel) {}

    void speak_text(std::string_view text, int level);
    void speak_number(std::int32_t value, std::uint8_t b);
    // The link is lost when the device does not take the block or does not
    // report the end of speech in time; the caller goes on regardless.
    void send_speech_block(const link::Block& block);

    // Wide enough for any folder: a count past 32767 is spoken as it is.
    void speak_file_count(std::int32_t n);
    // A name as words and single characters (level 0), or whole (levels 1, 2).
    void parse_text(std::string_view text, int level);

private:
    link::Channel& channel_;
};

// The separators of a path on this system.
inline constexpr std::string_view kPathSeparators = "/";

// The text after the last path separator; a root ("/" or "C:\") or an empty
// path stays whole.
std::string last_path_part(std::string_view path, std::string_view separators = kPathSeparators);

}  // namespace kivro::speech
