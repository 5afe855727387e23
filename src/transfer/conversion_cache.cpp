// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/conversion_cache.h"

namespace kivro::transfer {

// Resolves the path to an absolute, lexically normalised form so that "a/./b" and "a/b" give the
// same stamp. Any filesystem error, such as a missing file, gives nothing rather than a partial
// stamp.
std::optional<FileStamp> stamp_of(const std::filesystem::path& path) {
    std::error_code ec;
    FileStamp stamp;
    stamp.path = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (ec) return std::nullopt;
    stamp.size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    stamp.changed = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return stamp;
}

// Searches linearly. A hit needs path, size and change time all equal, so a file rewritten since
// it was kept is a miss.
ConversionCache::Text ConversionCache::find(const FileStamp& stamp) const {
    for (const Entry& e : entries_)
        if (e.stamp == stamp) return e.text;
    return nullptr;
}

void ConversionCache::keep(const FileStamp& stamp, Text text) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        // Keeps at most one entry per path, so the old text's bytes leave the total before its
        // entry goes.
        if (it->stamp.path != stamp.path) continue;
        bytes_ -= it->text->text.size();
        entries_.erase(it);
        break;
    }
    bytes_ += text->text.size();
    // The newest goes to the front, so the eviction below drops the oldest from the back. For
    // example, a single 70 MiB text stays on its own even though it exceeds kMostBytes.
    entries_.push_front(Entry{stamp, std::move(text)});
    // The newest stays, however large.
    while (bytes_ > kMostBytes && entries_.size() > 1) {
        bytes_ -= entries_.back().text->text.size();
        entries_.pop_back();
    }
}

ConversionCache::Text DocumentTexts::text_for(const std::filesystem::path& path,
                                             const std::function<bool()>& while_waiting) {
    const DocumentFormat format = conversion_format_of(path);
    if (format == DocumentFormat::None) return nullptr;
    const std::optional<FileStamp> stamp = stamp_of(path);
    // A file without a stamp is converted on every call and is never kept.
    if (stamp) {
        if (ConversionCache::Text kept = cache_.find(*stamp)) return kept;
    }
    bool stopped = false;
    // Records whether the caller's callback asked to stop. With no callback the conversion always
    // goes on.
    const auto waiting = [&] {
        if (!while_waiting || while_waiting()) return true;
        stopped = true;
        return false;
    };
    // Counted before converting, so failed and stopped conversions count too.
    ++conversions_;
    auto text = std::make_shared<const ConvertedText>(converter_.convert(path, format, waiting));
    // A conversion the user broke off says nothing about the file.
    if (stamp && !stopped) cache_.keep(*stamp, text);
    return text;
}

}  // namespace kivro::transfer
