// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Re-entry while the device's command runs.
//
// The program has one thread, and every wait (for a byte, for the device's
// answer, while a long file is scanned) lets the window's event processing
// run. So in the middle of a key command or a document reception a click in
// the lists, a menu action or a timer runs, and could reach into the lists the
// command works in, or talk to the device between two of its blocks. Three
// rules make that safe; the gate holds all of them:
//
// - The session is entered once. The window may try again (it is activated
//   anew when the user returns from the help window); that returns at once.
// - What the PC user does in the lists is held back while a command runs and
//   carried out, in order, as soon as it has ended.
// - The device takes a speech block only inside one of its key commands (it
//   leads: a block sent while it idles would cross its keep-alive). Talk that
//   the menu asks for outside waits for the next command, or for the end of
//   the one that is running.
#include <cstddef>
#include <deque>
#include <functional>

namespace kivro::core {

class CommandGate {
public:
    // The session runs while a Session lives; `entered()` is false for a
    // second, nested entry, which must return at once.
    class Session {
    public:
        explicit Session(CommandGate& gate) : gate_(gate), entered_(!gate.in_session_) { gate_.in_session_ = true; }
        ~Session() {
            if (entered_) gate_.in_session_ = false;
        }
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;
        bool entered() const { return entered_; }

    private:
        CommandGate& gate_;
        bool entered_;
    };

    // A device command runs while a Command lives. When the outermost one
    // ends, the user's held actions are carried out.
    class Command {
    public:
        explicit Command(CommandGate& gate) : gate_(gate) { ++gate_.depth_; }
        ~Command() {
            if (--gate_.depth_ == 0) gate_.run_held();
        }
        Command(const Command&) = delete;
        Command& operator=(const Command&) = delete;

    private:
        CommandGate& gate_;
    };

    bool in_session() const { return in_session_; }
    bool in_command() const { return depth_ > 0; }
    // No command runs and no action waits for one.
    bool idle() const { return depth_ == 0 && held_.empty(); }

    // Carries out `action` now when the gate is idle, else after the running
    // command (and after what was held before it).
    void run_or_hold(std::function<void()> action) {
        if (idle()) {
            action();
            return;
        }
        // Outside a command only while the held ones are being carried out:
        // this one follows them.
        held_.push_back(std::move(action));
    }
    std::size_t held() const { return held_.size(); }

    // Talk to the device that waits for a key command: `talk` returns false
    // when it cannot talk yet (no link) and then keeps waiting. One at a time;
    // a new one replaces the one waiting.
    void talk_in_command(std::function<bool()> talk) { talk_ = std::move(talk); }
    void drop_talk() { talk_ = nullptr; }
    bool talk_waiting() const { return static_cast<bool>(talk_); }
    // Called by a key command at its start and at its end.
    void talk_now() {
        if (!talk_) return;
        // Taken out first: the talk runs the event processing, and the menu
        // may ask for (or drop) talk meanwhile.
        std::function<bool()> talk = std::move(talk_);
        talk_ = nullptr;
        if (!talk() && !talk_) talk_ = std::move(talk);
    }

private:
    void run_held() {
        while (!held_.empty() && depth_ == 0) {
            const std::function<void()> action = std::move(held_.front());
            held_.pop_front();
            action();
        }
    }

    bool in_session_ = false;
    int depth_ = 0;
    std::deque<std::function<void()>> held_;
    std::function<bool()> talk_;
};

}  // namespace kivro::core
