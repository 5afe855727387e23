// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The documents of the fault soak and what the program must make of them,
// worked out from the rules of the file layout alone: the text file and the
// information file a received document must give (the stream that must
// arrive when it goes back to the device is sim::stream_back).
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sim/device_documents_out.h"

namespace kivro::soak {

using Bytes = std::vector<std::uint8_t>;

struct SoakDocument {
    std::string name;         // the first line, and so the base file name
    sim::DeviceStream stream; // as the device sends it
    Bytes info;               // information data
    sim::OutgoingDocument outgoing() const;
};

// A document named `name` with a random body: letters, umlauts, blanks, line
// and paragraph ends, literal zeros, markers anywhere, information data of
// 0 to 3 blocks of 8 bytes. Its text makes 1 to 6 text blocks.
SoakDocument random_document(const std::string& name, std::mt19937& rng);

// The text file and the information file the PC must store for `doc` (text
// mode, ANSI table).
Bytes expected_text_file(const SoakDocument& doc);
Bytes expected_info_file(const SoakDocument& doc);

}  // namespace kivro::soak
