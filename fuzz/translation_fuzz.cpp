// SPDX-License-Identifier: GPL-3.0-or-later
// The device's text on its way to the PC and back. Input: one byte of mode
// (bit 0 binary, bit 1 ANSI table), one byte that sets the pieces in which the
// text is counted, then the device byte stream as reception takes it.
//
// Properties, in every mode:
// - the position counter (the length field reception stores) equals the
//   device length of the stored text plus 2 for each marker record;
// - the length counter gives that device length however the text is cut into
//   pieces, and its figure so far never passes it;
// - the stream the PC sends back (the stored text translated, the markers put
//   back) places every marker where its record says and is exactly as long as
//   the counter says;
// - that stream is the one the device's own rules give (sim/stream_back.h):
//   in binary mode without the table the stream itself, but for a 0 that
//   opens no escape pair.
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "sim/stream_back.h"
#include "transfer/device_stream.h"
#include "transfer/device_to_pc.h"
#include "transfer/file_bytes.h"
#include "transfer/kvi_format.h"
#include "transfer/pc_to_device.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using kivro::fuzz::MemoryFile;
namespace transfer = kivro::transfer;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kivro::fuzz::InputReader in(data, size);
    const std::uint8_t mode = in.byte();
    const bool binary = (mode & 1) != 0, ansi = (mode & 2) != 0;
    const std::size_t piece = 1 + in.byte();
    const auto received = in.rest();

    transfer::DeviceToPc conv(binary, ansi);
    Bytes text, records;
    for (std::uint8_t b : received) conv.feed(b, text, records);
    const std::int64_t counter = conv.position();
    FUZZ_CHECK(records.size() % transfer::kMarkerRecordSize == 0);
    const auto markers = static_cast<std::int64_t>(records.size() / transfer::kMarkerRecordSize);

    transfer::DeviceLengthCounter length(binary);
    std::int64_t last_so_far = 0;
    for (std::size_t i = 0; i < text.size(); i += piece) {
        length.feed(text.data() + i, std::min(piece, text.size() - i));
        FUZZ_CHECK(length.so_far() >= last_so_far);
        last_so_far = length.so_far();
    }
    const std::int64_t device_length = length.finish();
    FUZZ_CHECK(last_so_far <= device_length);
    FUZZ_CHECK(counter == device_length + 2 * markers);

    static MemoryFile text_file, marker_file;
    text_file.set(text);
    marker_file.set(records);
    transfer::FileBytes text_in(64), markers_in(64);
    FUZZ_CHECK(text_in.open(text_file.path()));
    FUZZ_CHECK(markers_in.open(marker_file.path()));
    transfer::DeviceStream stream(text_in, &markers_in, binary, ansi);
    Bytes back;
    for (std::uint8_t b; stream.next(b);) back.push_back(b);
    FUZZ_CHECK(stream.markers_ok());
    FUZZ_CHECK(stream.next_marker().position == transfer::Marker::kNone);
    FUZZ_CHECK(static_cast<std::int64_t>(back.size()) == counter);

    const Bytes sent(received.begin(), received.end());
    FUZZ_CHECK(back == kivro::sim::stream_back(sent, binary, ansi));
    return 0;
}
