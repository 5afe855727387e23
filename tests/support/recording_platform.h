// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// In-memory stand-ins for the window's facilities, for core tests.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "faces/panel_texts.h"
#include "platform/key_injector.h"
#include "platform/list_controls.h"
#include "platform/session_events.h"
#include "platform/settings_store.h"

namespace kivro::test {

// The core's events, recorded, and the window's panels as they would show
// them (the words of faces/panel_texts.h).
class RecordingFace : public platform::SessionEvents {
public:
    void tell(const platform::SessionEvent& event) override {
        events.push_back(event);
        if (const std::optional<faces::PanelText> shown = faces::panel_text(event)) {
            panels[{shown->bar, shown->panel}] = shown->text;
            history.push_back(shown->text);
        }
    }
    std::string text(faces::Bar bar, int panel) const {
        auto it = panels.find({bar, panel});
        return it == panels.end() ? std::string() : it->second;
    }
    // "Status: ..." panel of the lower bar.
    std::string status() const { return text(faces::Bar::Lower, 3); }
    // The status line's texts in order, without "Status: "; only those of
    // events of the kinds given, when any are.
    template <class... Kinds>
    std::vector<std::string> statuses() const {
        std::vector<std::string> out;
        for (const platform::SessionEvent& e : events) {
            if (sizeof...(Kinds) > 0 && !(std::holds_alternative<Kinds>(e) || ...)) continue;
            if (std::optional<std::string> status = faces::status_text(e)) out.push_back(*status);
        }
        return out;
    }
    std::vector<platform::SessionEvent> events;
    std::map<std::pair<faces::Bar, int>, std::string> panels;
    std::vector<std::string> history;
};

class MemorySettingsStore : public platform::SettingsStore {
public:
    std::string get(const std::string& section, const std::string& key,
                    const std::string& default_value) const override {
        auto it = values.find(section + "/" + key);
        return it == values.end() ? default_value : it->second;
    }
    void set(const std::string& section, const std::string& key, const std::string& value) override {
        values[section + "/" + key] = value;
    }
    void sync() override {}
    std::map<std::string, std::string> values;
};

// The PC user's leave as a desktop keeps it that asks in a dialog (the
// RemoteDesktop portal); the test answers for the PC user. Needed only once
// a test sets `state` to Unasked.
class LeaveDialog {
public:
    bool types() const { return state == platform::Leave::NotNeeded || state == platform::Leave::Given; }
    // Why it does not type yet, as the portal's way says it.
    std::string reason() const {
        switch (state) {
            case platform::Leave::Unasked: return ended ? "Freigabe am PC beendet" : "Freigabe am PC noch nicht erfragt";
            case platform::Leave::Awaited: return "Freigabe am PC steht aus";
            case platform::Leave::Refused: return "Freigabe am PC abgelehnt";
            default: return {};
        }
    }
    void ask(std::function<void()> answered) {
        if (state != platform::Leave::Unasked && state != platform::Leave::Refused) return;
        ++asked;
        state = platform::Leave::Awaited;
        answered_ = std::move(answered);
    }
    // The PC user answers in the dialog.
    void answer(bool yes) {
        state = yes ? platform::Leave::Given : platform::Leave::Refused;
        if (auto told = std::exchange(answered_, nullptr)) told();
    }
    // The PC user ends it in the desktop's own controls.
    void end() {
        state = platform::Leave::Unasked;
        ended = true;
    }
    platform::Leave state = platform::Leave::NotNeeded;
    int asked = 0;
    bool ended = false;

private:
    std::function<void()> answered_;
};

// A key injection that records what it is asked to type; it works until a
// test gives it a reason not to, or asks the PC user first once the test
// sets its dialog to Unasked.
class RecordingKeyInjector : public platform::KeyInjector {
public:
    bool available() const override { return reason.empty() && dialog.types(); }
    std::string unavailable_reason() const override { return reason.empty() ? dialog.reason() : reason; }
    std::string way_of_typing() const override { return "Aufzeichnung"; }
    bool send_keys(std::span<const platform::KeyAction> actions) override {
        typed.emplace_back(actions.begin(), actions.end());
        return available();
    }
    platform::Leave leave() const override { return reason.empty() ? dialog.state : platform::Leave::NotNeeded; }
    void ask_for_leave(std::function<void()> answered) override { dialog.ask(std::move(answered)); }
    std::vector<std::vector<platform::KeyAction>> typed;
    std::string reason;
    LeaveDialog dialog;
};

// A file list over a fixed set of names (no folder behind it).
class StubFileList : public platform::FileList {
public:
    explicit StubFileList(std::vector<std::string> names = {}, std::string folder = "/tmp")
        : names_(std::move(names)), marks_(names_.size(), false), folder_(std::move(folder)) {}
    void set_observer(std::function<void()>) override {}
    std::string path() const override { return folder_; }
    bool set_path(const std::string& p) override {
        folder_ = p;
        return true;
    }
    std::string pattern() const override { return pattern_; }
    bool set_pattern(const std::string& m) override {
        pattern_ = m;
        return true;
    }
    int count() const override { return static_cast<int>(names_.size()); }
    std::string item(int i) const override { return i >= 0 && i < count() ? names_[i] : std::string(); }
    int index() const override { return index_; }
    void set_index(int i) override { index_ = i; }
    bool selected(int i) const override { return i >= 0 && i < count() && marks_[i]; }
    void set_selected(int i, bool on) override {
        if (i >= 0 && i < count()) marks_[i] = on;
    }
    void refresh() override { ++refreshes; }
    void set_names(std::vector<std::string> n) {
        names_ = std::move(n);
        marks_.assign(names_.size(), false);
        index_ = 0;
    }
    int refreshes = 0;

private:
    std::vector<std::string> names_;
    std::vector<bool> marks_;
    std::string folder_;
    std::string pattern_ = "*.*";
    int index_ = 0;
};

}  // namespace kivro::test
