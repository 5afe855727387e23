#include "transfer/pc_to_device.h"

#include <cstring>

#include "charset/ansi_convert.h"

namespace kivro::transfer {

int PcToDevice::next(std::uint8_t out[2]) {
    const int b = in_.peek(0);
    if (b < 0) return 0;
    if (b == 0) {
        in_.skip(1);
        out[0] = 0;
        out[1] = 1;
        return 2;
    }
    if (b == kCR && !binary_) {
        // A byte beyond the end of the file counts as 0, which ends every group.
        const int b1 = in_.peek(1), b2 = in_.peek(2), b3 = in_.peek(3);
        if (b1 == kLF && b2 == kCR && b3 == kLF) {
            in_.skip(4);
            out[0] = kVT;
        } else {
            in_.skip(b1 == kLF ? 2 : 1);
            out[0] = kCR;
        }
        return 1;
    }
    in_.skip(1);
    const auto c = static_cast<std::uint8_t>(b);
    out[0] = ansi_ ? charset::ansi_to_device(c) : c;
    return 1;
}

std::size_t count_zero_bytes(const std::uint8_t* data, std::size_t n) {
    // Eight bytes at a time: bit 7 of each byte of t is set exactly for the
    // zero bytes of x.
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    std::size_t count = 0, i = 0;
    while (i + 8 <= n) {
        // Partial sums of at most 255 words fit the byte lanes.
        std::uint64_t lanes = 0;
        const std::size_t stop = std::min(n - n % 8, i + 8 * 255);
        for (; i < stop; i += 8) {
            std::uint64_t x;
            std::memcpy(&x, data + i, 8);
            const std::uint64_t t = ~(((x & kLow7) + kLow7) | x | kLow7);
            lanes += t >> 7;
        }
        // Byte lanes to 16-bit lanes, then the sum of those (at most 2040).
        constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFULL;
        const std::uint64_t pairs = (lanes & kEvenBytes) + ((lanes >> 8) & kEvenBytes);
        count += static_cast<std::size_t>((pairs * 0x0001000100010001ULL) >> 48);
    }
    for (; i < n; ++i) count += data[i] == 0;
    return count;
}

// One byte after a CR. True when the byte belongs to the group; false when it
// ends the group and must be looked at again from the plain state.
bool DeviceLengthCounter::step(std::uint8_t b) {
    switch (run_) {
        case Run::Cr:
            if (b == kLF) {
                run_ = Run::CrLf;
                return true;
            }
            run_ = Run::None;
            return false;
        case Run::CrLf:
            if (b == kCR) {
                run_ = Run::CrLfCr;
                return true;
            }
            saved_ += 1;  // CR LF: one device CR
            run_ = Run::None;
            return false;
        case Run::CrLfCr:
            if (b == kLF) {
                saved_ += 3;  // CR LF CR LF: one VT
                run_ = Run::None;
                return true;
            }
            saved_ += 1;      // CR LF, then the second CR starts anew
            run_ = Run::Cr;
            return step(b);
        case Run::None:
            break;
    }
    return false;
}

void DeviceLengthCounter::feed(const std::uint8_t* data, std::size_t n) {
    bytes_ += static_cast<std::int64_t>(n);
    zeros_ += static_cast<std::int64_t>(count_zero_bytes(data, n));
    if (binary_) return;
    std::size_t i = 0;
    for (;;) {
        while (i < n && run_ != Run::None) {
            if (step(data[i])) ++i;
        }
        if (i >= n) return;
        const void* cr = std::memchr(data + i, kCR, n - i);
        if (cr == nullptr) return;
        i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - data) + 1;
        run_ = Run::Cr;
    }
}

std::int64_t DeviceLengthCounter::finish() const {
    std::int64_t saved = saved_;
    if (run_ == Run::CrLf || run_ == Run::CrLfCr) saved += 1;
    return bytes_ + zeros_ - saved;
}

}  // namespace kivro::transfer
