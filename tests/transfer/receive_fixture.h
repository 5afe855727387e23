// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reception through the in-process device: the device sends a document, the
// PC takes the opening block as the main loop does (receive, acknowledge) and
// hands it to receive_document, which stores it in a fresh folder.
#include <gtest/gtest.h>

#include <functional>

#include "link_fixture.h"
#include "real_file_system.h"
#include "recording_platform.h"
#include "sim/device_documents_out.h"
#include "speech/speech_output.h"
#include "temp_dir.h"
#include "transfer/document_receiver.h"
#include "transfer/kvi_format.h"

namespace kivro::test {

// A face that can act when it is told something, e.g. let the user browse on.
class HookedFace : public RecordingFace {
public:
    void tell(const platform::SessionEvent& event) override {
        RecordingFace::tell(event);
        if (on_event) on_event(event);
    }
    std::function<void(const platform::SessionEvent&)> on_event;
};

struct ReceiveFixture : LinkFixture {
    HookedFace bars;
    speech::SpeechOutput speech{channel};
    TempDir dir;
    StubFileList files{{}, dir.path};
    transfer::DocumentReceiver receiver{{channel, speech, bars, link_clock, opt, stop}, files, real_file_system()};
    sim::DocumentSendResult sent;

    ReceiveFixture() { opt.sw_hs = true; }

    // The device sends `doc` (its body may be replaced by `device_body`); the
    // result is receive_document's, or empty when the opening block did not get through.
    std::optional<transfer::ReceiveResult> receive(const sim::OutgoingDocument& doc) {
        return receive_with([doc](sim::Device& d) { return sim::send_document(d, doc); });
    }
    std::optional<transfer::ReceiveResult> receive_with(std::function<sim::DocumentSendResult(sim::Device&)> body) {
        // Whatever an earlier exchange left on the wire is gone.
        world.clear_device_input();
        line.ring_reset();
        device(opt.sw_hs, [this, body](sim::Device& d) { sent = body(d); });
        // As after the connection handshake: the PC sent last, the device received.
        channel.assume_connected(opt.sw_hs);
        link::Message message;
        if (channel.receive(message, link::timeout::kIdle) != link::Outcome::Ok) return std::nullopt;
        if (channel.send(link::encode(link::Acknowledgement{}), link::timeout::kBlockOut) != link::Outcome::Ok)
            return std::nullopt;
        const auto* opening = std::get_if<link::DocumentOpening>(&message);
        if (opening == nullptr) return std::nullopt;
        const transfer::ReceiveResult r = receiver.receive_document(*opening);
        drain();
        return r;
    }

    std::vector<std::string> statuses() const { return bars.statuses(); }
};

inline sim::OutgoingDocument document_of(const Bytes& stream) {
    sim::OutgoingDocument doc;
    doc.text = sim::stream_from_bytes(stream);
    return doc;
}

inline sim::OutgoingDocument document_of_text(const std::string& utf8, const std::vector<sim::MarkerAt>& markers = {}) {
    return document_of(sim::device_stream_from_text(utf8, markers).bytes);
}

// The parts of an information file.
struct KviParts {
    std::string signature;
    Bytes header;
    std::int32_t length = 0;
    Bytes info;
    Bytes markers;
};
inline KviParts split_kvi(const Bytes& kvi, std::size_t info_size) {
    KviParts p;
    if (kvi.size() < transfer::kKviInfoOffset + info_size) return p;
    p.signature.assign(kvi.begin(), kvi.begin() + 25);
    p.header.assign(kvi.begin() + 25, kvi.begin() + 43);
    p.length = transfer::bytes_to_int32(p.header.data());
    p.info.assign(kvi.begin() + 43, kvi.begin() + 43 + static_cast<std::ptrdiff_t>(info_size));
    p.markers.assign(kvi.begin() + 43 + static_cast<std::ptrdiff_t>(info_size), kvi.end());
    return p;
}

inline Bytes marker_record(std::int32_t pos, std::uint8_t code) {
    Bytes r(5);
    transfer::int32_to_bytes(pos, r.data());
    r[4] = code;
    return r;
}

}  // namespace kivro::test
