#include "transfer/utf8_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "charset/cp1252.h"
#include "charset/utf8.h"

namespace kivro::transfer {

namespace {

using charset::Utf8Char;

constexpr std::size_t kRun = 16;

// The index of the first byte of data[0, 16) that is not ASCII; 16 when all are.
std::size_t first_non_ascii(const std::uint8_t* data) {
    for (std::size_t h = 0; h < kRun; h += 8) {
        std::uint64_t w;
        std::memcpy(&w, data + h, sizeof w);
        w &= 0x8080808080808080ULL;
        if (w == 0) continue;
        if constexpr (std::endian::native == std::endian::little) return h + std::countr_zero(w) / 8;
        for (std::size_t k = h;; ++k)
            if (data[k] >= 0x80) return k;
    }
    return kRun;
}

}  // namespace

void Utf8Scan::take(char32_t cp, int length, std::uint64_t at) {
    multibyte_ = true;
    const int kept = at == 0 && cp == charset::kByteOrderMark ? 0 : charset::cp1252_form(cp).size;
    saved_ += length - kept;
}

void Utf8Scan::feed(const std::uint8_t* data, std::size_t n) {
    const std::uint64_t start = fed_;
    fed_ += n;
    if (ill_formed_) return;
    std::size_t i = 0;
    if (carried_ > 0) {
        // The character the last piece cut short, completed from this one.
        const auto whole = static_cast<std::size_t>(charset::utf8_sequence_length(carry_[0]));
        const std::size_t more = std::min(whole - carried_, n);
        std::memcpy(carry_.data() + carried_, data, more);
        carried_ += more;
        i = more;
        const Utf8Char c = charset::read_utf8(carry_.data(), carried_);
        if (c.status == Utf8Char::Status::IllFormed) {
            ill_formed_ = true;
            return;
        }
        if (c.status == Utf8Char::Status::Incomplete) return;  // still cut short
        take(c.cp, c.length, carry_at_);
        carried_ = 0;
    }
    while (i < n) {
        if (i + kRun <= n) {
            const std::size_t ascii = first_non_ascii(data + i);
            i += ascii;
            if (ascii == kRun) continue;
        } else if (data[i] < 0x80) {
            ++i;
            continue;
        }
        const Utf8Char c = charset::read_utf8(data + i, n - i);
        if (c.status == Utf8Char::Status::IllFormed) {
            ill_formed_ = true;
            return;
        }
        if (c.status == Utf8Char::Status::Incomplete) {
            carried_ = n - i;
            carry_at_ = start + i;
            std::memcpy(carry_.data(), data + i, carried_);
            return;
        }
        take(c.cp, c.length, start + i);
        i += static_cast<std::size_t>(c.length);
    }
}

}  // namespace kivro::transfer
