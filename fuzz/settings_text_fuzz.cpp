// SPDX-License-Identifier: GPL-3.0-or-later
// The text forms of stored settings. Input: a text to read as each kind of
// value, the first bytes also taken as a float and a whole number to write;
// the same input, cut at line ends, as the stored values of a settings file.
//
// Properties: a text read as a value writes a text that reads back as the
// same value (floats bit for bit, never a non-finite one); every finite float
// and every whole number written reads back unchanged. Options read from any
// stored texts are in their ranges, and stored and read again they stay as
// they are.
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "fuzz_check.h"
#include "settings/settings.h"
#include "settings/settings_text.h"

namespace {

namespace settings = kivro::settings;

bool same_float(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct MapStore : kivro::platform::SettingsStore {
    std::map<std::string, std::string> values;
    std::string get(const std::string& section, const std::string& key, const std::string& fallback) const override {
        const auto it = values.find(section + "/" + key);
        return it == values.end() ? fallback : it->second;
    }
    void set(const std::string& section, const std::string& key, const std::string& value) override {
        values[section + "/" + key] = value;
    }
    void sync() override {}
};

bool same_options(const settings::Options& a, const settings::Options& b) {
    return same_float(a.window_left, b.window_left) && same_float(a.window_top, b.window_top) &&
           same_float(a.window_width, b.window_width) && same_float(a.window_height, b.window_height) &&
           same_float(a.window_state, b.window_state) && a.switch_binary == b.switch_binary &&
           a.switch_ansi == b.switch_ansi && a.com_num == b.com_num && a.sw_hs == b.sw_hs &&
           a.startpath == b.startpath;
}

void stored_options(std::string_view text) {
    static const char* const keys[] = {"appear/left",       "appear/top",        "appear/width",   "appear/height",
                                       "appear/window",     "global/switch_binary", "global/switch_ansi",
                                       "global/com_num",    "global/sw_hs",      "global/startpath"};
    MapStore store;
    std::size_t start = 0;
    for (const char* key : keys) {
        if (start > text.size()) break;
        const std::size_t end = std::min(text.find('\n', start), text.size());
        store.values[key] = std::string(text.substr(start, end - start));
        start = end + 1;
    }
    settings::Options opt;
    settings::load_settings(store, opt);
    FUZZ_CHECK(opt.com_num >= 1 && opt.com_num <= 16);
    FUZZ_CHECK(opt.window_state == 0.0f || opt.window_state == 1.0f || opt.window_state == 2.0f);
    for (float f : {opt.window_left, opt.window_top, opt.window_width, opt.window_height})
        FUZZ_CHECK(std::isfinite(f));
    MapStore again;
    settings::store_settings(again, opt);
    settings::Options reread;
    settings::load_settings(again, reread);
    FUZZ_CHECK(same_options(reread, opt));
}

void float_round_trip(float v) {
    const auto back = settings::float_from_text(settings::float_to_text(v));
    FUZZ_CHECK(back.has_value() && same_float(*back, v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto f = settings::float_from_text(text)) {
        FUZZ_CHECK(std::isfinite(*f));
        float_round_trip(*f);
    }
    if (const auto b = settings::bool_from_text(text))
        FUZZ_CHECK(settings::bool_from_text(settings::bool_to_text(*b)) == *b);
    if (const auto n = settings::int_from_text(text)) FUZZ_CHECK(settings::int_from_text(std::to_string(*n)) == *n);

    if (size >= sizeof(float)) {
        float f;
        std::memcpy(&f, data, sizeof f);
        if (std::isfinite(f)) float_round_trip(f);
    }
    if (size >= sizeof(long)) {
        long n;
        std::memcpy(&n, data, sizeof n);
        FUZZ_CHECK(settings::int_from_text(std::to_string(n)) == n);
    }
    stored_options(text);
    return 0;
}
