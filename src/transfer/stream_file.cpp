// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/stream_file.h"

#include <array>
#include <chrono>
#include <ctime>
#include <variant>

#include "charset/ansi_convert.h"
#include "charset/cp1252.h"
#include "phrases/phrases.h"
#include "transfer/document_receiver.h"  // percent_of
#include "transfer/kvi_format.h"

namespace kivro::transfer {

// The file's last write time as a link::date_code in local time. It is converted from file_clock
// to system_clock, then to time_t, then broken down by localtime. It is 0 when the time cannot be
// read or broken down.
std::int32_t file_date_code(const std::filesystem::path& path) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(path, ec);
    if (ec) return 0;
    const auto sys = std::chrono::file_clock::to_sys(written);
    const std::time_t t =
        std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
    const std::tm* local = std::localtime(&t);
    if (local == nullptr) return 0;
    return link::date_code(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday);
}

// A failed conversion is both told as an event carrying the converter's reason and spoken through
// its failure phrase.
void tell_not_converted(const TransferContext& ctx, const std::string& name, const ConvertedText& failure) {
    ctx.events.tell(platform::DocumentNotConverted{name, failure.reason});
    ctx.speech.speak_text(spoken_failure(failure.failure), 0);
}

DocumentStreamer::DocumentStreamer(const TransferContext& ctx, DocumentFiles& docs) : ctx_(ctx), docs_(docs) {}

// Reports a link failure to the event sink and by speech, and gives the Failed result the caller
// returns.
StreamResult DocumentStreamer::transmission_error() {
    ctx_.events.tell(platform::TransferFailed{platform::TransferFailure::Transmission});
    ctx_.speech.speak_text(phrases::kTransmissionError, 0);
    return StreamResult::Failed;
}

StreamResult DocumentStreamer::read_error() {
    ctx_.events.tell(platform::TransferFailed{platform::TransferFailure::FileUnreadable});
    ctx_.speech.speak_text(phrases::kFileCannotBeRead, 0);
    return StreamResult::Failed;
}

// Succeeds only when the block is sent and acknowledged within the timeouts, with any other
// outcome counting as failure. KeepLink is passed whatever happens.
bool DocumentStreamer::send_acknowledged(const link::Block& block) {
    return ctx_.channel.send_acknowledged(block, link::timeout::kBlockOut, link::timeout::kAck,
                                          link::OnFailure::KeepLink) == link::Outcome::Ok;
}

// For a plain file, the header is made from its size and date, and its UTF-8 name is turned into
// Windows-1252 and then device code, cut at kNameBytes. For other kinds, the header is read at the
// info file's current position, which the caller set to kKviHeaderOffset; a short read fails.
bool DocumentStreamer::build_opening(const FileCheck& check, const std::filesystem::path& path,
                                     const std::string& name, int mode, FileBytes& info, link::Block& tx) {
    link::DocumentOpening opening;
    if (check.kind == FileKind::Plain) {
        opening.header = link::DocumentHeader::for_plain_file(check.size, file_date_code(path));
        const std::string cp = charset::utf8_to_cp1252(name);
        for (std::size_t i = 0; i < cp.size() && i < kNameBytes; ++i)
            opening.name[i] = charset::ansi_to_device(static_cast<std::uint8_t>(cp[i]));
    } else {
        // A document's own header; a partial document's with the length of its text.
        std::uint8_t header[kHeaderSize];
        if (info.read(header, kHeaderSize) != kHeaderSize) return false;
        opening.header = link::DocumentHeader::decode(header);
        // A kind that is neither plain nor a whole document announces check.size as its length,
        // the length of the text actually sent.
        if (check.kind != FileKind::Document) opening.header.length = check.size;
    }
    opening.header.mode = static_cast<std::uint8_t>(mode);
    tx = link::encode(opening);
    return true;
}

// Sends `bytes` information bytes in payload-sized blocks. After a failed seek or read, the
// remaining bytes stay 0 but every block is still sent, so the device gets exactly the announced
// count. Only a failed send returns false.
bool DocumentStreamer::send_information(FileBytes& info, std::int64_t bytes, bool& read_failed) {
    if (bytes > 0 && !info.seek(kKviInfoOffset)) read_failed = true;
    for (std::int64_t left = bytes; left > 0;) {
        std::array<std::uint8_t, link::kPayloadSize> bytes{};
        for (std::size_t i = 0; i < bytes.size() && left > 0; ++i, --left)
            if (!read_failed && !info.get(bytes[i])) read_failed = true;
        if (!send_acknowledged(link::encode_info(bytes))) return false;
    }
    return true;
}

