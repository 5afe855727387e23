// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/document_files.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "link/link_clock.h"
#include "transfer/device_stream.h"
#include "transfer/kvi_format.h"
#include "transfer/pc_to_device.h"
#include "transfer/utf8_scan.h"

namespace kivro::transfer {

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

}  // namespace

std::optional<std::string> info_name_for(std::string_view file_name) {
    constexpr std::string_view kText = ".kvr";
    for (std::size_t i = 1; i + kText.size() <= file_name.size(); ++i) {
        if (!equal_ignoring_case(file_name.substr(i, kText.size()), kText)) continue;
        if (i + kText.size() != file_name.size()) return std::nullopt;
        return std::string(file_name.substr(0, i)) + ".kvi";
    }
    return std::nullopt;
}

DocumentFiles::DocumentFiles(ScanContext ctx, std::function<void()> wait_note, std::size_t scan_chunk)
    : ctx_(ctx), wait_note_(std::move(wait_note)), scan_chunk_(scan_chunk) {}

void DocumentFiles::restart_wait_note(double seconds_ago) {
    double t = ctx_.link_clock.time_of_day() - seconds_ago;
    if (t < 0) t += 86400.0;
    last_wait_note = t;
}

void DocumentFiles::keep_user_informed() {
    const double now = ctx_.link_clock.time_of_day();
    if (last_events_ < 0 || link::seconds_between(last_events_, now) >= kEventsEvery) {
        ctx_.link_clock.pump().do_events();
        last_events_ = now;
    }
    if (link::seconds_between(last_wait_note, now) < 5.0) return;
    last_wait_note = now;
    if (wait_note_) wait_note_();
}

std::filesystem::path DocumentFiles::find_info_file(const std::filesystem::path& folder,
                                                    const std::string& name) {
    const std::filesystem::path lower = folder / name;
    if (is_regular(lower)) return lower;
    // Documents written elsewhere may carry the extension in capitals.
    std::string upper_name = name;
    for (std::size_t i = upper_name.size() - 4; i < upper_name.size(); ++i)
        upper_name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper_name[i])));
    const std::filesystem::path upper = folder / upper_name;
    return is_regular(upper) ? upper : lower;
}

FileCheck DocumentFiles::check_converted(ConversionCache::Text converted) {
    FileCheck result;
    result.converted = std::move(converted);
    if (!result.converted->ok()) return result;
    const std::string& text = result.converted->text;
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    // Text mode always: a document is converted only there.
    DeviceLengthCounter counter(false);
    counter.feed(data, text.size());
    Utf8Scan utf8;
    utf8.feed(data, text.size());
    // Well-formed UTF-8 throughout; without a multi-byte character both
    // readings are the same.
    const std::int64_t length = counter.finish() - (utf8.reads_as_utf8() ? utf8.saved() : 0);
    if (length > kMaxDeviceLength) {
        result.too_large = true;
        return result;
    }
    result.kind = FileKind::Plain;
    result.size = static_cast<std::int32_t>(length);
    result.utf8 = true;
    return result;
}

