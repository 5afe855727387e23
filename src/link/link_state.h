#pragma once
#include <cstdint>

namespace kivro::link {

// The link and main-loop state: one instance for the program.
struct LinkState {
    bool quit_flag = false;     // set by the user's quit actions; ends every wait
    bool abort_flag = false;    // the window was closed: end at once, store nothing
    bool link_active = false;   // a connection with the device stands
    std::int32_t idle_timeout = 2000;
    std::uint8_t baud_code = 11;

    bool stopping() const { return quit_flag || abort_flag; }
};

}  // namespace kivro::link
