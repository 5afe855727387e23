// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The name of a document received from the device: taken from the start of its
// first line, made unique in the target folder with the suffixes _0, _1, ...
// Names here are Windows-1252 bytes; the file system sees them as UTF-8.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace kivro::transfer {

inline constexpr std::string_view kDefaultDocumentName = "kivro";

// `payload`: bytes 2 to 65 of the first text block; `announced`: the text
// length the device announced. At most 30 bytes and at most `announced` of
// them, up to the first line end (VT, FF or CR); quotes, 0 bytes and the signs
// ' / \ : | are left out, other control codes become blanks, the name starts
// with a digit or an ASCII letter and ends in no blank, and a ".kvr" inside it
// loses its dot. "kivro" when nothing is left.
std::string name_from_text(std::span<const std::uint8_t> payload, std::int32_t announced);

// The candidate with suffix number i: the first 25 characters of `base`
// (without blanks at their end), "_" and i in decimal.
std::string add_name_suffix(std::string_view base, int i);

// A Windows-1252 name as it stands in a Linux folder.
std::string file_name_utf8(std::string_view name, std::string_view extension);

// True when `name` (UTF-8) exists in the folder; a failing query counts as found.
bool file_exists(const platform::Folder& folder, const std::string& name);

}  // namespace kivro::transfer
