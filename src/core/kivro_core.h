#pragma once
// The composition root of the core: one instance for the program, holding the
// options, the channel to the device and every module, and routing what the
// device session receives to them.
#include <functional>
#include <string>

#include "browser/browser.h"
#include "core/device_session.h"
#include "core/platform_bundle.h"
#include "keyboard/brailleingabe.h"
#include "link/byte_line.h"
#include "link/serialcomm.h"
#include "link/stop_request.h"
#include "link/zeitsteuerung.h"
#include "settings/options.h"
#include "speech/sprachausgabe.h"
#include "transfer/datei_empfang.h"
#include "transfer/datei_senden.h"

namespace kivro::core {

class KivroCore : public SessionHost {
public:
    explicit KivroCore(PlatformBundle p);
    KivroCore(const KivroCore&) = delete;
    KivroCore& operator=(const KivroCore&) = delete;

    // Opens the link port with its current number. On failure shows
    // "kein Zugriff auf COM<n>" and returns false; the port stays closed.
    bool open_port();

    // Start-up after the options were loaded: link state, port, start folder.
    void startup();
    // The device session; returns when the program is to end, after storing
    // the settings when the user quit. Not entered twice.
    void run();
    bool session_running() const { return session.running(); }

    // The main window's menu and window actions.
    // Closes the link port, reopens it as port n and makes the session
    // connect anew.
    void choose_port(int n);
    // Switches the braille keyboard mode; the device announces it when it goes
    // on. Returns the new state. While the session runs, the device takes a
    // speech block only inside one of its commands (it leads; a block sent
    // while it idles would cross its keep-alive and break the link), so the
    // announcement then waits for the device's next key command, or for the
    // end of the one that is running.
    bool toggle_braille_input();
    // The folder list's folder becomes the start folder.
    void set_start_folder() { options.startpath = platform.folders.path(); }
    // Quit actions: the session ends and stores the settings.
    void quit() { stop.quit_flag = true; }
    // The window was closed: end at once without storing, port closed.
    void abort();
    // Set by the window: copies its placement into the options before storing.
    std::function<void(settings::Options&)> capture_window_geometry;
    // A key command or a document from the device is being handled (the
    // window's events run inside its waits): what the PC user does in the
    // lists waits until it is finished.
    bool in_device_command() const { return command_depth_ > 0; }

    // SessionHost
    void show_status(const std::string& text) override { speech.show_status(text); }
    void on_connected() override;
    // Kept as the current handshake, shown in the menu and stored at the end
    // like a menu choice.
    void take_device_handshake(bool sw_hs) override { options.sw_hs = sw_hs; }
    void on_port_gone() override;
    void on_port_back() override { show_stand_in(); }
    void on_document_start() override;
    void dispatch_command(const browser::KeyCommand& key) override;
    bool rcv_file(link::Serialcomm& channel, const link::Block& opening) override;

    // The options and the window's placement into the settings store.
    void store_settings();

    PlatformBundle platform;
    settings::Options options;
    link::StopRequest stop;
    bool braille_input_on = false;
    link::Zeitsteuerung zeit;
    link::ByteLine line;
    link::Serialcomm comm;
    DeviceSession session;
    speech::Sprachausgabe speech;
    transfer::DateiEmpfang empfang;
    transfer::DateiSenden senden;
    browser::Browser browser;
    keyboard::Brailleingabe braille_keyboard;

private:
    transfer::TransferContext transfer_context();
    std::string port_name() const { return "COM" + std::to_string(platform.port.port_number()); }
    // Says so when the only USB adapter stands in for the port's missing device.
    void show_stand_in();
    void speak_waiting_announcement();

    int command_depth_ = 0;
    bool announcement_waiting_ = false;
};

}  // namespace kivro::core
