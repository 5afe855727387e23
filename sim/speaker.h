// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Says the device's texts aloud with espeak-ng, as the device's own speech
// output would. Each call returns when the text has been spoken, so the
// device's second acknowledgement ("finished speaking") waits for it.
#include <string>
#include <utility>

namespace kivro::sim {

class Speaker {
public:
    explicit Speaker(std::string voice = "de") : voice_(std::move(voice)) {}

    // Speaks `text`; after the first failure (no espeak-ng, no sound) it says
    // once on standard error why and stays silent from then on.
    void say(const std::string& text);
    bool working() const { return working_; }

private:
    std::string voice_;
    bool working_ = true;
};

}  // namespace kivro::sim
