// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Receiving a document the device sends: its text goes into the text file
// N.kvr, its header, information data and marker positions into the
// information file N.kvi. Both are written under temporary names as the
// blocks arrive and get their final names only when the document is complete;
// a final name never replaces an existing file.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_system.h"
#include "platform/list_controls.h"
#include "transfer/transfer_context.h"

namespace kivro::transfer {

// How a reception ended.
enum class ReceiveResult : std::uint8_t {
    Stored,      // stored, the link is in order
    Refused,     // the device got the refusal reply
    LinkFailed,  // the link failed and is marked lost
};

class DocumentReceiver {
public:
    // `files`: the folder of its list receives the document.
    DocumentReceiver(const TransferContext& ctx, platform::FileList& files, platform::FileSystem& file_system);

    // `opening`: the document's opening block, already acknowledged.
    [[nodiscard]] ReceiveResult receive_document(const link::DocumentOpening& opening);

    // Gives one temporary file its final name in the reception's folder,
    // never replacing a file. Tests put their own step in between.
    using RenameStep =
        std::function<platform::RenameResult(platform::Folder& folder, const std::string& from, const std::string& to)>;
    RenameStep rename_step;

private:
    struct Reception;

    // Takes the text of a block (while announced bytes remain) for the two
    // files; they are written in large pieces by write_out().
    void store_text_block(Reception& r, link::Payload text);
    void write_out(Reception& r);
    ReceiveResult finish(Reception& r);
    ReceiveResult refuse(Reception& r);
    ReceiveResult link_failure(Reception& r);

    TransferContext ctx_;
    platform::FileList& files_;
    platform::FileSystem& file_system_;
};

// 100 × done / total, rounded to the nearest integer, halves to the even one.
int percent_of(std::int64_t done, std::int64_t total);

}  // namespace kivro::transfer
