// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the device gets back when a document it sent to the PC is copied back,
// worked out from the rules of the device stream alone (for tests, fuzzing
// and the fault soak, to hold the program's translations against):
// - escape pairs come back as they went; a 0 that opens no pair (another 0
//   follows it, or the stream ends) is dropped;
// - in text mode a CR is one line end and a VT two, and each two line ends in
//   a row come back as one VT in the place of the first (markers between them
//   do not part them, a literal 0 does);
// - with the ANSI table every other byte comes back as the two character
//   tables make it.
#include <cstdint>
#include <utility>
#include <vector>

namespace kivro::sim {

std::vector<std::uint8_t> stream_back(const std::vector<std::uint8_t>& sent, bool binary, bool ansi);

// The markers of a device stream: (position of the pair's 0, code).
std::vector<std::pair<std::int32_t, std::uint8_t>> markers_in(const std::vector<std::uint8_t>& stream);

}  // namespace kivro::sim
