#pragma once
// The program's spine: the connection handshake until the device answers, then
// one block after the other from the device, each acknowledged and handed on.
#include <string>

#include "link/serialcomm.h"
#include "link/stop_request.h"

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
    // A key command block arrived and was acknowledged.
    virtual void dispatch_command(const Block& /*key_block*/) {}
    // A document opening block arrived and was acknowledged. 0: stored and the
    // link is in order; anything else ends the connection. Without reception,
    // refuse it.
    virtual int rcv_file(Serialcomm& comm, const Block& opening);
    virtual void focus_current_list() {}
    // The main loop ends because the user quit.
    virtual void store_settings() {}
};

class MainLoop {
public:
    MainLoop(Serialcomm& comm, StopRequest& stop, platform::EventPump& pump, MainLoopHost& host)
        : comm_(comm), stop_(stop), pump_(pump), host_(host) {}

    void handle_block(const Block& block);
    // Runs until quit_flag (then stores the settings) or abort_flag (then not).
    // Returns at once when it is already running.
    void run();
    bool running() const { return running_; }
    // The limit for the device's next block.
    Timeout idle_timeout() const { return idle_timeout_; }

private:
    void receive_loop();

    Serialcomm& comm_;
    StopRequest& stop_;
    platform::EventPump& pump_;
    MainLoopHost& host_;
    Timeout idle_timeout_ = timeout::kIdle;
    bool running_ = false;
};

}  // namespace kivro::link
