// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's INI text. Input: the text of a settings file; the same
// bytes also taken as one value.
//
// Properties: text that reads as INI text, written out and read again, gives
// the same sections, keys and values (unless the text written begins with a
// key that begins with a byte-order mark), and writing that again gives the
// same text; every section but the first has a name, every key is there once in
// its section, without blanks at its ends, and written out it stays a key.
// Any value written takes one line and reads back as itself, and inside a
// file it reads back as itself whenever it is text (well-formed UTF-8).
#include <set>
#include <string>

#include "fuzz_check.h"
#include "settings/ini_text.h"
#include "utf8_check.h"

namespace {

namespace settings = kivro::settings;

bool same(const std::vector<settings::IniSection>& a, const std::vector<settings::IniSection>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].entries.size() != b[i].entries.size()) return false;
        for (std::size_t k = 0; k < a[i].entries.size(); ++k)
            if (a[i].entries[k].key != b[i].entries[k].key || a[i].entries[k].value != b[i].entries[k].value)
                return false;
    }
    return true;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

void read_as_file(std::string_view text) {
    const settings::IniText ini = settings::parse_ini(text);
    if (ini.bad_line != 0) return;
    std::set<std::string> keys;
    for (std::size_t i = 0; i < ini.sections.size(); ++i) {
        const settings::IniSection& s = ini.sections[i];
        FUZZ_CHECK(i == 0 || !s.name.empty());
        keys.clear();
        for (const settings::IniEntry& e : s.entries) {
            FUZZ_CHECK(!e.key.empty() && !blank(e.key.front()) && !blank(e.key.back()));
            FUZZ_CHECK(e.key.find('=') == std::string::npos);
            FUZZ_CHECK(keys.insert(e.key).second);
        }
    }
    const std::string written = settings::format_ini(ini.sections);
    // A key that begins with a byte-order mark (U+FEFF) cannot open a file:
    // there the mark is the file's own.
    if (written.rfind("\xef\xbb\xbf", 0) == 0) return;
    const settings::IniText again = settings::parse_ini(written);
    FUZZ_CHECK(again.bad_line == 0);
    FUZZ_CHECK(same(again.sections, ini.sections));
    FUZZ_CHECK(settings::format_ini(again.sections) == written);
}

void read_as_value(std::string_view value) {
    const std::string written = settings::ini_value_to_text(value);
    FUZZ_CHECK(written.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(settings::ini_value_from_text(written) == value);
    if (!kivro::fuzz::is_utf8(value, true)) return;
    const settings::IniText ini =
        settings::parse_ini(settings::format_ini({{"global", {{"startpath", std::string(value)}}}}));
    FUZZ_CHECK(ini.bad_line == 0 && ini.sections.size() == 1 && ini.sections[0].entries.size() == 1);
    FUZZ_CHECK(ini.sections[0].entries[0].value == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    read_as_file(text);
    read_as_value(text);
    return 0;
}
