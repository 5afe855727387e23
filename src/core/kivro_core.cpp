#include "core/kivro_core.h"

#include "settings/settings.h"

namespace kivro::core {

KivroCore::KivroCore(PlatformBundle p)
    : platform(p),
      zeit(p.pump, p.clock),
      comm(p.port, zeit, options, state),
      loop(comm, *this),
      speech(comm, p.bars),
      empfang(comm, speech, p.files),
      senden(speech, p.files),
      browser(speech, p.bars, {p.drives, p.folders, p.files}, options, braille_input_on),
      braille_keyboard(p.keys, [this](const std::string& text) { show_status(text); }) {
    platform.ticks.set_tick_handler([this] { zeit.on_tick(); });
    browser.set_braille_keyboard(&braille_keyboard);
    browser.set_send_commands(&senden);
}

bool KivroCore::open_port() {
    if (platform.port.open() == platform::kPortOk) return true;
    // The box says only that the port failed; the status line says why
    // (no such device, no permission, in use).
    show_status("kein Zugriff auf COM" + std::to_string(platform.port.port_number()) + ": " +
                platform.port.last_error_text());
    platform.message_box.show_ok("kein Zugriff auf COM" + std::to_string(platform.port.port_number()) +
                                 "\r\nBitte wählen Sie einen anderen Anschluss!");
    return false;
}

void KivroCore::startup() {
    state.quit_flag = false;
    braille_input_on = false;
    zeit.reset_clock();
    comm.ring_reset();
    platform.port.set_port_number(options.com_num);
    platform.port.set_settings("9600,N,8,1");
    open_port();
    state.baud_code = 11;
    state.link_active = false;
    state.idle_timeout = 2000;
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

void KivroCore::dispatch_command() {
    const CommandScope scope(command_depth_);
    browser.dispatch_command(comm.rx_block);
}

int KivroCore::rcv_file(link::Serialcomm&) {
    const CommandScope scope(command_depth_);
    return empfang.rcv_file();
}
void KivroCore::focus_current_list() { browser.focus_current_list(); }

void KivroCore::choose_port(int n) {
    if (platform.port.is_open()) platform.port.close();
    options.com_num = n;
    platform.port.set_port_number(n);
    open_port();
    state.link_active = false;
}

bool KivroCore::toggle_braille_input() {
    if (!braille_input_on) speech.speak_text("kivro wird nun als Braill eingabe für den P C verwendet", 0);
    braille_input_on = !braille_input_on;
    return braille_input_on;
}

void KivroCore::abort() {
    state.abort_flag = true;
    platform.port.close();
}

void KivroCore::store_settings() {
    if (capture_window_geometry) capture_window_geometry(options);
    settings::store_settings(platform.store, options);
}

}  // namespace kivro::core
