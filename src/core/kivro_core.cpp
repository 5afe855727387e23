// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/kivro_core.h"

#include "phrases/phrases.h"
#include "settings/settings.h"

namespace kivro::core {

KivroCore::KivroCore(PlatformBundle p)
    : platform_(p),
      link_clock_(p.pump, p.clock),
      line_(p.port, link_clock_, stop_),
      channel_(line_, [this] { return options_.sw_hs ? link::Handshake::Software : link::Handshake::Hardware; }),
      session_(channel_, stop_, p.pump, *this),
      speech_(channel_),
      receiver_(transfer_context(), p.files, p.file_system),
      copy_to_device_(transfer_context(), p.files),
      browser_(speech_, p.events, {p.drives, p.folders, p.files}, options_, braille_input_on_),
      // The keyboard speaks only inside a key command, where the device takes speech.
      braille_keyboard_(p.keys, &p.events, [this](const std::string& text) { speech_.speak_text(text, 0); }) {
    browser_.set_braille_keyboard(&braille_keyboard_);
    browser_.set_copy_commands(&copy_to_device_);
    // The PC user answers the desktop's dialog whenever they like, outside
    // any command of the device.
    braille_keyboard_.announce_answers(braille_input_on_, [this](const std::string& text) { announce(text); });
}

transfer::TransferContext KivroCore::transfer_context() {
    return {channel_, speech_, platform_.events, link_clock_, options_, stop_};
}

bool KivroCore::open_port() {
    const platform::PortOpen result = platform_.port.open();
    if (result == platform::PortOpen::Ok) {
        port_opened();
        return true;
    }
    tell(platform::PortFailed{platform_.port.port_number(), result, platform_.port.last_error_text()});
    return false;
}

void KivroCore::on_port_gone() {
    tell(platform::PortGone{platform_.port.port_number(), platform_.port.comes_back_by_itself()});
}

void KivroCore::port_opened() {
    tell(platform::PortOpened{platform_.port.port_number(), platform_.port.stand_in_device()});
}

void KivroCore::load_settings() {
    stop_.quit_flag = false;
    settings::load_settings(platform_.store, options_);
    run_changes_.apply_to(options_);
    braille_input_on_ = false;
}

void KivroCore::startup() {
    stop_.quit_flag = false;
    braille_input_on_ = false;
    link_clock_.reset_clock();
    line_.ring_reset();
    platform_.port.set_port_number(options_.com_num);
    platform_.port.set_device(options_.port_device);
    platform_.port.set_settings(link::kHandshakeSettings);
    open_port();
    channel_.end_conversation();
    browser_.startup(options_.startpath);
    // Settings that could not be read, or will not be stored: said after the
    // port, whose own failure has its box.
    if (const std::string problem = platform_.store.problem(); !problem.empty())
        tell(platform::SettingsProblem{problem});
}

void KivroCore::run() {
    const CommandGate::Session entry(gate_);
    if (!entry.entered()) return;
    browser_.focus_current_list();
    if (session_.run() == SessionEnd::Quit) store_settings();
}

void KivroCore::on_connected() { browser_.on_connected(); }
void KivroCore::on_document_start() { browser_.on_document_start(); }

void KivroCore::dispatch_command(const browser::KeyCommand& key) {
    const CommandGate::Command command(gate_);
    gate_.talk_now();
    browser_.dispatch_command(key);
    gate_.talk_now();  // asked for while the command ran
}

DocumentReception KivroCore::receive_document(const link::DocumentOpening& opening) {
    const CommandGate::Command command(gate_);
    return receiver_.receive_document(opening) == transfer::ReceiveResult::Stored ? DocumentReception::Stored
                                                                                   : DocumentReception::NotStored;
}

void KivroCore::choose_port(int n) {
    if (platform_.port.is_open()) platform_.port.close();
    options_.com_num = n;
    options_.port_device.clear();
    platform_.port.set_port_number(n);
    platform_.port.set_device({});
    open_port();
    // Whatever stood on the old port is gone.
    channel_.end_conversation();
}

bool KivroCore::toggle_braille_input() {
    braille_input_on_ = !braille_input_on_;
    gate_.drop_talk();
    if (!braille_input_on_) return false;
    // Where the desktop gives no way to type, or first asks the PC user, the
    // device user hears so instead of the announcement.
    braille_keyboard_.mode_switched_on();
    announce(braille_keyboard_.switched_on_phrase());
    return true;
}

void KivroCore::announce(const std::string& text) {
    if (gate_.in_session()) {
        gate_.talk_in_command([this, text] {
            if (!channel_.link_active()) return false;
            speech_.speak_text(text, 0);
            return true;
        });
    } else {
        // Without the session nothing else talks to the device: at once.
        speech_.speak_text(text, 0);
    }
}

void KivroCore::abort() {
    stop_.abort_flag = true;
    platform_.port.close();
}

void KivroCore::store_settings() {
    if (capture_) capture_(options_);
    settings::store_settings(platform_.store, options_, run_changes_);
    if (const std::string problem = platform_.store.problem(); !problem.empty())
        tell(platform::SettingsProblem{problem});
}

}  // namespace kivro::core
