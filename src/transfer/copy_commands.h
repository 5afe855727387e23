// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The transfer to the device as the dispatcher calls it: copy or save with its
// confirmation step, and the file information command.
#include <string>

namespace kivro::transfer {

class CopyCommands {
public:
    virtual ~CopyCommands() = default;
    // Copy (mode 0) or save as fixed file (mode 1): analyse the marked files,
    // ask the device for its memory and ask the user "ja, nein, Abbruch?".
    // 0 asked; 1 nothing to send or too little memory; 2 link failed or quit.
    virtual int request_copy(int mode) = 0;
    // The confirmed transfer of every marked file. `space_flag`: the blank key
    // was held with the command, so each file is announced.
    virtual int carry_out_copy(int mode, bool space_flag) = 0;
    virtual void announce_file_info(const std::string& name) = 0;
};

}  // namespace kivro::transfer
