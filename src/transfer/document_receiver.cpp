// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/document_receiver.h"

#include <memory>
#include <variant>
#include <vector>

#include "transfer/device_to_pc.h"
#include "transfer/kvi_format.h"
#include "transfer/naming.h"

namespace kivro::transfer {

namespace {

using platform::RenameResult;

constexpr int kLastSuffix = 32767;
// Text and markers are written in pieces of about this size: a write for every
// block would cost a system call for every 72 round trips of the link.
constexpr std::size_t kWritePiece = 64 * 1024;

}  // namespace

int percent_of(std::int64_t done, std::int64_t total) {
    if (total <= 0) return 0;
    const std::int64_t num = 100 * done;
    std::int64_t q = num / total;
    const std::int64_t twice_rest = 2 * (num % total);
    if (twice_rest > total || (twice_rest == total && q % 2 != 0)) ++q;
    return static_cast<int>(q);
}

struct DocumentReceiver::Reception {
    explicit Reception(const settings::Options& opt)
        : conv(opt.switch_binary, opt.converts_text(), opt.switch_utf8) {}

    std::unique_ptr<platform::Folder> folder;
    std::unique_ptr<platform::OutputFile> text;
    std::unique_ptr<platform::OutputFile> info;
    DeviceToPc conv;
    std::int32_t remaining = 0;
    std::string name;            // Windows-1252
    bool write_failed = false;   // the rest is taken from the device, but not stored
    std::vector<std::uint8_t> text_out;
    std::vector<std::uint8_t> marker_out;

