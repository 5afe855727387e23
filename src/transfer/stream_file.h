// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One PC file sent to the device as one document: the opening block that
// announces it, the information blocks of a document, then the device byte
// stream of its text in blocks of 64 bytes, each block acknowledged by the
// device. The device decides after the opening block whether it takes it.
#include <cstdint>
#include <filesystem>
#include <string>

#include "link/messages.h"
#include "transfer/device_stream.h"
#include "transfer/document_files.h"
#include "transfer/transfer_context.h"

namespace kivro::transfer {

// How sending one file ended.
enum class StreamResult : std::uint8_t {
    Done,
    NotTaken,  // unusable file or refused by the device
    Failed,    // transmission or read error; the user was told
    Skipped,   // a document that could not be converted; the user was told
};

// The file name in a plain file's opening block: at most this many bytes.
inline constexpr std::size_t kNameBytes = link::DocumentOpening::kNameSize;

class DocumentStreamer {
public:
    DocumentStreamer(const TransferContext& ctx, DocumentFiles& docs);

    // Sends the file `name` of `folder`; mode 0 copy into normal memory, 1 save
    // as fixed file.
    [[nodiscard]] StreamResult stream_file(const std::filesystem::path& folder, const std::string& name, int mode);

private:
    // The opening block; false when the header cannot be read.
    bool build_opening(const FileCheck& check, const std::filesystem::path& path, const std::string& name, int mode,
                       FileBytes& info, link::Block& opening);
    // Information blocks and text blocks; false when the link failed. A file
    // that could not be read to the end sets read_failed.
    bool send_information(FileBytes& info, std::int64_t bytes, bool& read_failed);
    bool send_text(DeviceStream& stream, std::int64_t size, const std::string& name, bool& read_failed);
    StreamResult transmission_error();
    StreamResult read_error();
    // Sends a block and waits for the device's ack block. A failure is left
    // to the caller: the key command's closing exchange finds a dead device.
    bool send_acknowledged(const link::Block& block);

    TransferContext ctx_;
    DocumentFiles& docs_;
};

// Why the document `name` could not be converted: the device hears it, the
// face is told it in full.
void tell_not_converted(const TransferContext& ctx, const std::string& name, const ConvertedText& failure);

// year * 65536 + month * 256 + day of the file's last modification, local
// time; 0 when it cannot be read.
std::int32_t file_date_code(const std::filesystem::path& path);

using link::byte_of;

}  // namespace kivro::transfer
