// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The transfer to the device as the dispatcher calls it: copy or save with its
// confirmation step, and the file information command.
#include <cstdint>
#include <string>

namespace kivro::transfer {

// How the request for a copy or save ended.
enum class CopyRequest : std::uint8_t {
    Asked,        // the user was asked "ja, nein, Abbruch?"
    NotPossible,  // nothing to send or too little memory; the user was told
    Broken,       // the link failed or the user quit
};

// How the confirmed copy or save ended, whatever happened to the single files.
enum class CopyResult : std::uint8_t {
    Done,
    Broken,  // the fixed memory could not be reorganised; the link is marked lost
};

class CopyCommands {
public:
    virtual ~CopyCommands() = default;
    // Copy (mode 0) or save as fixed file (mode 1): analyse the marked files,
    // ask the device for its memory and ask the user "ja, nein, Abbruch?".
    virtual CopyRequest request_copy(int mode) = 0;
    // The confirmed transfer of every marked file. `space_flag`: the blank key
    // was held with the command, so each file is announced.
    virtual CopyResult carry_out_copy(int mode, bool space_flag) = 0;
    virtual void announce_file_info(const std::string& name) = 0;
};

}  // namespace kivro::transfer
