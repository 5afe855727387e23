#pragma once
// The program's spine: the connection handshake until the device answers, then
// one block after the other from the device, each acknowledged and handed on.
#include <string>

#include "link/serialcomm.h"

namespace kivro::link {

// What the main loop needs from the rest of the program. Every hook has a safe
// default so the link can run on its own.
class MainLoopHost {
public:
    virtual ~MainLoopHost() = default;
    virtual void show_status(const std::string& /*text*/) {}
    // A connection was made: the browser resets last_command and detail_level.
    virtual void on_connected() {}
    // A document opening block arrived: the browser sets last_command to 1.
    virtual void on_document_start() {}
    // A key command is in rx_block.
    virtual void dispatch_command() {}
    // A document opening block is in rx_block. 0: stored and the link is in
    // order; anything else ends the connection. Without reception, refuse it.
    virtual int rcv_file(Serialcomm& comm);
    virtual void focus_current_list() {}
    // The main loop ends because the user quit.
    virtual void store_settings() {}
};

class MainLoop {
public:
    MainLoop(Serialcomm& comm, MainLoopHost& host) : comm_(comm), host_(host) {}

    // The connection handshake: the number of the step that failed (0 to 4),
    // or 5 when connected.
    int connect_device();
    void handle_block();
    // Runs until quit_flag (then stores the settings) or abort_flag (then not).
    // Returns at once when it is already running.
    void run();
    bool running() const { return running_; }

    static const char* settings_for_baud_code(std::uint8_t code);

private:
    void receive_loop();

    Serialcomm& comm_;
    MainLoopHost& host_;
    bool running_ = false;
};

}  // namespace kivro::link
