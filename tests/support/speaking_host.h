// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stand-in for the command dispatcher: every key command is answered with
// one spoken text (with an umlaut, so the character tables take part) and, when
// further keys were held, their flags as a number.
#include <string>
#include <vector>

#include "core/device_session.h"
#include "faces/panel_texts.h"
#include "speech/speech_output.h"

namespace kivro::test {

struct SpeakingHost : core::SessionHost {
    explicit SpeakingHost(link::Channel& channel) : speech(channel) {}

    static std::string answer(int code) { return "Taste " + std::to_string(code) + " gedrückt"; }

    void tell(const platform::SessionEvent& e) override { statuses.push_back(faces::status_text(e).value_or("")); }
    void on_connected() override { ++connected; }
    void dispatch_command(const browser::KeyCommand& key) override {
        keys.push_back(key.code);
        speech.speak_text(answer(key.code), 0);
        if (key.flags != 0) speech.speak_number(key.flags, 0);
    }
    bool saw_status(const std::string& s) const {
        for (const auto& t : statuses)
            if (t == s) return true;
        return false;
    }

    speech::SpeechOutput speech;
    std::vector<std::string> statuses;
    std::vector<int> keys;
    int connected = 0;
};

}  // namespace kivro::test
