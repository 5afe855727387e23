// SPDX-License-Identifier: GPL-3.0-or-later
// Reception of an arbitrary block sequence from the device. Input: one byte
// of mode (bit 0 binary, bit 1 ANSI table), the 18-byte document header of
// the opening block, then the device's blocks: a kind byte (low two bits 0: a
// control block of the next two bytes; else a data block of the next byte as
// its type and 64 bytes of payload; bit 2 set: its checksum is wrong).
//
// Properties: nothing is written outside the reception's folder, and nothing
// into the folder below it; the files that were there are unchanged;
// afterwards the folder holds, besides them and the two temporary files, one
// new pair N.kvr and N.kvi exactly when receive_document reports the document stored,
// and nothing else; a stored document whose information data all arrived (as
// the header announces it, the high part 0) goes back to the device as a
// document with its markers.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "link/byte_line.h"
#include "link/channel.h"
#include "link/link_clock.h"
#include "real_file_system.h"
#include "recording_platform.h"
#include "scripted_device.h"
#include "sim/device.h"
#include "speech/speech_output.h"
#include "transfer/document_files.h"
#include "transfer/document_receiver.h"
#include "transfer/kvi_format.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using namespace kivro;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> contents(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out[e.path().filename().string()] = e.is_directory() ? std::string("<folder>") : read_text(e.path());
    return out;
}

// What the folder holds before every reception: names a new document may
// want, and a folder of its own.
const std::map<std::string, std::string>& files_before() {
    static const std::map<std::string, std::string> files{
        {"kivro.kvr", "alter Text"}, {"kivro_0.kvi", "keine Informationsdatei"}, {"A.kvr", "A"}, {"A.kvi", ""},
        {"Brief.kvr", "Brief"},
    };
    return files;
}

struct Pc {
    fuzz::ScriptedDevice device;
    settings::Options opt;
    link::StopRequest stop;
    link::LinkClock link_clock{device, device};
    link::ByteLine line{device, link_clock, stop};
    link::Channel channel{line, [] { return link::Handshake::Software; }};
    test::RecordingFace bars;
    speech::SpeechOutput speech{channel};
    fs::path root = fuzz::make_scratch_folder();
    fs::path folder = root / "in";
    test::StubFileList files{{}, folder.string()};
    transfer::DocumentReceiver reception{
        {channel, speech, bars, link_clock, opt, stop}, files, test::real_file_system()};
    transfer::DocumentFiles docs{{link_clock, opt, stop}, [] {}, 4096};

    Pc() { std::ofstream(root / "draussen.txt") << "draussen"; }

    void prepare_folder() {
        fs::remove_all(folder);
        fs::create_directories(folder / "unten");
        for (const auto& [name, text] : files_before()) std::ofstream(folder / name) << text;
        bars.history.clear();
        bars.events.clear();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Pc pc;
    fuzz::InputReader in(data, size);
    const std::uint8_t mode = in.byte();
    pc.opt.switch_binary = (mode & 1) != 0;
    pc.opt.switch_ansi = (mode & 2) != 0;
    link::Block opening{};
    opening[1] = link::block_type::kDocumentOpening;
    const auto header = in.take(transfer::kHeaderSize);
    std::copy(header.begin(), header.end(), opening.begin() + 2);

    std::vector<Bytes> blocks;
    std::size_t info_blocks = 0;  // information blocks before the first text block
    bool text_begun = false;
    while (!in.empty() && blocks.size() < 64) {
        const std::uint8_t kind = in.byte();
        Bytes b;
        if ((kind & 3) == 0) {
            b = {in.byte(), in.byte()};
        } else {
            b.assign(68, 0);
            b[1] = in.byte();
            const auto payload = in.take(64);
            std::copy(payload.begin(), payload.end(), b.begin() + 2);
            const std::uint16_t crc = sim::crc16(b.data(), 66);
            b[66] = static_cast<std::uint8_t>(crc >> 8);
            b[67] = static_cast<std::uint8_t>(crc ^ ((kind & 4) ? 0x5A : 0));
        }
        const bool info = b.size() == 68 && b[1] == link::block_type::kInfo;
        if (!text_begun && info) ++info_blocks;
        text_begun = text_begun || !info;
        blocks.push_back(std::move(b));
    }

    pc.prepare_folder();
    pc.device.start(blocks);
    pc.line.ring_reset();
    pc.channel.assume_connected(true);
    const transfer::ReceiveResult result = pc.reception.receive_document(link::decode_opening(opening));

    // Outside the folder, and in the folder below it, nothing changed.
    const auto outside = contents(pc.root);
    FUZZ_CHECK(outside.size() == 2 && outside.count("in") == 1 && outside.at("draussen.txt") == "draussen");
    FUZZ_CHECK(fs::is_empty(pc.folder / "unten"));

    auto after = contents(pc.folder);
    for (const auto& [name, text] : files_before()) {
        FUZZ_CHECK(after.count(name) == 1 && after.at(name) == text);
        after.erase(name);
    }
    after.erase("unten");
    after.erase(std::string(transfer::kTempText));
    after.erase(std::string(transfer::kTempInfo));
    if (result != transfer::ReceiveResult::Stored) {
        FUZZ_CHECK(after.empty());
        return 0;
    }
    FUZZ_CHECK(after.size() == 2);
    const std::string info_name = after.begin()->first, text_name = std::next(after.begin())->first;
    const std::string base = text_name.substr(0, text_name.size() - 4);
    FUZZ_CHECK(text_name == base + ".kvr" && info_name == base + ".kvi");

    // Sent back, it is a document again (an empty text goes as a plain file).
    const std::size_t info_size = 8u * (opening[7] * 32u + opening[6]);
    if (opening[7] != 0 || info_blocks * 64 < info_size) return 0;
    pc.docs.restart_wait_note();
    const transfer::FileCheck check = pc.docs.check_file(pc.folder / text_name);
    if (after.at(text_name).empty()) {
        FUZZ_CHECK(check.kind == transfer::FileKind::Plain);
    } else {
        FUZZ_CHECK(check.kind == transfer::FileKind::Document);
        const std::string& kvi = after.at(info_name);
        FUZZ_CHECK(check.size == transfer::bytes_to_int32(reinterpret_cast<const std::uint8_t*>(kvi.data()) +
                                                          transfer::kKviHeaderOffset));
    }
    return 0;
}
