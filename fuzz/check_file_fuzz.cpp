// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis of a PC file before it goes to the device, on an arbitrary
// text file d.kvr and information file d.kvi. Input: one byte of flags, the
// text's length (16 bits), the text, then the information file.
//   flags bit 0: binary mode; bit 1: ANSI table; bit 2: the information file
//   begins with its signature; bit 3: its length field is made to agree with
//   the text and the records; bit 4: there is no information file; bit 5:
//   UTF-8 table.
//
// Properties: the kind and size are the ones the file layout gives, worked out
// here on their own (a converted text is read as UTF-8 when it is well-formed
// UTF-8 with a byte above 127; a document is a text with a signed information file whose
// information data is all there, whose length field is the text's device length
// plus 2 for each marker record, and whose markers all land on a boundary
// between text characters in ascending order); and a document sends exactly
// its size, with every marker where its record says.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "fuzz_check.h"
#include "link/link_clock.h"
#include "quiet_platform.h"
#include "transfer/device_stream.h"
#include "transfer/document_files.h"
#include "transfer/kvi_format.h"
#include "transfer/pc_to_device.h"
#include "utf8_check.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace transfer = kivro::transfer;
using transfer::FileKind;

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(f.good());
}

// The text's device characters (1 or 2 bytes each).
std::vector<Bytes> characters_of(const std::filesystem::path& text, bool binary, bool ansi, bool utf8) {
    transfer::FileBytes in(256);
    FUZZ_CHECK(in.open(text));
    transfer::PcToDevice t(in, binary, ansi, utf8);
    std::vector<Bytes> out;
    std::uint8_t b[2];
    while (const int n = t.next(b)) out.emplace_back(b, b + n);
    return out;
}

