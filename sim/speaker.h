// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Says the device's texts with espeak-ng, as the device's own speech output
// would: aloud, or into one WAV file. Each call returns when the text has been
// spoken (or written), so the device's second acknowledgement ("finished
// speaking") waits for it.
#include <cstdint>
#include <string>
#include <utility>

namespace kivro::sim {

class Speaker {
public:
    explicit Speaker(std::string voice = "de") : voice_(std::move(voice)) {}

    // From now on the texts go into `wav_file`, one after the other in one
    // recording, instead of to the sound device.
    void write_to(std::string wav_file) { wav_file_ = std::move(wav_file); }

    // Speaks `text`; after the first failure (no espeak-ng, no sound device,
    // a file that cannot be written) it says once on standard error why and
    // stays silent from then on.
    void say(const std::string& text);
    bool working() const { return working_; }

private:
    // Runs espeak-ng on `text` (into the WAV file `wav` unless empty); its exit code
    // (-1 when it could not be started) and what it wrote on standard error.
    int run_espeak(const std::string& text, const std::string& wav, std::string& complaint);
    bool append_recording(const std::string& part);
    void give_up(const std::string& why, const char* hint = "");

    std::string voice_;
    std::string wav_file_;
    std::uint32_t wav_data_bytes_ = 0;  // sound data in wav_file_ so far
    bool working_ = true;
};

}  // namespace kivro::sim
