#pragma once
// A stand-in for the command dispatcher: every key command is answered with
// one spoken text (with an umlaut, so the character tables take part) and, when
// further keys were held, their flags as a number.
#include <string>
#include <vector>

#include "link/main_loop.h"
#include "speech/sprachausgabe.h"
#include "recording_platform.h"

namespace kivro::test {

struct SpeakingHost : link::MainLoopHost {
    explicit SpeakingHost(link::Serialcomm& comm) : speech(comm, bars) {}

    static std::string answer(int code) { return "Taste " + std::to_string(code) + " gedrückt"; }

    void show_status(const std::string& t) override { statuses.push_back(t); }
    void on_connected() override { ++connected; }
    void dispatch_command(const link::Block& rx) override {
        keys.push_back(rx[2]);
        speech.speak_text(answer(rx[2]), 0);
        if (rx[3] != 0) speech.speak_number(rx[3], 0);
    }
    bool saw_status(const std::string& s) const {
        for (const auto& t : statuses)
            if (t == s) return true;
        return false;
    }

    RecordingStatusBars bars;
    speech::Sprachausgabe speech;
    std::vector<std::string> statuses;
    std::vector<int> keys;
    int connected = 0;
};

}  // namespace kivro::test
