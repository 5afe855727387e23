// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sending to the in-process device: the PC's link, speech and transfer
// modules against a simulated kivro that takes documents, with the files in a
// fresh temporary folder.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link_fixture.h"
#include "recording_platform.h"
#include "sim/device_documents_in.h"
#include "speech/speech_output.h"
#include "transfer/copy_to_device.h"
#include "transfer/kvi_format.h"

namespace kivro::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A fresh folder, removed with everything in it at the end.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "kivro_send_XXXXXX").string();
        path = ::mkdtemp(templ.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path write(const std::string& name, const Bytes& content) const {
        std::ofstream f(path / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        return path / name;
    }
    std::filesystem::path write(const std::string& name, std::string_view content) const {
        return write(name, bytes_of(content));
    }
};

// An information file: signature, header (length field and u), information
// data, marker records.
inline Bytes kvi(std::int32_t length, std::uint16_t u, const Bytes& info_data,
                 const std::vector<std::pair<std::int32_t, std::uint8_t>>& markers, std::uint8_t mode = 0) {
    Bytes out = bytes_of("kivro-Informationsdatei\r\n");
    Bytes header(18, 0);
    transfer::int32_to_bytes(length, header.data());
    header[4] = static_cast<std::uint8_t>(u & 0xFF);
    header[5] = static_cast<std::uint8_t>(u >> 8);
    header[6] = 0x11;  // device fields, handed back unchanged
    header[9] = 0x44;
    header[10] = 24;
    header[11] = 12;
    header[12] = 0xE9;
    header[13] = 0x07;
    header[14] = 7;
    header[15] = 8;
    header[16] = 9;
    header[17] = mode;
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), info_data.begin(), info_data.end());
    for (auto [pos, code] : markers) {
        std::uint8_t rec[5];
        transfer::int32_to_bytes(pos, rec);
        rec[4] = code;
        out.insert(out.end(), rec, rec + 5);
    }
    return out;
}

struct SendFixture : LinkFixture {
    TempFolder folder;
    RecordingFace bars;
    StubFileList files{{}, folder.path.string()};
    speech::SpeechOutput speech{channel};
    transfer::TransferContext context{channel, speech, bars, link_clock, opt, stop};
    transfer::CopyToDevice copier{context, files};
    sim::DocumentsIn kivro;  // the device's side; read it after drain()

    SendFixture() {
        opt.sw_hs = true;
        // The PC has just acknowledged the device's key command.
        channel.assume_connected(true);
    }

    // The device serves `commands` key commands: speech, memory queries and
    // documents, each ended by the PC's ready block. Call before the PC acts.
    // `setup` runs first: handlers it adds see each block before the kivro's.
    void start_device(int commands = 1, std::function<void(sim::Device&)> setup = {}) {
        // A fresh device: the PC has just acknowledged its key command.
        channel.assume_last_was_send(true);
        device(opt.sw_hs, [this, commands, setup](sim::Device& d) {
            if (setup) setup(d);
            kivro.install(d);
            for (int i = 0; i < commands; ++i)
                if (!d.serve_until_ready(600000)) break;
            heard = d.spoken_texts();
        });
    }
    // What the dispatcher does after a command: the ready block, acknowledged.
    void end_command() {
        ASSERT_EQ(
            channel.send_acknowledged(link::control_block(link::kReady), link::timeout::kBlockOut, link::timeout::kAck),
            link::Outcome::Ok);
    }
    void end_and_drain() {
        end_command();
        drain();
    }

    // What the device spoke, texts and numbers; filled when the device ends.
    std::vector<std::string> heard;

    // Copy or save as one command, and yes as the next.
    transfer::CopyRequest request(int mode = 0) {
        const transfer::CopyRequest r = copier.request_copy(mode);
        end_command();
        return r;
    }
    transfer::CopyResult yes(int mode = 0, bool space = false) {
        const transfer::CopyResult r = copier.carry_out_copy(mode, space);
        end_command();
        return r;
    }
    std::vector<bool> marks() const {
        std::vector<bool> m;
        for (int i = 0; i < files.count(); ++i) m.push_back(files.selected(i));
        return m;
    }

    void set_names(std::vector<std::string> names) { files.set_names(std::move(names)); }
    void mark(std::initializer_list<int> entries) {
        for (int i : entries) files.set_selected(i, true);
    }
};

}  // namespace kivro::test
