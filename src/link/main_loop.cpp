#include "link/main_loop.h"

namespace kivro::link {

int MainLoopHost::rcv_file(Serialcomm& comm) {
    set_control(comm.tx_block, kRefusalReply);
    return comm.block_send(comm.tx_block, 500) == kBlockOk ? 1 : 2;
}

const char* MainLoop::settings_for_baud_code(std::uint8_t code) {
    switch (code) {
        case 8: return "19200,N,8,1";
        case 11: return "115200,N,8,1";
        default: return "9600,N,8,1";
    }
}

int MainLoop::connect_device() {
    LinkState& st = comm_.state();
    auto& port = comm_.port();
    port.set_settings("9600,N,8,1");
    comm_.ring_reset();

    comm_.send_byte(165);
    if (comm_.get_byte(1000) != 165) return 0;

    const std::uint8_t handshake = comm_.options().sw_hs ? 167 : 166;
    comm_.send_byte(handshake);
    if (comm_.get_byte(1000) != handshake) return 1;

    comm_.send_byte(st.baud_code);
    if (comm_.get_byte(1000) != st.baud_code) return 2;

    port.set_settings(settings_for_baud_code(st.baud_code));

    comm_.zeit().wait_seconds(0.05);
    comm_.send_byte(kReadyByte);
    comm_.last_was_send = false;
    comm_.rx_block[0] = 0;
    comm_.rx_block[1] = 0;

    if (comm_.block_rcv(comm_.rx_block, 1000) != kBlockOk || !is_control(comm_.rx_block, kReady)) return 3;

    set_control(comm_.tx_block, kReady);
    if (comm_.block_send(comm_.tx_block, 1500) != kBlockOk) return 4;
    return 5;
}

void MainLoop::handle_block() {
    LinkState& st = comm_.state();
    const Block& rx = comm_.rx_block;
    if (is_control(rx, kReady)) return;
    if (is_control(rx, kLongWait)) {
        st.idle_timeout = 20000;
        return;
    }
    if (rx[0] != 0) return;
    if (rx[1] == 1) {
        host_.on_document_start();
        if (host_.rcv_file(comm_) != 0) st.link_active = false;
        return;
    }
    if (rx[1] == 11) {
        host_.dispatch_command();
        // The command is finished: tell the device, which acknowledges.
        set_control(comm_.tx_block, kReady);
        bool ok = comm_.block_send(comm_.tx_block, 1000) == kBlockOk;
        ok = ok && comm_.block_rcv(comm_.rx_block, 500) == kBlockOk && is_control(comm_.rx_block, kAck);
        if (!ok) st.link_active = false;
    }
}

void MainLoop::receive_loop() {
    LinkState& st = comm_.state();
    while (st.link_active && !st.stopping()) {
        const int r = comm_.block_rcv(comm_.rx_block, st.idle_timeout);
        if (st.idle_timeout > 2000) st.idle_timeout = 2000;
        if (r != kBlockOk) {
            st.link_active = false;
            continue;
        }
        set_control(comm_.tx_block, kAck);
        switch (comm_.block_send(comm_.tx_block, 500)) {
            case kBlockOk: handle_block(); break;
            case kBlockTimeout: st.link_active = false; break;
            default: st.quit_flag = true; break;
        }
    }
}

void MainLoop::run() {
    if (running_) return;
    running_ = true;
    LinkState& st = comm_.state();
    host_.focus_current_list();
    while (!st.stopping()) {
        if (!comm_.port().is_open()) {
            comm_.zeit().pump().wait_events();
            continue;
        }
        if (connect_device() == 5) {
            st.link_active = true;
            host_.on_connected();
            host_.show_status("Verbindung aktiv");
            receive_loop();
        } else if (!st.stopping()) {
            host_.show_status("PC wartet");
        }
    }
    st.link_active = false;
    if (!st.abort_flag) host_.store_settings();
    running_ = false;
}

}  // namespace kivro::link
