// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The composition root of the core: one instance for the program, holding the
// options, the channel to the device and every module, and routing what the
// device session receives to them.
#include <functional>
#include <string>

#include "browser/browser.h"
#include "core/command_gate.h"
#include "core/device_session.h"
#include "core/platform_bundle.h"
#include "keyboard/braille_input.h"
#include "link/byte_line.h"
#include "link/channel.h"
#include "link/link_clock.h"
#include "link/stop_request.h"
#include "settings/options.h"
#include "settings/run_changes.h"
#include "speech/speech_output.h"
#include "transfer/copy_to_device.h"
#include "transfer/document_receiver.h"

namespace kivro::core {

class KivroCore : public SessionHost {
public:
    explicit KivroCore(PlatformBundle p);
    KivroCore(const KivroCore&) = delete;
    KivroCore& operator=(const KivroCore&) = delete;

    // --- Start and end ---------------------------------------------------------
    // Options given for this run only: applied at every load, never stored.
    void set_run_changes(settings::RunChanges changes) { run_changes_ = std::move(changes); }
    // The window's load: no quit pending, the options from the settings store,
    // the braille keyboard off.
    void load_settings();
    // Start-up after the options were loaded: link state, port, start folder.
    void startup();
    // The device session; returns when the program is to end, after storing
    // the settings when the user quit. Entered once (see CommandGate).
    void run();
    bool session_running() const { return gate_.in_session(); }
    // Quit actions: the session ends and stores the settings.
    void quit() { stop_.quit_flag = true; }
    // The window was closed: end at once without storing, port closed.
    void abort();
    // A quit that has been carried out is forgotten, so the session can run
    // again.
    void clear_quit() { stop_.quit_flag = false; }
    const link::StopRequest& stop_request() const { return stop_; }

    // --- Options and the menu ---------------------------------------------------
    const settings::Options& options() const { return options_; }
    // Every option at once (the program reads them afresh where it uses them).
    void set_options(const settings::Options& o) { options_ = o; }
    void set_software_handshake(bool on) { options_.sw_hs = on; }
    void set_char_table(settings::CharTable table) { options_.set_char_table(table); }
    void set_binary_mode(bool on) { options_.switch_binary = on; }
    // The folder list's folder becomes the start folder.
    void set_start_folder() { options_.startpath = platform_.folders.path(); }
    // Opens the link port with its current number. On failure tells the face
    // why and returns false; the port stays closed (or waits for its device,
    // and tells the face when it opens).
    bool open_port();
    bool port_open() const { return platform_.port.is_open(); }
    // Closes the link port, reopens it as port n (with the device that number
    // names) and makes the session connect anew.
    void choose_port(int n);
    bool braille_input_on() const { return braille_input_on_; }
    // Switches the braille keyboard mode; the device announces it when it goes
    // on (inside its next command while the session runs), or says that it
    // cannot type where the desktop gives no way to. Returns the new state.
    bool toggle_braille_input();
    // Switches the mode without the device's announcement, as at start.
    void set_braille_input(bool on) { braille_input_on_ = on; }
    void set_convert_documents(bool on) { options_.convert_documents = on; }
    // Documents go to the device as their text through converters run as
    // child processes; without this call they go as they are.
    void use_child_processes(platform::ChildRunner& runner) { copy_to_device_.use_child_processes(runner); }
    // Set by the window: copies its placement into the options before storing.
    void set_geometry_capture(std::function<void(settings::Options&)> capture) { capture_ = std::move(capture); }
    // The options and the window's placement into the settings store.
    void store_settings();
    bool link_active() const { return channel_.link_active(); }

    // --- The window's lists -------------------------------------------------------
    PlatformBundle& platform() { return platform_; }
    void set_view(platform::BrowserView* view) { browser_.set_view(view); }
    // The PC user chose another drive in the drive list: its current folder
    // is opened.
    void drive_changed() { browser_.drive_changed(); }
    // The PC user opened a folder: the file list follows.
    void folder_changed() { browser_.folder_changed(); }
    // Enter in the folder list opens its current entry.
    void folder_enter() { browser_.folder_key_press(13); }
    // What the PC user does while a device command runs waits for its end.
    CommandGate& gate() { return gate_; }
    bool in_device_command() const { return gate_.in_command(); }

    // --- SessionHost ------------------------------------------------------------------
    // Also for the window's own lists: what could not be done there.
    void tell(const platform::SessionEvent& event) override { platform_.events.tell(event); }
    void on_connected() override;
    // Kept as the current handshake, shown in the menu and stored at the end
    // like a menu choice.
    void take_device_handshake(bool sw_hs) override { options_.sw_hs = sw_hs; }
    void on_port_gone() override;
    void on_port_back() override { port_opened(); }
    void on_document_start() override;
    void dispatch_command(const browser::KeyCommand& key) override;
    DocumentReception receive_document(const link::DocumentOpening& opening) override;

    // --- For tests: the modules themselves ----------------------------------------
    browser::Browser& browser() { return browser_; }
    link::Channel& channel() { return channel_; }

private:
    transfer::TransferContext transfer_context();
    // Says `text` to the device inside its next key command while the session
    // runs (a newer announcement replaces one still waiting), else at once.
    void announce(const std::string& text);
    // Tells the face that the port is open, perhaps through the only USB
    // adapter standing in for its missing device.
    void port_opened();

    PlatformBundle platform_;
    settings::Options options_;
    settings::RunChanges run_changes_;
    link::StopRequest stop_;
    bool braille_input_on_ = false;
    std::function<void(settings::Options&)> capture_;
    CommandGate gate_;
    link::LinkClock link_clock_;
    link::ByteLine line_;
    link::Channel channel_;
    DeviceSession session_;
    speech::SpeechOutput speech_;
    transfer::DocumentReceiver receiver_;
    transfer::CopyToDevice copy_to_device_;
    browser::Browser browser_;
    keyboard::BrailleInput braille_keyboard_;
};

}  // namespace kivro::core
