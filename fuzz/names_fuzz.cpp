// SPDX-License-Identifier: GPL-3.0-or-later
// The name of a received document, from any first text block. Input: the
// announced length (32 bits), the suffix number (16 bits), then the block's
// 64 bytes of text (missing bytes are 0).
//
// Properties: the file name (with either extension, with or without the
// suffix) stays in the folder and is usable: no "/", no control character,
// not "." or "..", at most 255 bytes, well-formed UTF-8; the base name is never
// empty and never ends in a blank; and the text file is taken for a
// document's when it goes back to the device (its information file is the
// one stored beside it).
#include <array>
#include <string>

#include "fuzz_check.h"
#include "transfer/document_files.h"
#include "transfer/naming.h"
#include "utf8_check.h"

namespace {

void check_file_name(const std::string& name) {
    FUZZ_CHECK(!name.empty() && name.size() <= 255);
    FUZZ_CHECK(name != "." && name != "..");
    FUZZ_CHECK(name.find('/') == std::string::npos);
    FUZZ_CHECK(kivro::fuzz::is_clean_utf8(name));
}

void check_base(const std::string& base) {
    FUZZ_CHECK(!base.empty() && base.back() != ' ');
    for (const char* ext : {".kvr", ".kvi", ""}) check_file_name(kivro::transfer::file_name_utf8(base, ext));
    const auto info = kivro::transfer::info_name_for(kivro::transfer::file_name_utf8(base, ".kvr"));
    FUZZ_CHECK(info && *info == kivro::transfer::file_name_utf8(base, ".kvi"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kivro::fuzz::InputReader in(data, size);
    std::int32_t announced = in.u16();
    announced |= static_cast<std::int32_t>(static_cast<std::uint32_t>(in.u16()) << 16);
    const int suffix = in.u16() % 32768;
    std::array<std::uint8_t, 64> block{};
    const auto text = in.take(block.size());
    std::copy(text.begin(), text.end(), block.begin());

    const std::string name = kivro::transfer::name_from_text(block, announced);
    FUZZ_CHECK(name.size() <= 30);
    check_base(name);
    check_base(kivro::transfer::add_name_suffix(name, suffix));
    return 0;
}
