// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of documents converted for the device, kept so that a document
// is converted once per request: the analysis at the copy request converts
// it, and the transfer after "ja" sends that same text. A text belongs to the
// file as it was: its path, size and time of last change; a file changed
// since is converted anew.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "transfer/document_converter.h"
#include "transfer/document_format.h"

namespace kivro::transfer {

struct FileStamp {
    std::string path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type changed{};

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file as it is now; nothing when it cannot be read.
std::optional<FileStamp> stamp_of(const std::filesystem::path& path);

class ConversionCache {
public:
    using Text = std::shared_ptr<const ConvertedText>;

    // The text kept for the file with this stamp, or null.
    Text find(const FileStamp& stamp) const;
    // Keeps `text` for `stamp`, replacing what the same path had. The oldest
    // texts go once all together pass kMostBytes.
    void keep(const FileStamp& stamp, Text text);

    std::size_t entries() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }

    // Enough for every marked file of a request that the device can hold.
    static constexpr std::size_t kMostBytes = 64u << 20;

private:
    struct Entry {
        FileStamp stamp;
        Text text;
    };
    std::list<Entry> entries_;  // newest first
    std::size_t bytes_ = 0;
};

// A PC file as the device gets it when it is a document: converted once and
// then taken from the cache.
class DocumentTexts {
public:
    explicit DocumentTexts(DocumentConverter& converter) : converter_(converter) {}

    // Null when the file is no document to convert (it goes as it is);
    // otherwise its text or why there is none. `while_waiting` as for
    // DocumentConverter::convert.
    ConversionCache::Text text_for(const std::filesystem::path& path, const std::function<bool()>& while_waiting = {});

    // How many times a converter ran (tests, benchmarks).
    int conversions() const { return conversions_; }

private:
    DocumentConverter& converter_;
    ConversionCache cache_;
    int conversions_ = 0;
};

}  // namespace kivro::transfer
