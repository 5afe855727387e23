/*
 * Runs the session between PC and device. run() repeats the connection handshake while the port is
 * open; once connected, receive_loop() takes the device's blocks one by one and acknowledges each
 * with an ack block, and only a block whose ack went out is passed to handle_block. idle_timeout_
 * is shared between the two: a long-wait block raises it for exactly one receive, and receive_loop
 * then sets it back to kIdle. The stop request ends both loops; on leaving, the conversation ends
 * and the settings are stored unless abort_flag is set.
 */
#include "link/main_loop.h"

namespace kivro::link {

int MainLoopHost::rcv_file(Serialcomm& comm, const Block&) {
    // The default receiver refuses the document and returns 1 when the refusal went out, 2 when it
    // did not; both are nonzero, so handle_block ends the conversation either way.
    return comm.send(control_block(kRefusalReply), timeout::kBlockOut) == Outcome::Ok ? 1 : 2;
}

void MainLoop::handle_block(const Block& block) {
    if (is_control(block, kLongWait)) {
        idle_timeout_ = timeout::kLongWait;
        return;
    }
    if (is_data(block, block_type::kDocumentOpening)) {
        host_.on_document_start();
        if (host_.rcv_file(comm_, block) != 0) comm_.end_conversation();
        return;
    }
    if (is_data(block, block_type::kKeyCommand)) {
        host_.dispatch_command(block);
        // The command is finished: tell the device, which acknowledges.
        comm_.send_acknowledged(control_block(kReady), timeout::kCommandDone, timeout::kAck);
    }
    // A ready block only keeps the link alive; other blocks are ignored.
}

void MainLoop::receive_loop() {
    while (comm_.link_active() && !stop_.stopping()) {
        Block block{};
        const Outcome received = comm_.receive(block, idle_timeout_);
        // A long wait extends only the one receive after it.
        idle_timeout_ = timeout::kIdle;
        // A failed receive handles nothing; whether the loop goes on depends on
        // comm_.link_active() and the stop flags.
        if (received != Outcome::Ok) continue;
        // The ack is sent before the block is handled, so a block whose ack fails is dropped; Quit
        // sets quit_flag, which ends this loop and run's.
        switch (comm_.send(control_block(kAck), timeout::kBlockOut)) {
            case Outcome::Ok: handle_block(block); break;
            case Outcome::Quit: stop_.quit_flag = true; break;
            default: break;
        }
    }
}

void MainLoop::run() {
    // While running_ is set, a nested call returns at once, leaving the outer loop to go on.
    if (running_) return;
    running_ = true;
    idle_timeout_ = timeout::kIdle;
    host_.focus_current_list();
    while (!stop_.stopping()) {
        if (!comm_.port_open()) {
            // With the port closed no handshake is tried; the loop only waits for events and
            // checks the stop flags again.
            pump_.wait_events();
            continue;
        }
        if (comm_.connect_device() == Connection::Connected) {
            host_.on_connected();
            host_.show_status("Verbindung aktiv");
            receive_loop();
        } else if (!stop_.stopping()) {
            host_.show_status("PC wartet");
        }
    }
    comm_.end_conversation();
    if (!stop_.abort_flag) host_.store_settings();
    running_ = false;
}

}  // namespace kivro::link