FileCheck DocumentFiles::check_file(const std::filesystem::path& path) {
    FileCheck result;
    const settings::Options& opt = ctx_.options;
    if (texts_ != nullptr && opt.convert_documents && !opt.switch_binary) {
        // While the converter runs the device hears "bitte warten" as during
        // a long scan; the user's quit ends it.
        const auto while_waiting = [this] {
            keep_user_informed();
            return !ctx_.stop.stopping();
        };
        if (ConversionCache::Text converted = texts_->text_for(path, while_waiting))
            return check_converted(std::move(converted));
    }

    // The text: its device length, scanned piece by piece.
    FileBytes text(scan_chunk_);
    if (path.filename().empty() || !text.open(path)) return result;
    // Every device byte comes from at most one text byte in binary mode and
    // at most four in text mode (CR LF CR LF) or read as UTF-8 (a character of
    // four bytes; a byte-order mark gives none): beyond that the file cannot
    // fit the length field, whatever it holds.
    const std::int64_t file_length = text.length();
    const std::int64_t most_per_device_byte = opt.switch_binary && !opt.converts_text() ? 1 : 4;
    if (file_length > most_per_device_byte * kMaxDeviceLength + 3) {
        result.too_large = true;
        return result;
    }
    text.set_refill_hook([this] { keep_user_informed(); });
    DeviceLengthCounter counter(opt.switch_binary);
    // Only a converted text can be read as UTF-8.
    Utf8Scan utf8;
    const bool may_be_utf8 = opt.converts_text();
    const std::uint8_t* data = nullptr;
    std::size_t n = 0;
    bool empty = true;
    while (text.next_block(data, n)) {
        empty = false;
        counter.feed(data, n);
        if (may_be_utf8) utf8.feed(data, n);
        // Past the limit the file can never be announced; no need to read on.
        if (counter.so_far() - utf8.most_saved() > kMaxDeviceLength) {
            result.too_large = true;
            return result;
        }
        if (ctx_.stop.stopping()) return result;
    }
    if (text.failed()) return result;
    text.close();
    if (empty) {
        result.kind = FileKind::Plain;
        return result;
    }
    const std::int64_t windows_length = counter.finish();
    result.utf8 = may_be_utf8 && utf8.reads_as_utf8();
    const std::int64_t length = result.utf8 ? windows_length - utf8.saved() : windows_length;
    if (length > kMaxDeviceLength) {
        result.too_large = true;
        return result;
    }
    result.size = static_cast<std::int32_t>(length);
    result.kind = FileKind::Plain;

    // The information file, when the name is a document's.
    const auto info_name = info_name_for(path.filename().string());
    if (!info_name) return result;
    const std::filesystem::path info_path = find_info_file(path.parent_path(), *info_name);
    FileBytes info(4096);
    if (!info.open(info_path)) return result;
    std::uint8_t head[kKviInfoOffset];
    if (info.read(head, kKviInfoOffset) != kKviInfoOffset) return result;
    if (std::memcmp(head, kKviSignature.data(), kKviSignature.size()) != 0) return result;
    const link::DocumentHeader fields = link::DocumentHeader::decode(head + kKviHeaderOffset);
    const std::int64_t announced = fields.length;
    const std::uint16_t u = fields.info_value();
    const std::int64_t info_length = info.length();
    if (info.failed() || info_length < 0) return result;
    info.close();

    result.kind = FileKind::Partial;
    result.info_name = info_path;
    // Information data that stops short cannot be sent as announced.
    const std::int64_t records_at = static_cast<std::int64_t>(kKviInfoOffset) + 8 * static_cast<std::int64_t>(u);
    if (info_length < records_at) return result;
    const std::int64_t markers = (info_length - records_at) / static_cast<std::int64_t>(kMarkerRecordSize);
    if (announced != length + 2 * markers) {
        // A Windows-1252 text that happens to be well-formed UTF-8 as well:
        // its information file was counted for the byte-by-byte reading.
        if (!result.utf8 || announced != windows_length + 2 * markers) return result;
        result.utf8 = false;
        result.size = static_cast<std::int32_t>(windows_length);
    }
    if (markers > 0 && !markers_fit(path, info_path, u, announced, result.utf8)) return result;
    result.kind = FileKind::Document;
    result.size = static_cast<std::int32_t>(announced);
    result.info_value = u;
    return result;
}

bool DocumentFiles::markers_fit(const std::filesystem::path& text_path, const std::filesystem::path& info_path,
                                std::uint16_t u, std::int64_t announced, bool utf8) {
    const settings::Options& opt = ctx_.options;
    FileBytes text(scan_chunk_), info(4096);
    if (!text.open(text_path) || !info.open(info_path)) return false;
    if (!info.seek(kKviInfoOffset + 8 * static_cast<std::uint64_t>(u))) return false;
    text.set_refill_hook([this] { keep_user_informed(); });
    DeviceStream stream(text, &info, opt.switch_binary, opt.converts_text(), utf8);
    std::uint8_t b;
    while (stream.markers_ok() && stream.next(b)) {
    }
    return stream.markers_ok() && !text.failed() && !info.failed() &&
           stream.next_marker().position == Marker::kNone && stream.count() == announced;
}

}  // namespace kivro::transfer
