// SPDX-License-Identifier: GPL-3.0-or-later
#include "soak_documents.h"

#include "charset/ansi_convert.h"
#include "sim/stream_back.h"

namespace kivro::soak {

namespace {
// CR ends a line and VT ends a paragraph in the device stream; expected_text_file maps them to one
// and two CR LF pairs respectively.
constexpr std::uint8_t kCR = 0x0D, kLF = 0x0A, kVT = 0x0B;  // device line and paragraph ends
}  // namespace

sim::OutgoingDocument SoakDocument::outgoing() const {
    sim::OutgoingDocument d;
    d.text = sim::stream_from_bytes(stream.bytes);
    d.info = info;
    // b4 counts the 8-byte information blocks, so 24 bytes of info give 3.
    d.b4 = static_cast<std::uint8_t>(info.size() / 8);
    d.header[8] = 0x5A;  // a device field, to be handed back unchanged
    return d;
}

SoakDocument random_document(const std::string& name, std::mt19937& rng) {
    using namespace std::string_literals;
    static const std::string pieces[] = {"Brief "s, "an "s, "Müller"s, "Grüße"s, "\r"s,     "\v"s,
                                         "\r\r"s,   "1234"s, ","s,      " "s,     "Straße"s, "\r\v"s, "\0"s};
    // The name plus CR forms the first line, which random_document never touches with markers.
    std::string text = name + "\r";
    // The target length is 0 to 359. If the name line already reaches it, the body stays empty.
    const std::size_t length = rng() % 360;
    while (text.size() < length) text += pieces[rng() % std::size(pieces)];
    std::vector<sim::MarkerAt> markers;
    for (std::size_t m = rng() % 5; m > 0; --m)
        markers.push_back({name.size() + 1 + rng() % (text.size() - name.size()), static_cast<std::uint8_t>(2 + rng() % 254)});
    SoakDocument doc;
    doc.name = name;
    doc.stream = sim::device_stream_from_text(text, markers);
    // The info data is 0, 8, 16 or 24 random bytes.
    doc.info.resize(8 * (rng() % 4));
    for (auto& b : doc.info) b = static_cast<std::uint8_t>(rng());
    return doc;
}

Bytes expected_text_file(const SoakDocument& doc) {
    const Bytes& s = doc.stream.bytes;
    Bytes out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A zero starts a two-byte escape. Zero then 1 gives a literal zero, and zero then any
        // other byte is a marker, which the text file drops.
        if (s[i] == 0) {
            if (s[++i] == 1) out.push_back(0);
        } else if (s[i] == kCR) {
            out.insert(out.end(), {kCR, kLF});
        } else if (s[i] == kVT) {
            // A paragraph end gives an empty line, which takes two CR LF pairs.
            out.insert(out.end(), {kCR, kLF, kCR, kLF});
        } else {
            out.push_back(charset::device_to_ansi(s[i]));
        }
    }
    return out;
}

Bytes expected_info_file(const SoakDocument& doc) {
    const std::string signature = "kivro-Informationsdatei\r\n";
    Bytes out(signature.begin(), signature.end());
    const sim::OutgoingDocument o = doc.outgoing();
    // The header length and marker positions come from the stream as it would go back to the
    // device, not from the received stream.
    const Bytes back = sim::stream_back(doc.stream.bytes, false, true);
    Bytes header(o.header.begin(), o.header.end());
    const auto length = static_cast<std::uint32_t>(back.size());
    // The length is written little-endian, so 300 becomes 2C 01 00 00. Bytes 6 onward, including
    // the 0x5A at 8, stay as outgoing() sets them.
    for (int k = 0; k < 4; ++k) header[k] = static_cast<std::uint8_t>(length >> (8 * k));
    header[4] = o.b4;
    header[5] = o.b5;
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), doc.info.begin(), doc.info.end());
    // Each marker is written as a 4-byte little-endian position followed by its code byte.
    for (const auto& [position, code] : sim::markers_in(back)) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(position) >> (8 * k)));
        out.push_back(code);
    }
    return out;
}

}  // namespace kivro::soak