// The stream with the markers put in, or nothing when one cannot be placed.
std::optional<Bytes> merged(const std::vector<Bytes>& chars, const Bytes& kvi, std::size_t records_at) {
    Bytes out;
    std::size_t next = 0;
    for (std::size_t r = records_at; r + transfer::kMarkerRecordSize <= kvi.size(); r += transfer::kMarkerRecordSize) {
        const std::int64_t position = transfer::bytes_to_int32(&kvi[r]);
        const std::uint8_t code = kvi[r + 4];
        if (code < 2) return std::nullopt;
        while (static_cast<std::int64_t>(out.size()) < position && next < chars.size())
            out.insert(out.end(), chars[next].begin(), chars[next].end()), ++next;
        if (static_cast<std::int64_t>(out.size()) != position) return std::nullopt;
        out.push_back(0);
        out.push_back(code);
    }
    for (; next < chars.size(); ++next) out.insert(out.end(), chars[next].begin(), chars[next].end());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kivro::fuzz::QuietPump pump;
    static kivro::fuzz::NoonClock clock;
    static kivro::link::LinkClock link_clock{pump, clock};
    static kivro::settings::Options options;
    static const kivro::link::StopRequest stop;
    static transfer::DocumentFiles docs{{link_clock, options, stop}, [] {}, 4096};
    static const std::filesystem::path folder = kivro::fuzz::make_scratch_folder();
    const std::filesystem::path text_path = folder / "d.kvr", info_path = folder / "d.kvi";

    kivro::fuzz::InputReader in(data, size);
    const std::uint8_t flags = in.byte();
    const bool binary = (flags & 1) != 0, ansi = (flags & 2) != 0, utf8_table = (flags & 32) != 0;
    const auto text_part = in.take(in.u16());
    const Bytes text(text_part.begin(), text_part.end());
    Bytes kvi;
    if (flags & 4) kvi.assign(transfer::kKviSignature.begin(), transfer::kKviSignature.end());
    const auto rest = in.rest();
    kvi.insert(kvi.end(), rest.begin(), rest.end());
    const bool with_info = (flags & 16) == 0;

    write_file(text_path, text);
    const bool converts = ansi || utf8_table;
    const std::string_view text_view(reinterpret_cast<const char*>(text.data()), text.size());
    const bool utf8 = converts && kivro::fuzz::is_utf8(text_view, true) &&
                      std::any_of(text.begin(), text.end(), [](std::uint8_t b) { return b >= 0x80; });
    const std::vector<Bytes> chars = characters_of(text_path, binary, converts, utf8);
    std::int64_t device_length = 0;
    for (const Bytes& c : chars) device_length += static_cast<std::int64_t>(c.size());

    // What the layout says the file is.
    const std::size_t header = transfer::kKviHeaderOffset;
    const bool signed_info = with_info && kvi.size() >= transfer::kKviInfoOffset &&
                             std::memcmp(kvi.data(), transfer::kKviSignature.data(), header) == 0;
    std::size_t records_at = 0;
    std::int64_t records = -1;  // -1: information data cut short
    if (signed_info) {
        // The information value from the header's bytes 4 (b4) and 5 (b5), read here on the fuzzer's own.
        const std::size_t u = kvi[header + 4] + 256u * kvi[header + 5];
        records_at = transfer::kKviInfoOffset + 8 * u;
        if (kvi.size() >= records_at)
            records = static_cast<std::int64_t>((kvi.size() - records_at) / transfer::kMarkerRecordSize);
        if ((flags & 8) && records >= 0)
            transfer::int32_to_bytes(static_cast<std::int32_t>(device_length + 2 * records), &kvi[header]);
    }
    std::filesystem::remove(info_path);
    if (with_info) write_file(info_path, kvi);

    options.switch_binary = binary;
    options.switch_ansi = ansi;
    options.switch_utf8 = utf8_table;
    docs.restart_wait_note();
    const transfer::FileCheck got = docs.check_file(text_path);

    FUZZ_CHECK(!got.too_large);
    // A well-formed UTF-8 text goes byte by byte only as a document whose
    // length field was counted for that reading.
    if (got.utf8 != utf8) {
        FUZZ_CHECK(utf8 && got.kind == FileKind::Document && signed_info && records >= 0);
        std::int64_t byte_length = 0;
        for (const Bytes& c : characters_of(text_path, binary, converts, false))
            byte_length += static_cast<std::int64_t>(c.size());
        FUZZ_CHECK(transfer::bytes_to_int32(&kvi[header]) == byte_length + 2 * records);
        FUZZ_CHECK(got.size == byte_length + 2 * records);
        return 0;
    }
    if (text.empty() || !signed_info) {
        FUZZ_CHECK(got.kind == FileKind::Plain);
        FUZZ_CHECK(got.size == device_length);
        return 0;
    }
    const std::int64_t announced = transfer::bytes_to_int32(&kvi[header]);
    const std::optional<Bytes> stream =
        records >= 0 && announced == device_length + 2 * records ? merged(chars, kvi, records_at) : std::nullopt;
    if (!stream) {
        FUZZ_CHECK(got.kind == FileKind::Partial);
        FUZZ_CHECK(got.size == device_length);
        return 0;
    }
    FUZZ_CHECK(got.kind == FileKind::Document);
    FUZZ_CHECK(got.size == announced);
    FUZZ_CHECK(static_cast<std::int64_t>(stream->size()) == announced);

    // What the sender makes of it.
    transfer::FileBytes text_in(256), info_in(256);
    FUZZ_CHECK(text_in.open(text_path) && info_in.open(info_path) && info_in.seek(records_at));
    transfer::DeviceStream sender(text_in, &info_in, binary, converts, utf8);
    Bytes sent;
    for (std::uint8_t b; static_cast<std::int64_t>(sent.size()) < got.size && sender.next(b);) sent.push_back(b);
    FUZZ_CHECK(sent == *stream);
    std::uint8_t beyond;
    FUZZ_CHECK(!sender.next(beyond));
    FUZZ_CHECK(sender.markers_ok());
    FUZZ_CHECK(sender.next_marker().position == transfer::Marker::kNone);
    return 0;
}