// Sends `size` device bytes in text blocks. The last block is flagged once `left` reaches 0 or the
// stream ends early; an early end also sets read_failed and stops. Progress is told, and events
// are pumped, only when the percentage changes. Returns false only when a send fails.
bool DocumentStreamer::send_text(DeviceStream& stream, std::int64_t size, const std::string& name,
                                 bool& read_failed) {
    int last = -1;
    for (std::int64_t left = size; left > 0;) {
        std::array<std::uint8_t, link::kPayloadSize> bytes{};
        bool ended = false;
        for (std::size_t i = 0; i < bytes.size() && left > 0; ++i, --left) {
            if (!stream.next(bytes[i])) {
                ended = true;
                break;
            }
        }
        if (!send_acknowledged(link::encode_text(bytes, left == 0 || ended))) return false;
        const int p = percent_of(size - left, size);
        if (p != last) {
            ctx_.events.tell(platform::SendProgress{name, p});
            ctx_.link_clock.pump().do_events();
        }
        last = p;
        if (ended) {
            read_failed = true;
            break;
        }
    }
    return true;
}

// Checks the file, opens its text and information, and asks the device with the opening block. It
// then sends the information and the text. Returns Skipped for a failed conversion; NotTaken for a
// file that is unusable or cannot be opened, or for a refusal; Failed for link or read errors;
// Done otherwise.
StreamResult DocumentStreamer::stream_file(const std::filesystem::path& folder, const std::string& name, int mode) {
    const std::filesystem::path path = folder / name;
    docs_.restart_wait_note();
    const FileCheck check = docs_.check_file(path);
    if (check.converted && !check.converted->ok()) {
        tell_not_converted(ctx_, name, *check.converted);
        return StreamResult::Skipped;
    }
    // Only an unusable file that is too large is reported; other unusable files return silently.
    if (check.kind == FileKind::Unusable) {
        if (check.too_large) {
            ctx_.events.tell(platform::TransferFailed{platform::TransferFailure::FileTooLarge});
            ctx_.speech.speak_text(phrases::kFileTooLarge, 0);
        }
        return StreamResult::NotTaken;
    }

    FileBytes text, info(4096);
    // A converted document sends its text, read as UTF-8 whatever the table.
    bool opened = check.converted ? text.open_bytes(check.converted->text) : text.open(path);
    // Positions the information file at its header, where build_opening reads it.
    if (opened && check.kind != FileKind::Plain) opened = info.open(check.info_name) && info.seek(kKviHeaderOffset);
    link::Block opening{};
    if (!opened || !build_opening(check, path, name, mode, info, opening)) {
        ctx_.events.tell(platform::TransferFailed{platform::TransferFailure::FileNotFound});
        ctx_.speech.speak_text(phrases::kFileCannotBeOpened, 0);
        return StreamResult::NotTaken;
    }
    // The device decides whether it takes the document.
    link::Message reply;
    if (ctx_.channel.request(opening, reply, link::timeout::kDocumentReply, link::OnFailure::KeepLink) !=
        link::Outcome::Ok)
        return transmission_error();
    const link::DocumentReply* answer = std::get_if<link::DocumentReply>(&reply);
    // A refusal is reported as the device's memory being full, and the file is not taken.
    if (answer != nullptr && *answer == link::DocumentReply::Refused) {
        ctx_.events.tell(platform::TransferFailed{platform::TransferFailure::MemoryFull});
        ctx_.speech.speak_text(phrases::kTooLittleMemoryInDevice, 0);
        return StreamResult::NotTaken;
    }
    // A reply that is missing, or is neither Ready nor Refused, counts as a transmission error.
    if (answer == nullptr || *answer != link::DocumentReply::Ready) return transmission_error();

    // The device now counts on every byte announced: a file that cannot be read
    // to the end still gets the amount of information data announced, and its
    // text ends early with a last block, so the device stays in step. The user
    // hears of the read error afterwards.
    bool read_failed = false;
    const bool document = check.kind == FileKind::Document;
    // Each information unit is 8 bytes, so an info_value of 5 announces 40 bytes. Plain files and
    // partial documents send none.
    const std::int64_t info_bytes = document ? 8 * std::int64_t{check.info_value} : 0;
    if (!send_information(info, info_bytes, read_failed)) return transmission_error();

    FileBytes* markers = nullptr;
    // Markers are read from just after the information data. When that seek fails, the text goes
    // without markers and the read error is reported at the end.
    if (document) {
        if (info.seek(kKviInfoOffset + static_cast<std::uint64_t>(info_bytes)))
            markers = &info;
        else
            read_failed = true;
    }
    const settings::Options& opt = ctx_.options;
    // The text is converted when the options ask for it or when it comes from a converted
    // document. check.utf8 decides whether it is read as UTF-8.
    DeviceStream stream(text, markers, opt.switch_binary, opt.converts_text() || check.converted != nullptr,
                        check.utf8);
    if (!send_text(stream, check.size, name, read_failed)) return transmission_error();
    // A read error on either file is reported only after every announced byte has been sent.
    if (read_failed || text.failed() || info.failed()) return read_error();
    ctx_.events.tell(platform::LinkStatus{platform::LinkState::Up});
    return StreamResult::Done;
}

}  // namespace kivro::transfer
