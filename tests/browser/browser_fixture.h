// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole core against the in-process device, with the real file-system
// lists over temporary folders: two volumes, "c" and "d", the session starting
// in c/Daten. A session is a list of chords, each with what the device must
// hear in answer.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "fake_world_core.h"
#include "platform/fs/mounts.h"
#include "sim/chords.h"
#include "sim/device.h"
#include "sim/fake_world.h"
#include "recording_platform.h"
#include "temp_tree.h"

namespace kivro::test {

// The typed-selection box and the focus, as the window would show them.
struct RecordingView : platform::BrowserView {
    void show_typed_selection(const std::string& text) override { box = text; }
    void set_focus(platform::ListFocus list) override { focus = list; }
    std::string box = "(never shown)";
    std::optional<platform::ListFocus> focus;  // never given
};

// What the device heard, compactly: a text at level 0 as it is, at other
// levels "text@level", a number "#value".
inline std::string heard_text(const sim::Spoken& s) {
    if (s.kind == sim::Spoken::Kind::Number) return "#" + std::to_string(s.number);
    return s.level == 0 ? s.text : s.text + "@" + std::to_string(s.level);
}

struct Key {
    std::string chord;
    std::vector<std::string> heard;
    // Runs just before the chord is pressed (on the device's turn: the PC waits).
    std::function<void()> before = {};
};

struct BrowserFixture : ::testing::Test, FakeWorldCore {
    TempTree tree;
    platform::fs::FixedVolumeSource volumes;
    RecordingView view;

    BrowserFixture() {
        tree.add({"c/Daten/Anna", "c/Daten/anton", "c/Daten/Berta", "c/Daten/Bruno", "c/Daten/Carl",
                  "c/Daten/Alt/", "c/Daten/Briefe/", "c/Daten/.versteckt",
                  "c/Briefe/Antwort.kvr", "c/Briefe/brief 2.TXT", "c/Briefe/Notiz.KVR", "c/Briefe/info.kvi",
                  "d/lied.kvr", "d/Musik/"});
        volumes.list = {tree.path("c"), tree.path("d")};
    }
    ~BrowserFixture() override { world.rethrow_device_error(); }

    // Builds the lists and the core and runs the start-up in `start` (a path
    // below the tree).
    void start(const std::string& start = "c/Daten") {
        build_core(volumes, tree.path(start));
        core->browser().set_view(&view);
        core->startup();
    }

    // One connection: the chords in order; each must be heard as given.
    void session(const std::vector<Key>& keys) {
        if (!core) start();
        std::vector<std::vector<std::string>> got(keys.size());
        std::vector<bool> ok(keys.size(), false);
        bool connected = false;
        world.run_device([&](sim::DeviceLink& l) {
            sim::Device d(l);
            d.sw_hs = true;
            connected = d.accept_connection(10000);
            if (!connected) return;
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (keys[i].before) keys[i].before();
                const std::size_t mark = d.spoken.size();
                ok[i] = sim::press(d, keys[i].chord);
                for (std::size_t k = mark; k < d.spoken.size(); ++k) got[i].push_back(heard_text(d.spoken[k]));
                if (!ok[i]) return;
            }
        });
        core->clear_quit();
        world.on_device_finished([this] { core->quit(); });
        core->run();
        world.rethrow_device_error();
        ASSERT_TRUE(connected);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_TRUE(ok[i]) << "key " << i << " (" << keys[i].chord << ") broke the link";
            EXPECT_EQ(got[i], keys[i].heard) << "key " << i << " (" << keys[i].chord << ")";
        }
    }

    browser::Browser& browser() { return core->browser(); }
    std::string selection_line() const { return bars.text(faces::Bar::Lower, 1); }
    std::string path_line() const { return bars.text(faces::Bar::Upper, 1); }
};

// Chords of the commands, by what they do.
namespace chord {
inline const std::string greet = "none";
inline const std::string next = "dot6";
inline const std::string previous = "dot3";
inline const std::string next_group = "thumb+dots45";
inline const std::string previous_group = "thumb+dots12";
inline const std::string page_down = "thumb+dots56";
inline const std::string page_up = "thumb+dots23";
inline const std::string announce = "dots36";
inline const std::string enter = "thumb";  // applies the typed selection when there is one
inline const std::string folder = "thumb+v";
inline const std::string toggle_mark = "thumb+dots36";
inline const std::string mark_all = "thumb+dots123456";
inline const std::string copy = "thumb+k";
inline const std::string save = "thumb+s";
inline const std::string yes = "thumb+j";
inline const std::string no = "thumb+n";
inline const std::string cancel = "thumb+a";
inline const std::string file_info = "thumb+d";
inline const std::string status = "thumb+dots26";
inline const std::string version = "thumb+V";
inline const std::string erase = "thumb+dots17";
}  // namespace chord

}  // namespace kivro::test
