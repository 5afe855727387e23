// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the lists compare and order names: without regard to case, character by
// character (UTF-8 decoded; bytes that are not UTF-8 count as characters of
// their own), and how paths are written: absolute, "/" between parts, no
// trailing "/" except on the root.
#include <string>
#include <string_view>

namespace kivro::platform::fs {

// The name in lower case, as the sort and match key: UTF-8 again, so that
// comparing keys byte by byte compares them character by character. A byte
// that is not part of UTF-8 becomes a character of its own above all others.
std::string fold_name(std::string_view utf8);
void fold_name_append(std::string& out, std::string_view utf8);

// The length of the character that begins at `s[i]` (1 for a stray byte).
std::size_t char_length(std::string_view s, std::size_t i);

// Hidden on Linux: the name begins with a dot.
inline bool is_hidden(std::string_view name) { return !name.empty() && name.front() == '.'; }

// "d:" or "d: ..." (a drive letter, a colon, then nothing or a blank).
bool is_drive_text(std::string_view text);

// An absolute, lexically normal path without trailing "/" (except "/").
// Relative paths are taken from the process's current folder. Empty stays empty.
std::string normal_path(std::string_view path);

// `folder` + "/" + `name`, without doubling the "/" of the root.
std::string join_path(std::string_view folder, std::string_view name);

// The folder above; the root has none (empty).
std::string parent_path(std::string_view path);

// True when `path` is `root` or lies below it.
bool is_within(std::string_view path, std::string_view root);

}  // namespace kivro::platform::fs
