// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copy and save: the device user sends the marked PC files into the device's
// normal memory (copy) or fixed memory (save as fixed file). First the request
// (analyse, ask the device for its free memory, ask "ja, nein, Abbruch?"),
// then, on yes, the transfer of each marked file. Also the file information
// command.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/child_process.h"
#include "platform/list_controls.h"
#include "transfer/conversion_cache.h"
#include "transfer/copy_commands.h"
#include "transfer/document_files.h"
#include "transfer/stream_file.h"
#include "transfer/transfer_context.h"

namespace kivro::transfer {

// The "bitte warten" of a long analysis, spoken while the link stands (without
// a link every note would only run into its time-out).
std::function<void()> spoken_wait_note(const TransferContext& ctx);

class CopyToDevice : public CopyCommands {
public:
    CopyToDevice(const TransferContext& ctx, platform::FileList& files);

    [[nodiscard]] CopyRequest request_copy(int mode) override;
    [[nodiscard]] CopyResult carry_out_copy(int mode, bool space_flag) override;
    void announce_file_info(const std::string& name) override;

    // Marks the current entry when nothing is marked; the number marked then.
    int mark_current_file();
    int count_marked() const;

    // Set by every save request that reaches the memory comparison: the fixed
    // memory usable at once is smaller than the need.
    bool fix_reorg_needed = false;

    DocumentFiles& documents() { return docs_; }
    // Documents are converted for the device by children run through
    // `runner` (pandoc, pdftotext, LibreOffice); until this is called none is
    // converted.
    void use_child_processes(platform::ChildRunner& runner);

private:
    void say(std::string_view text) { ctx_.speech.speak_text(text, 0); }
    void say_number(std::int64_t n);
    std::filesystem::path folder() const { return files_.path(); }
    // Asks the device for its memory: g, o, v; false when the link failed.
    bool query_memory(std::int32_t& g, std::int32_t& o, std::int32_t& v);
    bool reorganise_fixed_memory();
    // After a file was analysed: why it could not be converted, and once
    // after the first conversion, that the converters run without a sandbox.
    void tell_conversion(const std::string& name, const FileCheck& check);

    TransferContext ctx_;
    platform::FileList& files_;
    DocumentFiles docs_;
    DocumentStreamer streamer_;
    std::unique_ptr<DocumentConverter> converter_;
    std::unique_ptr<DocumentTexts> texts_;
    platform::ChildRunner* runner_ = nullptr;
    bool sandbox_told_ = false;
};

}  // namespace kivro::transfer