    void close_files() {
        if (text) text->close();
        if (info) info->close();
    }
};

DocumentReceiver::DocumentReceiver(const TransferContext& ctx, platform::FileList& files,
                                   platform::FileSystem& file_system)
    : ctx_(ctx), files_(files), file_system_(file_system) {
    rename_step = [](platform::Folder& folder, const std::string& from, const std::string& to) {
        return folder.rename_noreplace(from, to);
    };
}

ReceiveResult DocumentReceiver::link_failure(Reception& r) {
    // The temporary files stay with what arrived; the next reception deletes them.
    write_out(r);
    r.close_files();
    return ReceiveResult::LinkFailed;
}

ReceiveResult DocumentReceiver::refuse(Reception& r) {
    r.close_files();
    if (r.write_failed && r.folder) {
        // An incomplete copy is of no use and may be what filled the disk.
        r.folder->remove_file(std::string(kTempText));
        r.folder->remove_file(std::string(kTempInfo));
    }
    if (ctx_.channel.send(link::encode(link::DocumentReply::Refused), link::timeout::kBlockOut) == link::Outcome::Ok)
        return ReceiveResult::Refused;
    return ReceiveResult::LinkFailed;
}

ReceiveResult DocumentReceiver::receive_document(const link::DocumentOpening& opening) {
    const link::DocumentHeader& fields = opening.header;
    const std::int32_t announced = fields.length;
    std::int32_t info_left = fields.received_info_bytes();
    std::uint8_t header[kHeaderSize];
    fields.encode(header);

    Reception r(ctx_.options);
    r.text_out.reserve(4 * link::kPayloadSize);

    // The folder is fixed now: whatever the user browses to on the PC
    // meanwhile, the document lands where the list stood when it began.
    r.folder = file_system_.open_folder(files_.path());
    if (!r.folder) return refuse(r);
    const std::string temp_text(kTempText), temp_info(kTempInfo);
    r.folder->remove_file(temp_text);
    r.folder->remove_file(temp_info);
    r.text = r.folder->create_new(temp_text);
    r.info = r.folder->create_new(temp_info);
    if (!r.text || !r.info) return refuse(r);
    if (!r.info->write(kKviSignature.data(), kKviSignature.size()) || !r.info->write(header, kHeaderSize)) {
        r.write_failed = true;
        return refuse(r);
    }

    if (ctx_.channel.send(link::encode(link::DocumentReply::Ready), link::timeout::kBlockOut) != link::Outcome::Ok)
        return link_failure(r);

    // Information blocks come first; a surplus beyond the announced size is dropped.
    link::DocumentBlock block;
    auto receive_next = [&] {
        return ctx_.channel.receive_acknowledged(block, link::timeout::kDocumentBlock) == link::Outcome::Ok;
    };
    for (;;) {
        if (!receive_next()) return link_failure(r);
        const auto* info = std::get_if<link::InformationBlock>(&block);
        if (info == nullptr) break;
        const std::int32_t n = std::min<std::int32_t>(info_left, static_cast<std::int32_t>(info->bytes.size));
        if (n > 0 && !r.write_failed && !r.info->write(info->bytes.view().data(), static_cast<std::size_t>(n)))
            r.write_failed = true;
        info_left -= n;
    }

    // The first text block: it also gives the document its name.
    link::TextBlock text = link::text_of(block);
    r.remaining = announced;
    r.name = name_from_text(text.bytes.view(), announced);
    ctx_.events.tell(platform::ReceiveProgress{0});
    int last = 0;
    while (r.remaining > 0) {
        store_text_block(r, text.bytes.view());
        if (!text.more || r.remaining <= 0) break;
        if (!receive_next()) return link_failure(r);
        text = link::text_of(block);
        const int p = percent_of(static_cast<std::int64_t>(announced) - r.remaining, announced);
        if (p != last) ctx_.events.tell(platform::ReceiveProgress{p});
        last = p;
    }
    return finish(r);
}

void DocumentReceiver::store_text_block(Reception& r, link::Payload text) {
    for (const std::uint8_t b : text) {
        if (r.remaining <= 0) break;
        --r.remaining;
        r.conv.feed(b, r.text_out, r.marker_out);
    }
    if (r.text_out.size() >= kWritePiece || r.marker_out.size() >= kWritePiece) write_out(r);
}

void DocumentReceiver::write_out(Reception& r) {
    if (!r.write_failed) {
        if (!r.text->write(r.text_out.data(), r.text_out.size()) ||
            !r.info->write(r.marker_out.data(), r.marker_out.size()))
            r.write_failed = true;
    }
    r.text_out.clear();
    r.marker_out.clear();
}

ReceiveResult DocumentReceiver::finish(Reception& r) {
    write_out(r);
    if (!r.write_failed) {
        // The length field holds what arrived, counted as the device counts.
        std::uint8_t length[4];
        int32_to_bytes(r.conv.position(), length);
        if (!r.info->write_at(kKviHeaderOffset + link::DocumentHeader::kLengthAt, length, sizeof length))
            r.write_failed = true;
    }
    const bool text_ok = r.text->sync_and_close();
    const bool info_ok = r.info->sync_and_close();
    if (!text_ok || !info_ok) r.write_failed = true;
    if (r.write_failed) return refuse(r);

    platform::Folder& folder = *r.folder;
    for (int i = -1;; ++i) {
        if (i > kLastSuffix) return refuse(r);
        const std::string base = i < 0 ? r.name : add_name_suffix(r.name, i);
        const std::string text_name = file_name_utf8(base, ".kvr");
        const std::string info_name = file_name_utf8(base, ".kvi");
        if (file_exists(folder, text_name) || file_exists(folder, info_name)) continue;

        // The name was free a moment ago; the final naming itself refuses to
        // replace a file that took it since, and the next suffix is tried.
        const RenameResult first = rename_step(folder, std::string(kTempText), text_name);
        if (first == RenameResult::TargetExists) continue;
        if (first != RenameResult::Done) return refuse(r);
        const RenameResult second = rename_step(folder, std::string(kTempInfo), info_name);
        if (second == RenameResult::Done) break;
        // No half document stays: the text file goes back to its temporary name.
        folder.rename_noreplace(text_name, std::string(kTempText));
        if (second == RenameResult::TargetExists) continue;
        return refuse(r);
    }

    ctx_.events.tell(platform::DocumentReceived{});
    files_.refresh();
    return ReceiveResult::Stored;
}

}  // namespace kivro::transfer
