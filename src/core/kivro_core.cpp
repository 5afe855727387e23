#include "core/kivro_core.h"

#include "settings/settings.h"

namespace kivro::core {

namespace {
constexpr const char* kBrailleInputAnnouncement = "kivro wird nun als Braill eingabe für den P C verwendet";
}  // namespace

KivroCore::KivroCore(PlatformBundle p)
    : platform(p),
      zeit(p.pump, p.clock),
      line(p.port, zeit, stop),
      comm(line, options),
      session(comm, stop, p.pump, *this),
      speech(comm, p.bars),
      empfang(transfer_context(), p.files, p.file_system),
      senden(transfer_context(), p.files),
      browser(speech, p.bars, {p.drives, p.folders, p.files}, options, braille_input_on),
      // The keyboard speaks only inside a key command, where the device takes speech.
      braille_keyboard(
          p.keys, [this](const std::string& text) { show_status(text); },
          [this](const std::string& text) { speech.speak_text(text, 0); }) {
    browser.set_braille_keyboard(&braille_keyboard);
    browser.set_send_commands(&senden);
}

bool KivroCore::open_port() {
    if (platform.port.open() == platform::kPortOk) {
        show_stand_in();
        return true;
    }
    // The box says only that the port failed; the status line says why
    // (no such device, no permission, in use).
    show_status("kein Zugriff auf " + port_name() + ": " + platform.port.last_error_text());
    platform.message_box.show_ok("kein Zugriff auf " + port_name() + "\r\nBitte wählen Sie einen anderen Anschluss!");
    return false;
}

void KivroCore::on_port_gone() { show_status(port_name() + " getrennt – warte auf das Gerät"); }

void KivroCore::show_stand_in() {
    const std::string device = platform.port.stand_in_device();
    if (!device.empty()) show_status(port_name() + " fehlt – verwende " + device);
}

transfer::TransferContext KivroCore::transfer_context() { return {comm, speech, zeit, options, stop}; }

void KivroCore::startup() {
    stop.quit_flag = false;
    braille_input_on = false;
    zeit.reset_clock();
    line.ring_reset();
    platform.port.set_port_number(options.com_num);
    platform.port.set_settings(link::kHandshakeSettings);
    open_port();
    comm.end_conversation();
    browser.startup(options.startpath);
}

void KivroCore::on_connected() { browser.on_connected(); }
void KivroCore::on_document_start() { browser.on_document_start(); }
namespace {
struct CommandScope {
    explicit CommandScope(int& depth) : depth_(depth) { ++depth_; }
    ~CommandScope() { --depth_; }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;
    int& depth_;
};
}  // namespace

void KivroCore::run() {
    if (session.running()) return;
    browser.focus_current_list();
    if (session.run() == SessionEnd::Quit) store_settings();
}

void KivroCore::dispatch_command(const browser::KeyCommand& key) {
    const CommandScope scope(command_depth_);
    speak_waiting_announcement();
    browser.dispatch_command(key);
    speak_waiting_announcement();  // switched on while the command ran
}

void KivroCore::speak_waiting_announcement() {
    if (!announcement_waiting_ || !comm.link_active()) return;
    announcement_waiting_ = false;
    speech.speak_text(kBrailleInputAnnouncement, 0);
}

bool KivroCore::rcv_file(link::Serialcomm&, const link::Block& opening) {
    const CommandScope scope(command_depth_);
    return empfang.rcv_file(opening) == transfer::kRcvStored;
}

void KivroCore::choose_port(int n) {
    if (platform.port.is_open()) platform.port.close();
    options.com_num = n;
    platform.port.set_port_number(n);
    open_port();
    // Whatever stood on the old port is gone.
    comm.end_conversation();
}

bool KivroCore::toggle_braille_input() {
    braille_input_on = !braille_input_on;
    announcement_waiting_ = false;
    if (!braille_input_on) return false;
    braille_keyboard.mode_switched_on();
    // Without the session nothing else talks to the device: at once.
    if (session.running())
        announcement_waiting_ = true;
    else
        speech.speak_text(kBrailleInputAnnouncement, 0);
    return true;
}

void KivroCore::abort() {
    stop.abort_flag = true;
    platform.port.close();
}

void KivroCore::store_settings() {
    if (capture_window_geometry) capture_window_geometry(options);
    settings::store_settings(platform.store, options);
}

}  // namespace kivro::core
