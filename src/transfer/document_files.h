// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analysis of a PC file before it goes to the device: is it a plain file,
// or a document text N.kvr with its information file N.kvi beside it (and is
// that information file consistent with the text)? Also the "bitte warten"
// note that keeps the device user informed while a long file is scanned.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "transfer/conversion_cache.h"
#include "transfer/scan_context.h"

namespace kivro::transfer {

enum class FileKind : int {
    Unusable = 0,  // cannot be opened or read, or too large for the device
    Plain = 1,     // any file that is not a document
    Partial = 2,   // document text whose information file does not fit it
    Document = 3,  // document text with a consistent information file
};

struct FileCheck {
    FileKind kind = FileKind::Unusable;
    // Device length: of the text (kinds 1, 2), of text and markers (kind 3).
    std::int32_t size = 0;
    // The information value u (information data of u * 8 bytes); kind 3 only.
    std::uint16_t info_value = 0;
    // The information file (kinds 2 and 3).
    std::filesystem::path info_name;
    // Kind 0 because the device length does not fit the 32-bit length field.
    bool too_large = false;
    // The text is read as UTF-8 (kinds 1 to 3): size counts it so, and the
    // sending reads it so.
    bool utf8 = false;
    // A document converted for the device: its text goes instead of the
    // file's bytes (kind 1, read as UTF-8), or it says why there is none
    // (kind 0).
    ConversionCache::Text converted;
};

// The largest device length the opening block can announce.
inline constexpr std::int64_t kMaxDeviceLength = 2147483647;

// The name of the information file when `file_name` (no folder) is a document
// name: the first ".kvr" (any case), searched from its second character on,
// ends the name. "BRIEF.KVR" gives "BRIEF.kvi"; "x.kvr.kvr" and ".kvr" give nothing.
std::optional<std::string> info_name_for(std::string_view file_name);

class DocumentFiles {
public:
    // `wait_note` tells the device user to wait ("bitte warten"); a long scan
    // calls it every 5 s. `scan_chunk`: bytes read at a time; the event
    // processing runs after a piece once kEventsEvery has passed since it last ran.
    DocumentFiles(ScanContext ctx, std::function<void()> wait_note, std::size_t scan_chunk = kScanChunk);

    // Analyses the file at `path`. Never throws, shows nothing; the caller
    // turns the kind into speech.
    FileCheck check_file(const std::filesystem::path& path);

    // Time of day (seconds since midnight) from which the next "bitte warten"
    // is due. Callers set it before they analyse files.
    double last_wait_note = 0;
    // Sets last_wait_note `seconds_ago` before now.
    void restart_wait_note(double seconds_ago = 0);

    // Documents are converted through these in text mode while the option
    // says so; without them every file goes as it is.
    void use_document_texts(DocumentTexts* texts) { texts_ = texts; }

    // Pieces of this size keep the system calls few and stay in the
    // processor's cache while they are scanned.
    static constexpr std::size_t kScanChunk = 128 * 1024;
    // Seconds between two runs of the event processing during a scan: the
    // window and the device are answered well within a frame of the screen,
    // and a file in the page cache, whose pieces take microseconds, is not
    // read at the pace of the event loop.
    static constexpr double kEventsEvery = 0.005;

private:
    // The event processing when it is due, and "bitte warten" when that is.
    void keep_user_informed();
    // The information file at the document's side: `name` (ending in ".kvi"),
    // else the same with ".KVI".
    static std::filesystem::path find_info_file(const std::filesystem::path& folder, const std::string& name);
    // Whether every marker of the information file lands where the text can
    // take it: codes 2 to 255, positions ascending, none inside an escape pair
    // of the text, none beyond its end.
    bool markers_fit(const std::filesystem::path& text, const std::filesystem::path& info, std::uint16_t u,
                     std::int64_t announced, bool utf8);

    // The analysis of a converted document's text.
    FileCheck check_converted(ConversionCache::Text converted);

    ScanContext ctx_;
    DocumentTexts* texts_ = nullptr;
    std::function<void()> wait_note_;
    std::size_t scan_chunk_;
    double last_events_ = -1;  // time of day the event processing last ran; -1: not yet
};

}  // namespace kivro::transfer
